#pragma once
// The main thread's side of the mixer: hands out voices, numbers each voice's commands so
// reports can be matched to them, and keeps every clip a voice may read alive.
//
// A full queue loses nothing. A command that finds no room is held, and so is every later
// one until the held ones are through, so no voice's commands overtake each other. Held
// commands of a voice merge into the few that leave the voice as the whole sequence would
// (a play or stop replaces what came before it; a seek, volume or loop after a play becomes
// part of the play), at most four a voice, so they always fit once the mixer has caught up.
// They go out at the next send() or flush() with room: each player flushes at its frame, so
// a held command reaches the mixer one frame late, and a player's state, which follows the
// mixer's report for its latest command, follows it then. Retrying in place would wait on the
// audio thread (and headless, where the mix runs between frames, never end); dropping would
// leave a player waiting for a report that never comes.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/audio/mixer.h"

namespace lk {

class AudioEngine {
public:
    explicit AudioEngine(uint32_t output_rate = 48000);

    Mixer& mixer() { return *mixer_; }
    uint32_t output_rate() const { return mixer_->output_rate(); }

    // A free voice, or -1 when all are taken.
    int acquire_voice();
    void release_voice(int voice);

    // Queues a command for a voice, or holds it while the queue is full; returns its
    // sequence number, which the voice's report carries once the mixer has carried it out.
    uint32_t send(int voice, MixCommand command);
    // Sends held commands as far as there is room; true when none are left.
    bool flush() { return held_order_.empty() || flush_held(); }
    // Voices with held commands, and how many commands were ever held: for tests.
    size_t held_voices() const { return held_order_.size(); }
    uint64_t held_commands() const { return held_count_; }

    // A gain over every player's own volume (a limit a parent sets): players send their
    // volume times this, and those sounding send it again at their next frame after a change.
    float master() const { return master_; }
    void set_master(float gain)
    {
        master_ = gain < 0 ? 0 : (gain > 1 ? 1 : gain);
        ++master_changes_;
    }
    // The listener's own volume (a child's slider), under the master: players send their
    // volume times this too, unless their own volume already is the listener's.
    float listener_volume() const { return listener_; }
    void set_listener_volume(float gain)
    {
        listener_ = gain < 0 ? 0 : (gain > 1 ? 1 : gain);
        ++master_changes_;
    }
    uint32_t master_changes() const { return master_changes_; }

    // The clip stays alive for the engine's life: the mixer may still be fading it out. A clip
    // that is not ready gives an empty view.
    MixClip view(const ClipPtr& clip);

private:
    // What a voice's held commands come to: a play or stop, then changes after it.
    struct Held {
        std::optional<MixCommand> base;
        std::optional<bool> loop;
        std::optional<double> seek;
        std::optional<float> volume;
        uint32_t seq = 0;
        size_t count() const
        {
            return (base ? 1u : 0u) + (loop ? 1u : 0u) + (seek ? 1u : 0u) + (volume ? 1u : 0u);
        }
    };
    void hold(const MixCommand& c);
    bool flush_held();

    std::unique_ptr<Mixer> mixer_;
    std::vector<int> free_;
    std::vector<uint32_t> seq_;
    std::unordered_set<ClipPtr> retained_;
    std::vector<Held> held_;
    std::vector<int> held_order_;  // voices with held commands, in the order they were first held
    uint64_t held_count_ = 0;
    float master_ = 1;
    float listener_ = 1;
    uint32_t master_changes_ = 0;
};

}  // namespace lk
