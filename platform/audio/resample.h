#pragma once
// Clips converted to the rate the sound plays at, once, when they are decoded: the mixer then
// copies every voice at the device's rate instead of interpolating each one on every block
// (a phone or a page at 44.1 kHz playing our 48 kHz clips).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lk {

// The length at rate `to` of `frames` frames at rate `from`, to the nearest frame.
size_t frames_at_rate(size_t frames, int from, int to);

// `samples` (16-bit, `channels` interleaved, at rate `from`) at rate `to`, exactly
// frames_at_rate(...) frames long: linear interpolation, each output frame's place in the
// source worked out exactly in integers; the last source frame holds to the end.
std::vector<int16_t> resample(const std::vector<int16_t>& samples, int channels, int from, int to);

}  // namespace lk
