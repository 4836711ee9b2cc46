#pragma once
// Loudness as ITU-R BS.1770 measures it (one channel at 48 kHz) and the spectral figures the
// cat's checks read: how bright a sound is and where its energy lies.
#include <cstddef>
#include <vector>

#include "dsp.h"

namespace assets {

constexpr size_t kMomentaryWindow = ms_to_samples(400);
constexpr size_t kShortTermWindow = ms_to_samples(3000);

// The K-weighted signal: the head's high shelf, then the high-pass that ignores rumble.
Signal k_weighted(const Signal& x);

// Integrated loudness in LUFS: 400 ms blocks every 100 ms, those under -70 LUFS dropped, then
// those more than 10 LU under the mean of the rest. -200 when nothing passes the gates.
double integrated_loudness(const Signal& x);

// Ungated loudness (LUFS) of the window of `window` samples starting every `hop` samples; a
// `cyclic` signal (a loop) wraps past its end, so every start has a whole window. Of a
// one-shot, only windows that fit; a signal shorter than the window gets one, padded with
// silence, as a meter hears a clip that ends.
std::vector<double> sliding_loudness(const Signal& x, size_t window, size_t hop, bool cyclic);

// Ungated loudness (LUFS) of the `window` samples from `begin`, silence past the end.
double window_loudness(const Signal& x, size_t begin, size_t window);

// The average power spectrum of x (Hann frames of 2048, half overlapping), bin k at
// k * kRate / 2048 Hz.
std::vector<double> power_spectrum(const Signal& x);

// Centre of mass of the power spectrum, in Hz: where the energy lies.
double spectral_centroid(const std::vector<double>& power);

// Share of the power above `hz` (0 to 1).
double energy_share_above(const std::vector<double>& power, double hz);

// Spectral centroid of each loud frame (within `rel_db` of the loudest), `hop` apart; frames
// under the gate read 0.
std::vector<double> centroid_track(const Signal& x, size_t hop, double rel_db = -20.0);

// The course of a voice's brightness and level, which gives a meow its shape.
struct Glide {
    double start_hz = 0.0;  // spectral centroid of the first loud frame
    double top_hz = 0.0;    // the brightest frame
    double end_hz = 0.0;    // the last loud frame
    double top_at = 0.0;    // where the brightest frame lies among the loud ones, 0 to 1
    double rise_ms = 0.0;   // from the start until the level comes within 3 dB of its loudest
};
Glide glide(const Signal& x);

// The sets of loops that can sound at once, as indices into `groups`: every clip of group 0
// (the backing and the pads no group holds) with one pad of each other group, in every
// combination of those choices.
std::vector<std::vector<size_t>> loops_together(const std::vector<int>& groups);

// Loudest 400 ms (LUFS) of clips of one length played together in step, round the loop.
double loudest_moment(const std::vector<const Signal*>& clips);
// The same for loop pads as the app mixes them (kPadShare: n sounding pads each at 1/sqrt(n)),
// over the backing track if there is one.
double loudest_mixed(const std::vector<const Signal*>& pads, const Signal* backing);

// Loudness of the 400 ms from a key's attack (the clip's start), played at `volume`.
double attack_loudness(const Signal& key, double volume);

}  // namespace assets
