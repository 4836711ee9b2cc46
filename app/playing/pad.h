#pragma once
// A key or a loop pad: sounds its clip the moment a finger lands or slides onto it, and
// shows its pressed colour with a fill that follows the clip while it sounds.
#include <cstdint>

#include "platform/audio/audio_player.h"
#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class Pad final : public Behaviour {
public:
    LK_KIND(Pad)
    bool handles_pointer_enter() const override { return true; }
    bool Loop = false;
    Color UpColor, DownColor;
    Picture UpSprite;
    int32_t GruoupNo = 0;

    // Class-wide state of the loop pads, shared by every pad for the run of the app. The
    // count is the number of loop pads alive and sounding, however they were started or
    // stopped, and the backing track runs while it is above 0.
    struct Shared : SharedState {
        int32_t LoopMusicCount = 0;
        Weak<AudioPlayer> playbackSource;  // the backing track, assigned by BackingTrack
        bool playback_kilit = false;
        bool toggling = false;  // inside a touch of a loop pad: the backing track waits for its end
    };
    Shared& shared() { return app().shared<Shared>(); }

    void start() override;
    void update() override;
    void pointer_enter() override;
    void end() override;

    void music_play(float time);
    void music_stop();
    bool isplaying();
    float playbackTime();
    void setVolume(float value);
    void Record();

    static void describe(TypeBuilder<Pad>& b);

private:
    void loop_enter();
    void count_in();
    void count_out();
    void drive_backing();

    Ref<AudioPlayer> audio;
    Ref<Image> pad_image;
    bool counted_ = false;  // a loop pad that is one of LoopMusicCount
};

// Names the backing track the loop pads follow: the audio player on its own object.
class BackingTrack final : public Behaviour {
public:
    LK_KIND(BackingTrack)
    void start() override;
    static void describe(TypeBuilder<BackingTrack>& b);
};

}  // namespace lk
