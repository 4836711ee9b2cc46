#pragma once
// The main thread's side of the mixer: hands out voices, numbers each voice's commands so
// reports can be matched to them, and keeps every clip a voice may read alive.
#include <cstdint>
#include <memory>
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

    // Queues a command for a voice; returns its sequence number. A full queue drops it.
    uint32_t send(int voice, MixCommand command);
    uint64_t dropped() const { return dropped_; }

    // The clip stays alive for the engine's life: the mixer may still be fading it out.
    MixClip view(const ClipPtr& clip);

private:
    std::unique_ptr<Mixer> mixer_;
    std::vector<int> free_;
    std::vector<uint32_t> seq_;
    std::unordered_set<ClipPtr> retained_;
    uint64_t dropped_ = 0;
};

}  // namespace lk
