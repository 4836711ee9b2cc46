#pragma once
// Mono float signal helpers shared by every asset: trimming, fades, loudness, pitch, loops.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace assets {

constexpr int kRate = 48000;

using Signal = std::vector<float>;

inline constexpr size_t ms_to_samples(double ms) { return static_cast<size_t>(ms * kRate / 1000.0 + 0.5); }
double midi_hz(double note);
double to_db(double amplitude);
double from_db(double db);

float peak(const Signal& x);

// First sample whose magnitude exceeds the peak lowered by rel_db; x.size() when silent.
size_t find_onset(const Signal& x, double rel_db = -40.0);

// Drops everything before the onset but `preroll` samples, and ramps those in so the cut
// itself cannot click.
Signal trim_to_onset(const Signal& x, size_t preroll, double rel_db = -40.0);

// Drops the first k samples and ramps in the new start over `ramp` samples; pads the end with
// k zeros so the length stays.
void advance(Signal& x, size_t k, size_t ramp);

// Cuts to `length` samples and fades the last `fade` samples to exactly zero (raised cosine).
void fit_length(Signal& x, size_t length, size_t fade);

// Fade-in over the first `len` samples (raised cosine), starting from exactly zero.
void fade_in(Signal& x, size_t len);

void apply_gain(Signal& x, double gain);

// Gated-free BS.1770 style loudness (K-weighted mean square, in dB) of x[begin, begin+len).
double loudness(const Signal& x, size_t begin, size_t len);

// Scales x so its loudness over [begin, begin+len) is target_db, then lowers it further if its
// peak would pass ceiling_db. Returns the gain used.
double normalise(Signal& x, size_t begin, size_t len, double target_db, double ceiling_db);

// Round-to-nearest (halves away from zero) into 16 bits; counts samples that had to be clamped.
std::vector<int16_t> quantise(const Signal& x, size_t* clamped = nullptr);
Signal from_pcm16(const int16_t* s, size_t n);

// Adds src into a loop buffer starting at `offset`; whatever runs past the end wraps to the
// start, which is what a looping player would have heard from the previous cycle.
void mix_wrapped(Signal& loop, const Signal& src, size_t offset, float gain = 1.0f);

// In-place radix-2 transform; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a);

// YIN fundamental estimate over x[0, n); 0 when no period in [fmin, fmax] stands out.
double estimate_f0(const float* x, size_t n, double fmin, double fmax);

struct Peak {
    double hz;
    double db;  // relative to the strongest peak in the range
};

// Local maxima of the Hann-windowed magnitude spectrum of x[0, n) between fmin and fmax that
// come within rel_db of the strongest, lowest first; frequencies refined between bins.
std::vector<Peak> spectral_peaks(const float* x, size_t n, double fmin, double fmax, double rel_db = -20.0);

// A note's fundamental read from its spectrum: the lowest strong peak (the strongest of a
// cluster of close ones). Unlike a period
// estimate it is not pulled sharp by stretched (inharmonic) overtones, as in a piano.
double fundamental(const float* x, size_t n, double fmin, double fmax);

// Pitch of a glide: median of per-frame estimates, taken over the loud frames only.
double main_pitch(const Signal& x, double fmin, double fmax);

// Jump across the loop seam divided by the larger of the 99.9th percentile of ordinary sample
// steps and the steps at the inner bar lines (every `bar` samples; 0 for none). A loop whose
// seam is no worse than its own bar lines scores about 1 or less.
double seam_ratio(const Signal& loop, size_t bar = 0);

// How much of the spectrum of `after` is new since `before` (both n samples, Hann-windowed,
// up to fmax): the summed magnitude gains over the summed magnitudes of `after`. 1 for a sound
// out of silence, near 0 for one that only carries on or fades; a re-struck note sits between.
double spectral_flux(const float* before, const float* after, size_t n, double fmax);

// Cents between two frequencies (positive when f is sharp of ref).
double cents(double f, double ref);

// The loudness meter's weighting (ITU-R BS.1770's two stages as published for 48 kHz: a
// head-like high shelf, then a high-pass that ignores rumble), one sample at a time.
struct KWeighting {
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double in)
        {
            const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            return out;
        }
    };
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Biquad highpass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    double step(double in) { return highpass.step(shelf.step(in)); }
};

}  // namespace assets
