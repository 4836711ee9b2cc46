#pragma once
// The mixer: one voice per audio player, fed by commands through a lock-free queue and
// reporting each voice's position back through atomics. mix() never allocates, locks, logs
// or throws, so it can run in a device callback or an audio worklet. Standard library only.
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/audio/spsc_queue.h"

namespace lk {

// 16-bit PCM owned by the main thread, which keeps it alive while any voice may read it.
struct MixClip {
    const int16_t* samples = nullptr;
    uint32_t frames = 0;
    uint16_t channels = 1;
    uint32_t rate = 48000;
};

struct MixCommand {
    enum class Type : uint8_t { play, stop, seek, volume, loop };
    Type type = Type::stop;
    uint16_t voice = 0;
    uint32_t seq = 0;  // per-voice sequence number, echoed in the voice's report
    MixClip clip;      // play
    double position = 0;  // play, seek: in clip frames
    float volume = 1;     // play, volume
    bool loop = false;    // play, loop
    // play: when this voice is playing as the command is carried out, start at its position
    // (by time, wrapped into a looping clip) instead of `position`, which the main thread
    // only knows as of its last report.
    int32_t sync_voice = -1;
};

// What the mixer last reported for a voice.
struct VoiceReport {
    uint32_t seq = 0;  // the last command it has carried out
    bool playing = false;
    uint32_t position = 0;  // in clip frames
};

class Mixer {
public:
    static constexpr int kVoices = 512;
    static constexpr int kTails = 128;
    static constexpr size_t kQueue = 2048;

    explicit Mixer(uint32_t output_rate = 48000);

    // Main thread. False when the queue is full (the command is dropped).
    bool send(const MixCommand& c) { return queue_.push(c); }
    // Main thread: how many commands send() takes now at least.
    size_t room() const { return queue_.room(); }
    VoiceReport report(int voice) const;

    // A mixer that runs elsewhere (the browser's audio worklet) and this one as its stand-in
    // on the main thread, which never mixes: the main thread takes the queued commands to
    // send them on, and stores the reports that come back, so report() says what the other
    // mixer did. Only one thread may take, and none may mix while it does.
    bool take(MixCommand& c) { return queue_.pop(c); }
    void store_report(int voice, uint64_t packed);
    // The mixing side: a voice's report as one word, to be stored into the stand-in.
    uint64_t packed_report(int voice) const;

    // Audio thread: renders `frames` stereo frames, interleaved, replacing what `out` held.
    void mix(float* out, uint32_t frames);

    uint32_t output_rate() const { return rate_; }
    // Length of every fade, in output frames: a sound cut off by a restart or a stop fades
    // out over it, a loop or a mid-clip start fades in over it, a volume change ramps over it.
    uint32_t fade_frames() const { return fade_frames_; }

private:
    // A read position kept as whole clip frames plus a remainder in 1/rate_ of a frame, so
    // resampled clips advance exactly (no drift, and an end lands on the frame it should).
    struct Head {
        MixClip clip;
        uint32_t frame = 0;
        uint32_t sub = 0;  // < rate_
        uint32_t step = 1;      // whole frames per output frame
        uint32_t step_sub = 0;  // and the remainder, in 1/rate_
    };
    struct Voice {
        Head head;
        bool playing = false;
        bool loop = false;
        bool rendered = false;  // has sounded since its last start or seek
        bool crossing = false;  // its start rises while the sound it replaced fades
        float gain = 1;
        float target_gain = 1;
        float gain_step = 0;  // per frame while ramp_left > 0
        uint32_t ramp_left = 0;
        uint32_t seq = 0;
    };
    struct Tail {
        Head head;
        bool loop = false;
        float gain = 0;
        float delta = 0;  // per frame, negative
        uint32_t left = 0;
    };

    void apply(const MixCommand& c);
    bool retire(Voice& v);  // moves a sounding voice into a fading tail; false when silent
    void place(Head& h, double position, bool loop) const;
    double seconds_into(const Head& h) const;
    void start_gain(Voice& v, float volume, bool crossing);
    void ramp_to(Voice& v, float volume);
    bool render(Head& h, bool loop, float gain, float gain_step, float* out, uint32_t n) const;
    void limit(float* out, uint32_t frames);
    void publish(int voice);

    uint32_t rate_;
    uint32_t fade_frames_;
    float inv_rate_;
    std::array<Voice, kVoices> voices_{};
    std::array<Tail, kTails> tails_{};
    std::array<std::atomic<uint64_t>, kVoices> reports_{};
    SpscQueue<MixCommand, kQueue> queue_;
    float limiter_cut_ = 0;  // 1 - the limiter's gain
    float limiter_attack_ = 1;
    float limiter_release_ = 0;
};

}  // namespace lk
