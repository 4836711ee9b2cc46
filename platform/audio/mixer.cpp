#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lk {

namespace {

constexpr float kScale = 1.0f / 32768.0f;
// The limiter: its gain aims peaks at kThreshold, and whatever gets past it while the gain is
// still coming down is bent softly from kKnee towards kCeiling (about -1 dBFS), never beyond.
constexpr float kCeiling = 0.89f;
constexpr float kKnee = 0.8f;
constexpr float kThreshold = 0.8f;
constexpr float kAttackSeconds = 0.001f;
constexpr float kReleaseSeconds = 0.08f;
// A cut smaller than this (under 0.0001 dB) snaps to none, so quiet music passes untouched.
constexpr float kUnitySnap = 1e-5f;

uint64_t pack(uint32_t seq, bool playing, uint32_t pos)
{
    return (static_cast<uint64_t>(seq & 0x7fffffffu) << 33) | (static_cast<uint64_t>(playing) << 32) | pos;
}

// Adds `run` frames from `src` to `out` (stereo), the gain starting at `g0` and moving by `d`
// a frame, both already scaled to floats. The ramp is computed from the run's start (not
// summed a frame at a time) and the steady case has one factor, so the loops vectorise. A
// ramp is never longer than a fade, so its index fits an int, which converts to float in
// vector registers.
void add_run(const int16_t* src, uint16_t channels, float g0, float d, float* o, size_t run)
{
    if (channels == 1) {
        if (d == 0.0f) {
            for (size_t k = 0; k < run; ++k) {
                const float v = static_cast<float>(src[k]) * g0;
                o[2 * k] += v;
                o[2 * k + 1] += v;
            }
        } else {
            for (int k = 0; k < static_cast<int>(run); ++k) {
                const float v = static_cast<float>(src[k]) * (g0 + d * static_cast<float>(k));
                o[2 * k] += v;
                o[2 * k + 1] += v;
            }
        }
    } else if (d == 0.0f) {
        for (size_t k = 0; k < 2 * run; ++k)
            o[k] += static_cast<float>(src[k]) * g0;
    } else {
        for (int k = 0; k < static_cast<int>(run); ++k) {
            const float g = g0 + d * static_cast<float>(k);
            o[2 * k] += static_cast<float>(src[2 * k]) * g;
            o[2 * k + 1] += static_cast<float>(src[2 * k + 1]) * g;
        }
    }
}

// Adds `n` frames resampled from `src` (CH channels, read from frame 0 on) to `out`, the read
// position starting `off` frames in and moving `inc` frames an output frame, the gain from
// `g0` by `d` a frame. The caller keeps every frame read (and the one after it) inside the
// clip, so the loop has no bounds or wrap to test. Positions are worked out from the run's
// start, never summed, and the caller sets the exact position again after the run.
template <int CH>
void add_resampled(const int16_t* src, float off, float inc, float g0, float d, float* out, uint32_t n)
{
    // In three passes over the run, so the arithmetic of two of them vectorises: where each
    // frame reads, the two samples it reads (a gather, one frame at a time), the mix.
    constexpr uint32_t kMax = 256;
    alignas(32) int32_t at[kMax];
    alignas(32) float frac[kMax], a[CH * kMax], b[CH * kMax];
    for (uint32_t k = 0; k < n; ++k) {
        const float p = off + inc * static_cast<float>(static_cast<int32_t>(k));
        at[k] = static_cast<int32_t>(p);
        frac[k] = p - static_cast<float>(at[k]);
    }
    for (uint32_t k = 0; k < n; ++k) {
        const int16_t* q = src + CH * at[k];
        for (int c = 0; c < CH; ++c) {
            a[CH * k + static_cast<uint32_t>(c)] = q[c];
            b[CH * k + static_cast<uint32_t>(c)] = q[CH + c];
        }
    }
    for (uint32_t k = 0; k < n; ++k) {
        const float g = g0 + d * static_cast<float>(static_cast<int32_t>(k));
        if constexpr (CH == 1) {
            const float v = (a[k] + (b[k] - a[k]) * frac[k]) * g;
            out[2 * k] += v;
            out[2 * k + 1] += v;
        } else {
            out[2 * k] += (a[2 * k] + (b[2 * k] - a[2 * k]) * frac[k]) * g;
            out[2 * k + 1] += (a[2 * k + 1] + (b[2 * k + 1] - a[2 * k + 1]) * frac[k]) * g;
        }
    }
}

// Strictly increasing for a > kKnee and below kCeiling for every finite a: no two different
// peaks come out the same, so nothing is flattened into a run of equal samples.
float bend(float a)
{
    const float room = kCeiling - kKnee;
    const float over = a - kKnee;
    return std::min(kKnee + room * over / (room + over), kCeiling);
}

}  // namespace

