#pragma once
#include "platform/audio/clip.h"
#include "platform/core/object.h"

namespace lk {

// One voice's state as the main thread sees it. The position advances with the clock
// (tick); a clip that runs to its end reports not playing with the position at its length,
// a looping clip wraps, and stop rewinds to 0.
class AudioPlayer final : public Component {
public:
    LK_KIND(AudioPlayer)
    TickPhase tick_phase() const override { return TickPhase::audio; }
    void tick(double dt) override;

    const ClipPtr& clip() const { return clip_; }
    // A new clip stops the old one and rewinds.
    void set_clip(ClipPtr clip);

    // Starts from the position last set (0 unless set since the last start); a sounding
    // clip restarts. Does nothing without a clip.
    void play();
    void stop();
    bool playing() const { return playing_; }

    float position() const { return static_cast<float>(position_); }
    // Clamped to the clip. While playing, the voice jumps there.
    void set_position(float seconds);

    bool loop = false;
    float volume() const { return volume_; }
    void set_volume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }

    // How many times play() started the clip; tests and the driver read it.
    uint64_t starts() const { return starts_; }

private:
    ClipPtr clip_;
    bool playing_ = false;
    double position_ = 0;
    double cue_ = 0;
    float volume_ = 1;
    uint64_t starts_ = 0;
};

}  // namespace lk
