#include "dsp.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace assets {

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
double to_db(double amplitude) { return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -200.0; }
double from_db(double db) { return std::pow(10.0, db / 20.0); }
double cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

float peak(const Signal& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

size_t find_onset(const Signal& x, double rel_db)
{
    const float p = peak(x);
    if (p <= 0.0f)
        return x.size();
    const float threshold = static_cast<float>(p * from_db(rel_db));
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i;
    return x.size();
}

namespace {

// Raised cosine from 0 (i = 0) to 1 (i = len); exact zero at the first sample.
double rise(size_t i, size_t len) { return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(len)); }

}  // namespace

Signal trim_to_onset(const Signal& x, size_t preroll, double rel_db)
{
    const size_t onset = find_onset(x, rel_db);
    if (onset >= x.size())
        return {};
    const size_t start = onset > preroll ? onset - preroll : 0;
    Signal out(x.begin() + static_cast<std::ptrdiff_t>(start), x.end());
    const size_t ramp = onset - start;
    for (size_t i = 0; i < ramp; ++i)
        out[i] = static_cast<float>(out[i] * rise(i, ramp));
    return out;
}

void advance(Signal& x, size_t k, size_t ramp)
{
    k = std::min(k, x.size());
    x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(k));
    x.resize(x.size() + k, 0.0f);
    fade_in(x, ramp);
}

void fit_length(Signal& x, size_t length, size_t fade)
{
    x.resize(length, 0.0f);
    fade = std::min(fade, length);
    // The last sample lands on exactly zero.
    for (size_t i = 0; i < fade; ++i)
        x[length - 1 - i] = static_cast<float>(x[length - 1 - i] * rise(i, fade));
}

void fade_in(Signal& x, size_t len)
{
    len = std::min(len, x.size());
    for (size_t i = 0; i < len; ++i)
        x[i] = static_cast<float>(x[i] * rise(i, len));
}

void apply_gain(Signal& x, double gain)
{
    for (float& v : x)
        v = static_cast<float>(v * gain);
}

namespace {


}  // namespace

double loudness(const Signal& x, size_t begin, size_t len)
{
    // The two K-weighting stages published for 48 kHz: a head-like high shelf, then a
    // high-pass that ignores rumble.
    KWeighting k;
    const size_t end = std::min(x.size(), begin + len);
    if (end <= begin)
        return -200.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double y = k.step(x[i]);
        sum += y * y;
    }
    const double ms = sum / static_cast<double>(end - begin);
    return ms > 0.0 ? -0.691 + 10.0 * std::log10(ms) : -200.0;
}

double normalise(Signal& x, size_t begin, size_t len, double target_db, double ceiling_db)
{
    const double now = loudness(x, begin, len);
    double gain = from_db(target_db - now);
    const double p = peak(x) * gain;
    const double ceiling = from_db(ceiling_db);
    if (p > ceiling)
        gain *= ceiling / p;
    apply_gain(x, gain);
    return gain;
}

std::vector<int16_t> quantise(const Signal& x, size_t* clamped)
{
    std::vector<int16_t> out(x.size());
    size_t n = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        long v = std::lround(static_cast<double>(x[i]) * 32768.0);
        if (v > 32767 || v < -32768) {
            ++n;
            v = std::clamp(v, -32768L, 32767L);
        }
        out[i] = static_cast<int16_t>(v);
    }
    if (clamped)
        *clamped = n;
    return out;
}

Signal from_pcm16(const int16_t* s, size_t n)
{
    Signal out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(s[i] / 32768.0);
    return out;
}

void mix_wrapped(Signal& loop, const Signal& src, size_t offset, float gain)
{
    const size_t n = loop.size();
    if (n == 0)
        return;
    size_t j = offset % n;
    for (float v : src) {
        loop[j] += v * gain;
        if (++j == n)
            j = 0;
    }
}

double estimate_f0(const float* x, size_t n, double fmin, double fmax)
{
    const size_t tmin = std::max<size_t>(2, static_cast<size_t>(std::floor(kRate / fmax)));
    const size_t tmax = static_cast<size_t>(std::ceil(kRate / fmin));
    if (n < tmax + 256)
        return 0.0;
    const size_t w = std::min<size_t>(n - tmax - 2, 4096);
    // Difference function, then its cumulative-mean normalised form (YIN), which keeps
    // the octave-below dips from winning.
    std::vector<double> d(tmax + 2, 0.0);
    for (size_t tau = 1; tau < d.size(); ++tau) {
        double s = 0.0;
        for (size_t j = 0; j < w; ++j) {
            const double e = static_cast<double>(x[j]) - x[j + tau];
            s += e * e;
        }
        d[tau] = s;
    }
    std::vector<double> c(d.size(), 1.0);
    double run = 0.0;
    for (size_t tau = 1; tau < d.size(); ++tau) {
        run += d[tau];
        c[tau] = run > 0.0 ? d[tau] * static_cast<double>(tau) / run : 1.0;
    }
    size_t best = 0;
    for (size_t tau = tmin; tau <= tmax; ++tau) {
        if (c[tau] < 0.15) {
            while (tau + 1 <= tmax && c[tau + 1] < c[tau])
                ++tau;
            best = tau;
            break;
        }
    }
    if (best == 0) {
        best = tmin;
        for (size_t tau = tmin; tau <= tmax; ++tau)
            if (c[tau] < c[best])
                best = tau;
        if (c[best] > 0.4)
            return 0.0;
    }
    double t = static_cast<double>(best);
    if (best > 1 && best + 1 < c.size()) {
        const double a = c[best - 1], b = c[best], e = c[best + 1];
        const double den = a - 2.0 * b + e;
        if (den > 0.0)
            t += 0.5 * (a - e) / den;
    }
    return kRate / t;
}