Mixer::Mixer(uint32_t output_rate)
    : rate_(std::max<uint32_t>(1, output_rate)),
      fade_frames_(std::max<uint32_t>(1, rate_ * 4 / 1000)),
      inv_rate_(1.0f / static_cast<float>(rate_))
{
    const auto r = static_cast<float>(rate_);
    limiter_attack_ = 1.0f - std::exp(-1.0f / (kAttackSeconds * r));
    limiter_release_ = 1.0f - std::exp(-1.0f / (kReleaseSeconds * r));
    for (auto& rep : reports_)
        rep.store(0, std::memory_order_relaxed);
}

VoiceReport Mixer::report(int voice) const
{
    const uint64_t r = reports_[static_cast<size_t>(voice)].load(std::memory_order_acquire);
    return {static_cast<uint32_t>(r >> 33), ((r >> 32) & 1) != 0, static_cast<uint32_t>(r)};
}

uint64_t Mixer::packed_report(int voice) const
{
    if (voice < 0 || voice >= kVoices)
        return 0;
    return reports_[static_cast<size_t>(voice)].load(std::memory_order_acquire);
}

void Mixer::store_report(int voice, uint64_t packed)
{
    // A report from outside is not trusted to name a voice that exists.
    if (voice < 0 || voice >= kVoices)
        return;
    reports_[static_cast<size_t>(voice)].store(packed, std::memory_order_release);
}

void Mixer::publish(int voice)
{
    const Voice& v = voices_[static_cast<size_t>(voice)];
    reports_[static_cast<size_t>(voice)].store(pack(v.seq, v.playing, v.head.frame), std::memory_order_release);
}

// Sets the read position from clip frames, clamped into the clip (wrapped when it loops).
void Mixer::place(Head& h, double position, bool loop) const
{
    const uint32_t len = h.clip.frames;
    double p = position >= 0 ? std::min(position, static_cast<double>(len)) : 0.0;  // NaN -> 0
    // A clip at the output rate starts on a whole frame (at most half a frame, 10 us, away)
    // so it stays on the copy path.
    if (h.step_sub == 0 && h.step == 1)
        p = std::round(p);
    h.frame = static_cast<uint32_t>(p);
    h.sub = static_cast<uint32_t>(std::lround((p - h.frame) * rate_));
    if (h.sub >= rate_) {
        h.sub = 0;
        ++h.frame;
    }
    if (h.frame >= len) {
        h.frame = loop && len > 0 ? h.frame % len : len;
        if (!loop)
            h.sub = 0;
    }
}

double Mixer::seconds_into(const Head& h) const
{
    const double frames = h.frame + static_cast<double>(h.sub) / rate_;
    return frames / (static_cast<double>(h.step) * rate_ + h.step_sub);
}

// A key (no loop, from its start) sounds at full level at once: touch-to-sound latency comes
// first. A loop or a start inside the clip would jump in mid-waveform, so it fades in. So does
// a restart of a voice that still sounds (`crossing`): the new attack rises as the old one
// fades, their gains summing to one, so a clip that is loud from its first sample is never
// louder restarted than started fresh.
void Mixer::start_gain(Voice& v, float volume, bool crossing)
{
    v.target_gain = volume;
    if (crossing || v.loop || v.head.frame > 0 || v.head.sub > 0) {
        v.gain = 0;
        v.gain_step = volume / static_cast<float>(fade_frames_);
        v.ramp_left = fade_frames_;
    } else {
        v.gain = volume;
        v.gain_step = 0;
        v.ramp_left = 0;
    }
}

// Volume changes ramp over a fixed number of frames, the same whatever the block size.
void Mixer::ramp_to(Voice& v, float volume)
{
    v.target_gain = volume;
    if (volume == v.gain) {
        v.ramp_left = 0;
        v.gain_step = 0;
        return;
    }
    v.gain_step = (volume - v.gain) / static_cast<float>(fade_frames_);
    v.ramp_left = fade_frames_;
}

bool Mixer::retire(Voice& v)
{
    // A voice that has not sounded since it was (re)started has nothing to fade: copying it
    // would only add a second attack on top of the one about to play.
    if (!v.playing || !v.rendered || v.gain == 0.0f)
        return false;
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
    return true;
}

