/*
 * Converts interleaved PCM by fixing the output length first, then blending, for each output
 * frame, the two source frames around its place. Equal or non-positive rates return the input
 * unchanged.
 */
#include "platform/audio/resample.h"

#include <algorithm>
#include <cmath>

namespace lk {

size_t frames_at_rate(size_t frames, int from, int to)
{
    if (from <= 0 || to <= 0 || from == to)
        return frames;
    const auto f = static_cast<uint64_t>(from), t = static_cast<uint64_t>(to);
    // Adding f / 2 rounds to nearest: 100 frames from 48000 to 44100 give 4434000 / 48000 = 92,
    // where plain division gives 91.
    return static_cast<size_t>((static_cast<uint64_t>(frames) * t + f / 2) / f);
}

std::vector<int16_t> resample(const std::vector<int16_t>& samples, int channels, int from, int to)
{
    if (from <= 0 || to <= 0 || from == to || channels <= 0)
        return samples;
    const auto ch = static_cast<size_t>(channels);
    const size_t in_frames = samples.size() / ch;
    const size_t out_frames = frames_at_rate(in_frames, from, to);
    std::vector<int16_t> out(out_frames * ch);
    if (in_frames == 0)
        return out;
    const auto f = static_cast<uint64_t>(from), t = static_cast<uint64_t>(to);
    const float inv = 1.0f / static_cast<float>(to);
    for (size_t k = 0; k < out_frames; ++k) {
        // For k = 1 from 48000 to 44100, i is 1 and frac is 3900 / 44100, about 0.088.
        const uint64_t at = static_cast<uint64_t>(k) * f;
        const auto i = static_cast<size_t>(std::min<uint64_t>(at / t, in_frames - 1));
        // On the last source frame j equals i, so the blend holds its value instead of reading
        // past the end.
        const size_t j = std::min(i + 1, in_frames - 1);
        const float frac = static_cast<float>(at % t) * inv;
        for (size_t c = 0; c < ch; ++c) {
            const float a = samples[i * ch + c], b = samples[j * ch + c];
            const float v = std::round(a + (b - a) * frac);
            out[k * ch + c] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
    }
    return out;
}

}  // namespace lk
