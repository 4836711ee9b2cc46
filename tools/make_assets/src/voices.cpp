#include "voices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace assets {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

using Keys = std::vector<std::pair<double, double>>;

double smooth(double w) { return w * w * (3.0 - 2.0 * w); }

// Value of a breakpoint curve at t, eased between points so nothing has a corner.
double curve(const Keys& keys, double t)
{
    if (t <= keys.front().first)
        return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const auto [t0, v0] = keys[i - 1];
            const auto [t1, v1] = keys[i];
            return v0 + (v1 - v0) * smooth((t - t0) / (t1 - t0));
        }
    }
    return keys.back().second;
}

struct Rng {
    uint32_t s;
    // xorshift32: tiny, and the same sequence everywhere for the same seed.
    float next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s / 2147483648.0 - 1.0);
    }
};

struct Bandpass {
    double b0, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    Bandpass(double hz, double q)
    {
        const double w = kTau * hz / kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double step(double in)
    {
        const double out = b0 * in + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        return out;
    }
};

// Mouth shapes along the meow, as the resonances of a cat's short vocal tract: about half an
// adult's length, so every formant sits near twice as high, which is most of what makes a
// meow sound like a cat and not like a person imitating one.
struct Mouth {
    double at;  // fraction of the meow
    std::array<double, 4> freq;
    std::array<double, 4> width;
    std::array<double, 4> gain;
    double nasal;   // 1 = lips closed ("m"): the sound leaves through the nose, lows only
    double breath;  // share of breath noise
};

// m - i - a - o - w: the first formant climbs as the jaw drops and falls as the lips round,
// the glide a listener hears as "miaow".
const std::array<Mouth, 7> kMouths{{
    {0.00, {520, 1700, 3600, 5600}, {220, 400, 600, 800}, {1.0, 0.25, 0.10, 0.05}, 1.0, 0.04},   // m
    {0.06, {560, 1800, 3700, 5600}, {220, 400, 600, 800}, {1.0, 0.30, 0.12, 0.06}, 0.8, 0.04},   // m
    {0.20, {800, 2500, 4200, 6000}, {260, 400, 600, 800}, {1.0, 0.70, 0.45, 0.25}, 0.0, 0.05},   // i
    {0.40, {1400, 2300, 4000, 5800}, {320, 400, 600, 800}, {1.0, 0.85, 0.50, 0.30}, 0.0, 0.05},  // a
    {0.56, {1350, 2200, 3900, 5700}, {320, 400, 600, 800}, {1.0, 0.80, 0.45, 0.28}, 0.0, 0.06},  // a
    {0.78, {850, 1450, 3600, 5400}, {260, 340, 600, 800}, {1.0, 0.50, 0.25, 0.14}, 0.0, 0.08},   // o
    {1.00, {620, 1100, 3400, 5200}, {220, 300, 600, 800}, {1.0, 0.35, 0.14, 0.08}, 0.3, 0.12},   // w
}};

Mouth mouth_at(double t)
{
    size_t i = 1;
    while (i + 1 < kMouths.size() && t > kMouths[i].at)
        ++i;
    const Mouth& a = kMouths[i - 1];
    const Mouth& b = kMouths[i];
    const double w = smooth(std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0));
    Mouth m{};
    m.at = t;
    for (size_t k = 0; k < 4; ++k) {
        m.freq[k] = std::exp(std::log(a.freq[k]) + (std::log(b.freq[k]) - std::log(a.freq[k])) * w);
        m.width[k] = a.width[k] + (b.width[k] - a.width[k]) * w;
        m.gain[k] = a.gain[k] + (b.gain[k] - a.gain[k]) * w;
    }
    m.nasal = a.nasal + (b.nasal - a.nasal) * w;
    m.breath = a.breath + (b.breath - a.breath) * w;
    return m;
}

