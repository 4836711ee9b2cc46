#include "platform/audio/audio_engine.h"

namespace lk {

AudioEngine::AudioEngine(uint32_t output_rate)
    : mixer_(std::make_unique<Mixer>(output_rate)), seq_(Mixer::kVoices, 0)
{
    for (int v = Mixer::kVoices - 1; v >= 0; --v)
        free_.push_back(v);
}

int AudioEngine::acquire_voice()
{
    if (free_.empty())
        return -1;
    const int v = free_.back();
    free_.pop_back();
    return v;
}

void AudioEngine::release_voice(int voice)
{
    if (voice < 0 || voice >= Mixer::kVoices)
        return;
    MixCommand stop;
    stop.type = MixCommand::Type::stop;
    send(voice, stop);
    free_.push_back(voice);
}

uint32_t AudioEngine::send(int voice, MixCommand command)
{
    command.voice = static_cast<uint16_t>(voice);
    uint32_t& seq = seq_[static_cast<size_t>(voice)];
    seq = (seq + 1) & 0x7fffffffu;
    command.seq = seq;
    if (!mixer_->send(command))
        ++dropped_;
    return seq;
}

MixClip AudioEngine::view(const ClipPtr& clip)
{
    if (!clip)
        return {};
    retained_.insert(clip);
    return {clip->samples.data(), static_cast<uint32_t>(clip->frames()), static_cast<uint16_t>(clip->channels),
            static_cast<uint32_t>(clip->sample_rate)};
}

}  // namespace lk