void Mixer::apply(const MixCommand& c)
{
    if (c.voice >= kVoices)
        return;
    Voice& v = voices_[c.voice];
    v.seq = c.seq;
    switch (c.type) {
    case MixCommand::Type::play: {
        const uint32_t rate = c.clip.rate > 0 ? c.clip.rate : rate_;
        double position = c.position;
        if (c.sync_voice >= 0 && c.sync_voice < kVoices) {
            // Read before this voice changes: it may be its own leader.
            const Voice& lead = voices_[static_cast<size_t>(c.sync_voice)];
            if (lead.playing) {
                position = seconds_into(lead.head) * rate;
                if (c.loop && c.clip.frames > 0)
                    position = std::fmod(position, static_cast<double>(c.clip.frames));
            }
        }
        // A sounding voice fades out while the new sound rises; touches in one block before it
        // has sounded keep the one crossing.
        const bool crossing = retire(v) || (v.playing && !v.rendered && v.crossing);
        v.head.clip = c.clip;
        v.head.step = rate / rate_;
        v.head.step_sub = rate % rate_;
        v.loop = c.loop;
        place(v.head, position, c.loop);
        start_gain(v, c.volume, crossing);
        v.crossing = crossing;
        v.playing = c.clip.frames > 0 && c.clip.samples;
        v.rendered = false;
        break;
    }
    case MixCommand::Type::stop:
        retire(v);
        v.playing = false;
        v.head.frame = v.head.sub = 0;
        break;
    case MixCommand::Type::seek: {
        const bool crossing = retire(v) || (v.playing && !v.rendered && v.crossing);
        place(v.head, c.position, v.loop);
        start_gain(v, v.target_gain, crossing);
        v.crossing = crossing;
        v.rendered = false;
        break;
    }
    case MixCommand::Type::volume: ramp_to(v, c.volume); break;
    case MixCommand::Type::loop: v.loop = c.loop; break;
    }
    publish(c.voice);
}

// Adds `n` frames of a head's clip to `out`. Returns false when a non-looping clip has played
// its last frame within the span, also on the span's very last frame, so the end is reported
// with the block that played it; the head then sits at the clip's end.
bool Mixer::render(Head& h, bool loop, float gain, float gain_step, float* out, uint32_t n) const
{
    const uint32_t len = h.clip.frames;
    if (len == 0 || !h.clip.samples) {
        h.frame = h.sub = 0;
        return false;
    }
    const int16_t* s = h.clip.samples;
    const uint16_t ch = h.clip.channels == 1 ? 1 : 2;
    uint32_t f = h.frame;
    if (h.step == 1 && h.step_sub == 0 && h.sub == 0) {
        // Same rate, whole-frame position: copy runs up to the clip's end, no interpolation.
        uint32_t i = 0;
        while (i < n) {
            if (f >= len) {
                if (!loop)
                    break;
                f %= len;
            }
            const uint32_t run = std::min(n - i, len - f);
            add_run(s + static_cast<size_t>(ch) * f, ch, gain * kScale, gain_step * kScale,
                    out + 2 * static_cast<size_t>(i), run);
            gain += gain_step * static_cast<float>(run);
            i += run;
            f += run;
        }
    } else {
        // Other rates: linear interpolation, the position advancing by an exact fraction.
        const uint32_t rate = rate_;
        const uint32_t step = h.step, step_sub = h.step_sub;
        uint32_t sub = h.sub;
        // Most of a block lies well inside the clip: there, runs of up to 256 frames go through
        // the tight loop, and the exact position is set again after each.
        const double inc = step + static_cast<double>(step_sub) / rate;
        uint32_t i = 0;
        while (i < n) {
            const double off = static_cast<double>(sub) / rate;
            // Frames whose read and the one after stay two frames clear of the end.
            const double room = static_cast<double>(len) - 3.0 - f - off;
            if (room < 0)
                break;
            const uint32_t run = std::min<uint32_t>({n - i, 256u, static_cast<uint32_t>(room / inc) + 1});
            const float g0 = (gain + gain_step * static_cast<float>(i)) * kScale;
            if (ch == 1)
                add_resampled<1>(s + f, static_cast<float>(off), static_cast<float>(inc), g0, gain_step * kScale,
                                 out + 2 * static_cast<size_t>(i), run);
            else
                add_resampled<2>(s + 2 * static_cast<size_t>(f), static_cast<float>(off), static_cast<float>(inc), g0,
                                 gain_step * kScale, out + 2 * static_cast<size_t>(i), run);
            const uint64_t moved = static_cast<uint64_t>(sub) + static_cast<uint64_t>(run) * step_sub;
            f += static_cast<uint32_t>(static_cast<uint64_t>(run) * step + moved / rate);
            sub = static_cast<uint32_t>(moved % rate);
            i += run;
        }
        // Near the end (or the wrap of a loop) a frame at a time.
        for (; i < n; ++i) {
            if (f >= len) {
                if (!loop)
                    break;
                f %= len;
            }
            const uint32_t f1 = f + 1 < len ? f + 1 : (loop ? 0 : f);
            const float frac = static_cast<float>(sub) * inv_rate_;
            const float g = (gain + gain_step * static_cast<float>(i)) * kScale;
            float l, r;
            if (ch == 1) {
                const float a = s[f];
                l = r = (a + (static_cast<float>(s[f1]) - a) * frac) * g;
            } else {
                const float al = s[2 * f], ar = s[2 * f + 1];
                l = (al + (static_cast<float>(s[2 * f1]) - al) * frac) * g;
                r = (ar + (static_cast<float>(s[2 * f1 + 1]) - ar) * frac) * g;
            }
            out[2 * i] += l;
            out[2 * i + 1] += r;
            f += step;
            sub += step_sub;
            if (sub >= rate) {
                sub -= rate;
                ++f;
            }
        }
        h.sub = sub;
    }
    if (f >= len) {
        if (!loop) {
            h.frame = len;
            h.sub = 0;
            return false;
        }
        f %= len;
    }
    h.frame = f;
    return true;
}