// Height of the spectral envelope at f: the formants side by side (so a high one is as strong
// as its own gain says, not dimmed by the ones below it), the nose's low-pass while the lips
// are shut, and a gentle fade from 8 to 11 kHz rather than a wall.
double envelope(double f, const Mouth& m)
{
    // The voice's own low hump keeps the fundamental strong, so the note is heard as the key's.
    double e = 0.2 / (1.0 + (f / 450.0) * (f / 450.0));
    for (size_t j = 0; j < 4; ++j) {
        const double d = (f - m.freq[j]) / (0.5 * m.width[j]);
        e += m.gain[j] / (1.0 + d * d);
    }
    const double nose = 1.0 / (1.0 + (f / 700.0) * (f / 700.0));
    e *= (1.0 - m.nasal) + m.nasal * nose;
    constexpr double kFadeFrom = 8000.0, kTop = 11000.0;
    if (f >= kTop)
        return 0.0;
    if (f > kFadeFrom)
        e *= 0.5 + 0.5 * std::cos(std::numbers::pi * (f - kFadeFrom) / (kTop - kFadeFrom));
    return e;
}

// Magnitude of one vocal-tract resonance at f (1 at DC, F/B at its centre).
double resonance(double f, double centre, double width)
{
    const double r = f / centre;
    const double a = 1.0 - r * r;
    const double b = f * width / (centre * centre);
    return 1.0 / std::sqrt(a * a + b * b);
}

}  // namespace

Signal meow(double hz, uint32_t seed)
{
    const double seconds = 0.8;
    const size_t n = static_cast<size_t>(seconds * kRate);
    // Scoop up from below, settle on the note, then sag as it closes: the settled stretch is
    // also the loudest, so it is the pitch one hears.
    const Keys pitch{{0.0, -3.0}, {0.18, 0.6}, {0.30, 0.0}, {0.70, 0.0}, {1.0, -5.0}};
    // A soft start: the hummed "m" at once, swelling to full voice as the mouth opens.
    const Keys level{{0.0, 0.0}, {0.02, 0.25}, {0.08, 0.35}, {0.30, 1.0}, {0.58, 0.95}, {0.86, 0.45}, {1.0, 0.0}};
    const Keys wobble{{0.0, 0.0}, {0.24, 0.0}, {0.45, 0.12}, {0.80, 0.10}, {1.0, 0.0}};

    // A living voice never holds quite still: a slow drift of a few cents, the same for a seed.
    Rng drift_rng{(seed ? seed : 1u) ^ 0x9e3779b9u};
    double drift = 0.0, drift_target = 0.0;
    auto f0_at = [&](double frac, double sec) {
        const double st = curve(pitch, frac) + curve(wobble, frac) * std::sin(kTau * 5.5 * sec) + drift;
        return hz * std::pow(2.0, st / 12.0);
    };

    constexpr double kTop = 11000.0;
    const size_t harmonics = static_cast<size_t>(kTop / (hz * 0.7)) + 1;
    constexpr size_t kBlock = 32;

    std::vector<double> prev(harmonics + 1, 0.0), next(harmonics + 1, 0.0);
    auto amplitudes = [&](double frac, double sec, std::vector<double>& a) {
        const Mouth m = mouth_at(frac);
        const double f0 = f0_at(frac, sec);
        double power = 0.0;
        for (size_t k = 1; k <= harmonics; ++k) {
            // A source falling about 4 dB an octave (voice and lips together) under the mouth's shape.
            const double v = envelope(static_cast<double>(k) * f0, m) / std::pow(static_cast<double>(k), 0.7);
            a[k] = v;
            power += v * v;
        }
        // The mouth shape sets the colour; loudness comes from the level curve alone.
        const double scale = power > 0.0 ? curve(level, frac) / std::sqrt(power) : 0.0;
        for (double& v : a)
            v *= scale;
    };

    Signal out(n, 0.0f);
    Rng rng{seed ? seed : 1u};
    // Breath through the upper formants: the airy edge a real meow has and a pure tone lacks.
    Bandpass hiss_low(3800.0, 1.5), hiss_high(6500.0, 1.2);
    double phase = 0.0;
    for (size_t b0 = 0; b0 < n; b0 += kBlock) {
        const size_t len = std::min(kBlock, n - b0);
        const double end_sec = static_cast<double>(b0 + len) / kRate;
        amplitudes(end_sec / seconds, end_sec, next);
        const double breath = mouth_at(end_sec / seconds).breath;
        if (b0 % (16 * kBlock) == 0)
            drift_target = 0.08 * drift_rng.next();
        for (size_t i = 0; i < len; ++i) {
            drift += (drift_target - drift) * 0.0005;
            const double sec = static_cast<double>(b0 + i) / kRate;
            const double frac = sec / seconds;
            phase += kTau * f0_at(frac, sec) / kRate;
            if (phase >= kTau)
                phase -= kTau;
            const double w = static_cast<double>(i + 1) / static_cast<double>(len);
            double v = 0.0;
            for (size_t k = 1; k <= harmonics; ++k) {
                const double a = prev[k] + (next[k] - prev[k]) * w;
                if (a != 0.0)
                    v += a * std::sin(static_cast<double>(k) * phase);
            }
            const double noise = rng.next();
            v += breath * curve(level, frac) * (hiss_low.step(noise) + 0.6 * hiss_high.step(noise));
            out[b0 + i] = static_cast<float>(v);
        }
        std::swap(prev, next);
    }
    return out;
}

