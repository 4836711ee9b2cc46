#pragma once
// A key or a loop pad: sounds its clip the moment a finger lands or slides onto it, and
// shows its pressed colour with a fill that follows the clip while it sounds. The loop pads
// share PadShared (pad_state.h).
#include <cstdint>

#include "app/playing/pad_state.h"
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
    bool lit = false;  // a demo plays this key now: shown pressed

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
    // A take's loop pad: sounding or not, as a touch makes it (its group mates silenced).
    void loop_to(bool on);

    static void describe(TypeBuilder<Pad>& b);

    // The loops' volume under the shared room and the duck, sent when it changed.
    void mix_loop(int32_t sounding);

private:
    void show_take_marks();
    void show_look();  // pressed, idle or greyed, as it is now
    void strike();  // a key joins the keys struck with it, which share the room
    void loop_enter();
    void count_in();
    void count_out();
    void drive_backing();

    Ref<AudioPlayer> audio;
    Ref<Image> pad_image;
    bool counted_ = false;  // a loop pad that is one of PadShared::LoopMusicCount
    float base_volume_ = 1;  // a loop pad's own volume, before the mix
};

// Names the backing track the loop pads follow: the audio player on its own object. It steps
// back with the loops when a key starts (LoopMix).
class BackingTrack final : public Behaviour {
public:
    LK_KIND(BackingTrack)
    void start() override;
    void update() override;
    // Steps back under a key's attack (and comes back after it): each frame, and at once when
    // a key strikes, so the first sample of the key already finds the groove lower.
    void follow_keys();
    static void describe(TypeBuilder<BackingTrack>& b);

private:
    float base_volume_ = 1;
};

}  // namespace lk
