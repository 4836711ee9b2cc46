#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace lk {

namespace {

constexpr float kScale = 1.0f / 32768.0f;
constexpr float kLimit = 0.89f;  // about -1 dBFS

uint64_t pack(uint32_t seq, bool playing, uint32_t pos)
{
    return (static_cast<uint64_t>(seq & 0x7fffffffu) << 33) | (static_cast<uint64_t>(playing) << 32) | pos;
}

// Adds `n` frames of a clip to `out` (stereo), with the gain moving by `gain_step` a frame.
// Returns false when a non-looping clip ends inside the span (the head then sits at the end).
bool render(MixClip clip, double& pos, double step, bool loop, float gain, float gain_step, float* out, uint32_t n)
{
    const uint32_t len = clip.frames;
    if (len == 0 || !clip.samples) {
        pos = 0;
        return false;
    }
    const int16_t* s = clip.samples;
    uint32_t i = 0;
    if (step == 1.0 && pos == std::floor(pos)) {
        // Same rate, whole-frame position: copy runs up to the clip's end, no interpolation.
        auto p = static_cast<uint32_t>(pos);
        while (i < n) {
            if (p >= len) {
                if (!loop) {
                    pos = len;
                    return false;
                }
                p %= len;
            }
            const uint32_t run = std::min(n - i, len - p);
            float* o = out + 2 * static_cast<size_t>(i);
            // The ramp is computed from the run's start (not summed a frame at a time) and
            // the steady case folds gain and scale into one factor, so the loops vectorise.
            const float g0 = gain * kScale, d = gain_step * kScale;
            if (clip.channels == 1) {
                const int16_t* src = s + p;
                if (gain_step == 0.0f) {
                    for (size_t k = 0; k < run; ++k) {
                        const float v = static_cast<float>(src[k]) * g0;
                        o[2 * k] += v;
                        o[2 * k + 1] += v;
                    }
                } else {
                    for (size_t k = 0; k < run; ++k) {
                        const float v = static_cast<float>(src[k]) * (g0 + d * static_cast<float>(k));
                        o[2 * k] += v;
                        o[2 * k + 1] += v;
                    }
                }
            } else {
                const int16_t* src = s + 2 * static_cast<size_t>(p);
                if (gain_step == 0.0f) {
                    for (size_t k = 0; k < 2 * static_cast<size_t>(run); ++k)
                        o[k] += static_cast<float>(src[k]) * g0;
                } else {
                    for (size_t k = 0; k < run; ++k) {
                        const float g = g0 + d * static_cast<float>(k);
                        o[2 * k] += static_cast<float>(src[2 * k]) * g;
                        o[2 * k + 1] += static_cast<float>(src[2 * k + 1]) * g;
                    }
                }
            }
            gain += gain_step * static_cast<float>(run);
            i += run;
            p += run;
        }
        pos = p;
        return true;
    }
    // Other rates: linear interpolation.
    for (; i < n; ++i) {
        if (pos >= len) {
            if (!loop) {
                pos = len;
                return false;
            }
            pos = std::fmod(pos, static_cast<double>(len));
        }
        const auto i0 = static_cast<uint32_t>(pos);
        const auto frac = static_cast<float>(pos - i0);
        const uint32_t i1 = i0 + 1 < len ? i0 + 1 : (loop ? 0 : i0);
        float l, r;
        if (clip.channels == 1) {
            l = r = (s[i0] + (s[i1] - s[i0]) * frac) * kScale;
        } else {
            l = (s[2 * i0] + (s[2 * i1] - s[2 * i0]) * frac) * kScale;
            r = (s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * frac) * kScale;
        }
        out[2 * i] += l * gain;
        out[2 * i + 1] += r * gain;
        gain += gain_step;
        pos += step;
    }
    return true;
}

}  // namespace