Signal pop_sound()
{
    // A bubble: a quick upward chirp that dies almost at once.
    const size_t n = ms_to_samples(200);
    Signal out(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 280.0 + 1100.0 * (1.0 - std::exp(-t / 0.02));
        phase += kTau * f / kRate;
        const double env = (1.0 - std::exp(-t / 0.002)) * std::exp(-t / 0.045);
        out[i] = static_cast<float>(env * (std::sin(phase) + 0.25 * std::sin(2.0 * phase)));
    }
    return out;
}

Signal boing_sound()
{
    // A spring: a twang whose pitch wobbles fast and settles, with a moving "wah".
    const size_t n = ms_to_samples(750);
    Signal out(n);
    double phase = 0.0;
    constexpr std::array<double, 6> kHarm{1.0, 0.5, 0.35, 0.2, 0.12, 0.08};
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double wobble = std::sin(kTau * 11.0 * t);
        const double f = 165.0 * (1.0 + 0.22 * std::exp(-t / 0.35) * wobble) * (1.0 + 0.5 * std::exp(-t / 0.03));
        phase += kTau * f / kRate;
        const double wah = 700.0 * (1.0 + 0.4 * wobble * std::exp(-t / 0.4));
        double v = 0.0;
        for (size_t k = 0; k < kHarm.size(); ++k) {
            const double fk = f * static_cast<double>(k + 1);
            v += kHarm[k] * resonance(fk, wah, 350.0) * std::sin(static_cast<double>(k + 1) * phase);
        }
        const double env = (1.0 - std::exp(-t / 0.004)) * std::exp(-t / 0.28);
        out[i] = static_cast<float>(env * v);
    }
    return out;
}

Signal sparkle_sound(uint32_t seed)
{
    // Little bell pings climbing a major pentatonic scale from C6.
    const size_t n = ms_to_samples(900);
    Signal out(n, 0.0f);
    constexpr std::array<int, 9> kNotes{84, 86, 88, 91, 93, 96, 98, 100, 103};
    Rng rng{seed ? seed : 1u};
    for (size_t p = 0; p < kNotes.size(); ++p) {
        const double start = 0.055 * static_cast<double>(p) + 0.008 * rng.next();
        const size_t s0 = static_cast<size_t>(std::max(0.0, start) * kRate);
        const double f = midi_hz(kNotes[p]);
        const double gain = 0.5 * std::pow(0.9, static_cast<double>(p));
        for (size_t i = s0; i < n; ++i) {
            const double t = static_cast<double>(i - s0) / kRate;
            const double attack = 1.0 - std::exp(-t / 0.0015);
            const double v = std::sin(kTau * f * t) * std::exp(-t / 0.09) +
                             0.3 * std::sin(kTau * 2.76 * f * t) * std::exp(-t / 0.03);
            out[i] += static_cast<float>(gain * attack * v);
        }
    }
    return out;
}

}  // namespace assets
