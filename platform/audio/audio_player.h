#pragma once
#include "platform/audio/clip.h"
#include "platform/core/object.h"

namespace lk {

class AudioEngine;

// One voice's state as the main thread sees it. Commands go to the mixer at once; at each
// frame the player takes the position and playing state the mixer reports for its latest
// command. A clip that ran to its end reports not playing with the position at its length,
// a looping clip wraps, and stop rewinds to 0. Without an audio engine (silent mode) the
// position advances with the clock by the same rules.
//
// A clip still being decoded: play() asks the clip library for it at once (to the front of
// its queue, or decoded there and then where the host wants exact output), and the player
// reads playing from that moment at its cue; its voice starts at the first frame that finds
// the clip ready. A clip whose decode failed plays as silent mode does, on the clock, so a
// key never stays pressed with no end to come.
class AudioPlayer final : public Component {
public:
    LK_KIND(AudioPlayer)
    ~AudioPlayer() override;
    TickPhase tick_phase() const override { return TickPhase::audio; }
    void tick(double dt) override;

    const ClipPtr& clip() const { return clip_; }
    // A new clip stops the old one and rewinds.
    void set_clip(ClipPtr clip);

    // Starts from the position last set (0 unless set since the last start); a sounding
    // clip restarts. Does nothing without a clip.
    void play();
    // As play(), in step with `leader` when it sounds: from the leader's position at the
    // moment the mixer carries the start out, not at the main thread's view of it (a block
    // or more old once touches arrive between frames). Looping clips wrap into their length.
    void play_with(const AudioPlayer& leader);
    void stop();
    bool playing() const { return playing_; }

    float position() const { return static_cast<float>(position_); }
    // Clamped to the clip. While playing, the voice jumps there.
    void set_position(float seconds);

    bool loop() const { return loop_; }
    void set_loop(bool on);
    float volume() const { return volume_; }
    void set_volume(float v);
    // A player whose own volume is the listener's (the keys under a volume slider) is not
    // scaled again by the engine's listener volume; every other player is.
    void set_own_listener_volume(bool own);
    // A share of the room, over the volume: keys struck together each take less.
    float share() const { return share_; }
    void set_share(float share);

    // How many times play() started the clip; tests and the driver read it.
    uint64_t starts() const { return starts_; }

private:
    bool attach();
    void send_play(int sync_voice = -1);
    void send_stop();
    void start_voice(int sync_voice);
    bool voiced() const { return engine_ && !clip_->failed(); }
    float gain() const;  // what the mixer is asked to play at: our volume and share under the engine's gains

    ClipPtr clip_;
    bool playing_ = false;
    bool loop_ = false;
    double position_ = 0;
    double cue_ = 0;
    float volume_ = 1;
    float share_ = 1;
    bool own_listener_volume_ = false;
    uint64_t starts_ = 0;

    AudioEngine* engine_ = nullptr;
    int voice_ = -1;
    bool looked_up_ = false;
    uint32_t last_seq_ = 0;
    uint32_t master_seen_ = 0;  // the engine's master_changes() as of our last volume sent
    bool waiting_ = false;   // playing, for a clip not yet ready
    int waiting_sync_ = -1;  // the voice to start in step with then
    double waited_ = 0;      // seconds of frames it has waited
    bool file_coming_ = false;  // its clip's file was not in yet when it was played
    static constexpr double kLongestWait = 0.2;
};

}  // namespace lk