Mixer::Mixer(uint32_t output_rate)
    : rate_(output_rate), fade_frames_(std::max<uint32_t>(1, output_rate * 4 / 1000))
{
    limiter_release_ = 1.0f - std::exp(-1.0f / (0.08f * static_cast<float>(output_rate)));
    for (auto& r : reports_)
        r.store(0, std::memory_order_relaxed);
}

VoiceReport Mixer::report(int voice) const
{
    const uint64_t r = reports_[static_cast<size_t>(voice)].load(std::memory_order_acquire);
    return {static_cast<uint32_t>(r >> 33), ((r >> 32) & 1) != 0, static_cast<uint32_t>(r)};
}

void Mixer::publish(int voice)
{
    const Voice& v = voices_[static_cast<size_t>(voice)];
    const auto pos = static_cast<uint32_t>(std::min<double>(v.head.pos, 4294967295.0));
    reports_[static_cast<size_t>(voice)].store(pack(v.seq, v.playing, pos), std::memory_order_release);
}

void Mixer::retire(Voice& v)
{
    if (!v.playing)
        return;
    Tail* slot = nullptr;
    for (Tail& t : tails_)
        if (t.left == 0) {
            slot = &t;
            break;
        }
    if (!slot) {
        // All busy: reuse the quietest, which is nearly faded already.
        slot = &tails_[0];
        for (Tail& t : tails_)
            if (t.gain < slot->gain)
                slot = &t;
    }
    slot->head = v.head;
    slot->loop = v.loop;
    slot->gain = v.gain;
    slot->delta = -v.gain / static_cast<float>(fade_frames_);
    slot->left = fade_frames_;
}

void Mixer::apply(const MixCommand& c)
{
    if (c.voice >= kVoices)
        return;
    Voice& v = voices_[c.voice];
    v.seq = c.seq;
    switch (c.type) {
    case MixCommand::Type::play:
        retire(v);  // a sounding voice fades out while the new sound starts at once
        v.head.clip = c.clip;
        v.head.pos = std::clamp(c.position, 0.0, static_cast<double>(c.clip.frames));
        v.head.step = static_cast<double>(c.clip.rate) / rate_;
        v.loop = c.loop;
        v.gain = v.target_gain = c.volume;
        v.playing = c.clip.frames > 0;
        break;
    case MixCommand::Type::stop:
        retire(v);
        v.playing = false;
        v.head.pos = 0;
        break;
    case MixCommand::Type::seek:
        retire(v);
        v.head.pos = std::clamp(c.position, 0.0, static_cast<double>(v.head.clip.frames));
        break;
    case MixCommand::Type::volume: v.target_gain = c.volume; break;
    case MixCommand::Type::loop: v.loop = c.loop; break;
    }
    publish(c.voice);
}

void Mixer::mix(float* out, uint32_t frames)
{
    MixCommand c;
    while (queue_.pop(c))
        apply(c);
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    if (frames == 0)
        return;
    const float inv = 1.0f / static_cast<float>(frames);
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices_[static_cast<size_t>(i)];
        if (!v.playing)
            continue;
        const float step = (v.target_gain - v.gain) * inv;
        if (!render(v.head.clip, v.head.pos, v.head.step, v.loop, v.gain, step, out, frames))
            v.playing = false;
        v.gain = v.target_gain;
        publish(i);
    }
    for (Tail& t : tails_) {
        if (t.left == 0)
            continue;
        const uint32_t n = std::min(frames, t.left);
        render(t.head.clip, t.head.pos, t.head.step, t.loop, t.gain, t.delta, out, n);
        t.gain += t.delta * static_cast<float>(n);
        t.left -= n;
    }
    // Limiter: instant attack, ~80 ms release, so many keys at once never clip.
    float g = limiter_gain_;
    for (uint32_t i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
        const float want = peak > kLimit ? kLimit / peak : 1.0f;
        if (want < g)
            g = want;
        else
            g += (want - g) * limiter_release_;
        out[2 * i] = std::clamp(out[2 * i] * g, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(out[2 * i + 1] * g, -1.0f, 1.0f);
    }
    limiter_gain_ = g;
}

}  // namespace lk