void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

std::vector<Peak> spectral_peaks(const float* x, size_t n, double fmin, double fmax, double rel_db)
{
    // Zero-padded to about 0.37 Hz a bin, enough to tell a few cents apart at 130 Hz.
    constexpr size_t kSize = 1 << 17;
    n = std::min(n, kSize);
    if (n < 16)
        return {};
    std::vector<std::complex<double>> a(kSize);
    for (size_t i = 0; i < n; ++i)
        a[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1)));
    fft(a);
    const double bin = static_cast<double>(kRate) / kSize;
    const size_t lo = std::max<size_t>(1, static_cast<size_t>(fmin / bin));
    const size_t hi = std::min(kSize / 2 - 1, static_cast<size_t>(fmax / bin) + 1);
    std::vector<double> mag(hi + 2, 0.0);
    for (size_t k = lo - 1; k <= hi + 1; ++k)
        mag[k] = std::abs(a[k]);
    double top = 0.0;
    for (size_t k = lo; k <= hi; ++k)
        top = std::max(top, mag[k]);
    std::vector<Peak> out;
    if (top <= 0.0)
        return out;
    const double floor = top * from_db(rel_db);
    for (size_t k = lo; k <= hi; ++k) {
        if (mag[k] > mag[k - 1] && mag[k] >= mag[k + 1] && mag[k] >= floor) {
            // Parabola through the log magnitudes of the peak bin and its neighbours.
            const double l = std::log(mag[k - 1] + 1e-30), c = std::log(mag[k]), r = std::log(mag[k + 1] + 1e-30);
            const double den = l - 2.0 * c + r;
            const double shift = den < 0.0 ? 0.5 * (l - r) / den : 0.0;
            out.push_back({(static_cast<double>(k) + shift) * bin, to_db(mag[k] / top)});
        }
    }
    return out;
}

double spectral_flux(const float* before, const float* after, size_t n, double fmax)
{
    if (n < 2)
        return 0.0;
    size_t size = 1;
    while (size < n)
        size <<= 1;
    std::vector<std::complex<double>> a(size), b(size);
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
        a[i] = after[i] * w;
        b[i] = before[i] * w;
    }
    fft(a);
    fft(b);
    const size_t hi = std::min(size / 2, static_cast<size_t>(fmax * static_cast<double>(size) / kRate));
    double gained = 0.0, total = 0.0;
    for (size_t k = 1; k <= hi; ++k) {
        const double m = std::abs(a[k]);
        gained += std::max(0.0, m - std::abs(b[k]));
        total += m;
    }
    return total > 0.0 ? gained / total : 0.0;
}

double fundamental(const float* x, size_t n, double fmin, double fmax)
{
    const auto peaks = spectral_peaks(x, n, fmin, fmax);
    if (peaks.empty())
        return 0.0;
    // Detuned reeds or a beating string split the lowest partial into close peaks; the
    // strongest of that cluster is the pitch heard.
    Peak best = peaks.front();
    for (size_t i = 1; i < peaks.size() && peaks[i].hz < peaks[i - 1].hz * 1.04; ++i)
        if (peaks[i].db > best.db)
            best = peaks[i];
    return best.hz;
}

double main_pitch(const Signal& x, double fmin, double fmax)
{
    const size_t span = 2048 + static_cast<size_t>(std::ceil(kRate / fmin)) + 258;
    const size_t hop = ms_to_samples(10.0);
    if (x.size() < span)
        return 0.0;
    std::vector<double> level;
    std::vector<double> f0;
    double loudest = 0.0;
    for (size_t at = 0; at + span <= x.size(); at += hop) {
        double s = 0.0;
        for (size_t j = 0; j < 2048; ++j)
            s += static_cast<double>(x[at + j]) * x[at + j];
        level.push_back(s);
        loudest = std::max(loudest, s);
        f0.push_back(estimate_f0(x.data() + at, span, fmin, fmax));
    }
    std::vector<double> picked;
    for (size_t i = 0; i < f0.size(); ++i)
        if (f0[i] > 0.0 && level[i] >= loudest * 0.1)  // within 10 dB of the loudest frame
            picked.push_back(f0[i]);
    if (picked.empty())
        return 0.0;
    std::sort(picked.begin(), picked.end());
    return picked[picked.size() / 2];
}

double seam_ratio(const Signal& loop, size_t bar)
{
    if (loop.size() < 4)
        return 0.0;
    std::vector<float> steps(loop.size() - 1);
    for (size_t i = 0; i + 1 < loop.size(); ++i)
        steps[i] = std::fabs(loop[i + 1] - loop[i]);
    const size_t k = steps.size() - 1 - steps.size() / 1000;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k), steps.end());
    double typical = std::max(1e-9, static_cast<double>(steps[k]));
    for (size_t b = bar; bar && b < loop.size(); b += bar)
        typical = std::max(typical, static_cast<double>(std::fabs(loop[b] - loop[b - 1])));
    return std::fabs(loop.front() - loop.back()) / typical;
}

}  // namespace assets