// Gain envelope with a 1 ms attack and an 80 ms release, aiming peaks at kThreshold; what
// overshoots while the gain comes down is bent under the ceiling. No look-ahead, so no delay.
// The state is the cut (1 - gain): near unity a gain in float could no longer creep up by
// the release's tiny steps, a cut shrinks towards 0 with full precision.
void Mixer::limit(float* out, uint32_t frames)
{
    float cut = limiter_cut_;
    if (cut == 0.0f) {
        // The usual case, a few keys well under the threshold: nothing to do. Magnitudes of
        // floats order as their bits do, and an integer maximum vectorises.
        uint32_t peak = 0, threshold = 0;
        std::memcpy(&threshold, &kThreshold, sizeof threshold);
        for (size_t k = 0; k < 2 * static_cast<size_t>(frames); ++k) {
            uint32_t bits = 0;
            std::memcpy(&bits, out + k, sizeof bits);
            peak = std::max(peak, bits & 0x7fffffffu);
        }
        if (peak <= threshold)
            return;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const float want = peak > kThreshold ? 1.0f - kThreshold / peak : 0.0f;
        if (want > cut) {
            cut += (want - cut) * limiter_attack_;
        } else {
            cut += (want - cut) * limiter_release_;
            if (want == 0.0f && cut < kUnitySnap)
                cut = 0.0f;
        }
        const float g = 1.0f - cut;
        const float yl = l * g, yr = r * g;
        l = std::fabs(yl) > kKnee ? std::copysign(bend(std::fabs(yl)), yl) : yl;
        r = std::fabs(yr) > kKnee ? std::copysign(bend(std::fabs(yr)), yr) : yr;
    }
    limiter_cut_ = cut;
}

void Mixer::mix(float* out, uint32_t frames)
{
    MixCommand c;
    while (queue_.pop(c))
        apply(c);
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    if (frames == 0)
        return;
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices_[static_cast<size_t>(i)];
        if (!v.playing)
            continue;
        uint32_t done = 0;
        bool sounding = true;
        if (v.ramp_left > 0) {
            done = std::min(frames, v.ramp_left);
            sounding = render(v.head, v.loop, v.gain, v.gain_step, out, done);
            v.ramp_left -= done;
            v.gain = v.ramp_left == 0 ? v.target_gain : v.gain + v.gain_step * static_cast<float>(done);
        }
        if (sounding && done < frames)
            sounding = render(v.head, v.loop, v.gain, 0.0f, out + 2 * static_cast<size_t>(done), frames - done);
        v.playing = sounding;
        v.rendered = true;
        publish(i);
    }
    for (Tail& t : tails_) {
        if (t.left == 0)
            continue;
        const uint32_t n = std::min(frames, t.left);
        const bool sounding = render(t.head, t.loop, t.gain, t.delta, out, n);
        t.gain += t.delta * static_cast<float>(n);
        t.left = sounding ? t.left - n : 0;
    }
    limit(out, frames);
}

}  // namespace lk
