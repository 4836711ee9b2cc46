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

// Mouth shapes along the meow, as formants of an adult voice (scaled up below).
struct Shape {
    double at;  // fraction of the meow
    std::array<double, 4> freq;
    std::array<double, 4> width;
    double nasal;  // 1 = lips closed ("m"), the sound leaves through the nose
    double open;   // how much sound gets out
};

const std::array<Shape, 8> kShapes{{
    {0.00, {300, 1300, 2600, 3800}, {90, 500, 600, 700}, 1.0, 0.30},   // m
    {0.07, {300, 1300, 2600, 3800}, {90, 500, 600, 700}, 1.0, 0.35},   // m
    {0.18, {380, 2500, 3300, 4300}, {70, 120, 200, 300}, 0.0, 0.80},   // i
    {0.38, {950, 1550, 3000, 4100}, {100, 120, 200, 300}, 0.0, 1.00},  // a
    {0.55, {950, 1550, 3000, 4100}, {100, 120, 200, 300}, 0.0, 1.00},  // a
    {0.72, {600, 1000, 2800, 3900}, {90, 100, 200, 300}, 0.0, 0.90},   // o
    {0.88, {380, 800, 2600, 3700}, {80, 100, 220, 300}, 0.3, 0.60},    // w
    {1.00, {380, 800, 2600, 3700}, {80, 100, 220, 300}, 0.5, 0.50},    // w
}};

// Shorter than an adult's vocal tract: every formant up by this much sounds smaller and cuter.
constexpr double kSmallTract = 1.15;

Shape shape_at(double t)
{
    size_t i = 1;
    while (i + 1 < kShapes.size() && t > kShapes[i].at)
        ++i;
    const Shape& a = kShapes[i - 1];
    const Shape& b = kShapes[i];
    const double w = smooth(std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0));
    Shape s{};
    s.at = t;
    for (size_t k = 0; k < 4; ++k) {
        s.freq[k] = kSmallTract * std::exp(std::log(a.freq[k]) + (std::log(b.freq[k]) - std::log(a.freq[k])) * w);
        s.width[k] = a.width[k] + (b.width[k] - a.width[k]) * w;
    }
    s.nasal = a.nasal + (b.nasal - a.nasal) * w;
    s.open = a.open + (b.open - a.open) * w;
    return s;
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
    // Up a little, settle on the note, then sag at the end: the settled stretch is also the
    // loudest, so it is the pitch one hears.
    const Keys pitch{{0.0, -2.5}, {0.16, 0.9}, {0.30, 0.0}, {0.66, 0.0}, {1.0, -4.0}};
    const Keys level{{0.0, 0.0}, {0.03, 0.35}, {0.09, 0.40}, {0.26, 1.0}, {0.58, 0.95}, {0.85, 0.45}, {1.0, 0.0}};
    const Keys wobble{{0.0, 0.0}, {0.22, 0.0}, {0.45, 0.15}, {0.80, 0.10}, {1.0, 0.0}};

    auto f0_at = [&](double frac, double sec) {
        const double st = curve(pitch, frac) + curve(wobble, frac) * std::sin(kTau * 5.5 * sec);
        return hz * std::pow(2.0, st / 12.0);
    };

    constexpr double kTop = 9000.0;     // nothing above: keeps it soft
    constexpr double kTaperFrom = 6000.0;
    const size_t harmonics = static_cast<size_t>(kTop / (hz * 0.7)) + 1;
    constexpr size_t kBlock = 32;

    std::vector<double> prev(harmonics + 1, 0.0), next(harmonics + 1, 0.0);
    auto amplitudes = [&](double frac, double sec, std::vector<double>& a) {
        const Shape s = shape_at(frac);
        const double f0 = f0_at(frac, sec);
        double power = 0.0;
        for (size_t k = 1; k <= harmonics; ++k) {
            const double f = static_cast<double>(k) * f0;
            double m = 0.0;
            if (f < kTop) {
                m = 1.0 / static_cast<double>(k);  // soft glottal source
                for (size_t j = 0; j < 4; ++j)
                    m *= resonance(f, s.freq[j], s.width[j]);
                const double nose = 1.0 / (1.0 + (f / 450.0) * (f / 450.0));
                m *= (1.0 - s.nasal) + s.nasal * nose;
                if (f > kTaperFrom)
                    m *= 0.5 + 0.5 * std::cos(std::numbers::pi * (f - kTaperFrom) / (kTop - kTaperFrom));
            }
            a[k] = m;
            power += m * m;
        }
        // The mouth shape sets the colour; loudness comes from the level curve alone.
        const double scale = power > 0.0 ? curve(level, frac) * s.open / std::sqrt(power) : 0.0;
        for (double& v : a)
            v *= scale;
    };

    Signal out(n, 0.0f);
    Rng rng{seed ? seed : 1u};
    Bandpass breath(3800.0, 1.2);
    double phase = 0.0;
    for (size_t b0 = 0; b0 < n; b0 += kBlock) {
        const size_t len = std::min(kBlock, n - b0);
        const double end_sec = static_cast<double>(b0 + len) / kRate;
        amplitudes(end_sec / seconds, end_sec, next);
        for (size_t i = 0; i < len; ++i) {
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
            v += 0.05 * curve(level, frac) * breath.step(rng.next());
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
