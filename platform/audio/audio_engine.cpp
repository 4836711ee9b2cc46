#include "platform/audio/audio_engine.h"

namespace lk {

// Every voice's held commands fit in an empty queue at once.
static_assert(Mixer::kVoices * 4 <= Mixer::kQueue);

AudioEngine::AudioEngine(uint32_t output_rate)
    : mixer_(std::make_unique<Mixer>(output_rate)), seq_(Mixer::kVoices, 0), held_(Mixer::kVoices)
{
    for (int v = Mixer::kVoices - 1; v >= 0; --v)
        free_.push_back(v);
    held_order_.reserve(Mixer::kVoices);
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
    // Behind held commands it waits its turn, so no voice's commands overtake each other.
    if (!flush() || !mixer_->send(command))
        hold(command);
    return seq;
}

void AudioEngine::hold(const MixCommand& c)
{
    ++held_count_;
    Held& h = held_[c.voice];
    if (h.count() == 0)
        held_order_.push_back(c.voice);
    h.seq = c.seq;
    using Type = MixCommand::Type;
    switch (c.type) {
    case Type::play:
    case Type::stop:
        // Each sets everything the changes before it touched (a stop leaves a voice silent
        // at its start, and the next play sets position, volume and loop again).
        h = Held{c, std::nullopt, std::nullopt, std::nullopt, c.seq};
        break;
    case Type::seek:
        if (h.base && h.base->type == Type::play) {
            // From the given place: the voice it was to keep in step with no longer counts.
            h.base->position = c.position;
            h.base->sync_voice = -1;
        } else {
            h.seek = c.position;
        }
        break;
    case Type::volume:
        if (h.base && h.base->type == Type::play)
            h.base->volume = c.volume;
        else
            h.volume = c.volume;
        break;
    case Type::loop:
        if (h.base && h.base->type == Type::play)
            h.base->loop = c.loop;
        else
            h.loop = c.loop;
        break;
    }
}

bool AudioEngine::flush_held()
{
    size_t done = 0;
    for (; done < held_order_.size(); ++done) {
        Held& h = held_[static_cast<size_t>(held_order_[done])];
        // A voice's commands go together or not at all: a report for its latest number then
        // means all of them were carried out.
        if (mixer_->room() < h.count())
            break;
        // room() counted them all in, so none of these sends fails.
        if (h.base) {
            MixCommand base = *h.base;
            base.seq = h.seq;
            mixer_->send(base);
        }
        MixCommand c;
        c.voice = static_cast<uint16_t>(held_order_[done]);
        c.seq = h.seq;
        // The loop flag first: a seek wraps by it.
        if (h.loop) {
            c.type = MixCommand::Type::loop;
            c.loop = *h.loop;
            mixer_->send(c);
        }
        if (h.seek) {
            c.type = MixCommand::Type::seek;
            c.position = *h.seek;
            mixer_->send(c);
        }
        if (h.volume) {
            c.type = MixCommand::Type::volume;
            c.volume = *h.volume;
            mixer_->send(c);
        }
        h = Held{};
    }
    held_order_.erase(held_order_.begin(), held_order_.begin() + static_cast<std::ptrdiff_t>(done));
    return held_order_.empty();
}

MixClip AudioEngine::view(const ClipPtr& clip)
{
    // A slot still decoding (or failed) has no samples to read: nothing for the mixer.
    if (!clip || !clip->ready())
        return {};
    retained_.insert(clip);
    return {clip->samples.data(), static_cast<uint32_t>(clip->frames()), static_cast<uint16_t>(clip->channels),
            static_cast<uint32_t>(clip->sample_rate)};
}

}  // namespace lk
