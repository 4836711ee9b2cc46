#pragma once
// What the clip readers share (clip.cpp, wav.cpp, ogg_pages.cpp, vorbis_check.cpp): reading
// little-endian fields, the refusals both formats give in the same words, and Ogg's pages.
// Not for use outside platform/audio.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/clip.h"

namespace lk::clip_format {

inline uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint64_t le64(const unsigned char* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

// The refusals both formats share.
static_assert(ClipLimits::max_channels == 2);
inline std::string bad_channels(uint64_t channels) { return std::to_string(channels) + " channels (1 or 2 supported)"; }
inline std::string bad_rate(uint64_t rate)
{
    return "sample rate " + std::to_string(rate) + " Hz (" + std::to_string(ClipLimits::min_rate) + " to " +
           std::to_string(ClipLimits::max_rate) + " supported)";
}
inline bool rate_ok(uint64_t rate)
{
    return rate >= static_cast<uint64_t>(ClipLimits::min_rate) && rate <= static_cast<uint64_t>(ClipLimits::max_rate);
}
inline bool too_long(uint64_t frames, int rate) { return static_cast<double>(frames) > ClipLimits::max_seconds * rate; }
inline std::string lasts(uint64_t frames, int rate)
{
    return "lasts " + std::to_string(frames / static_cast<uint64_t>(rate)) + " s, longer than the " +
           std::to_string(static_cast<int>(ClipLimits::max_seconds)) + " s a clip may";
}

// Ogg's CRC-32 (polynomial 0x04c11db7, not reflected, no initial or final xor), four bytes a
// step: the app checks every page of ~120 clips at start.
struct OggCrc {
    uint32_t table[4][256];
    OggCrc()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r << 1) ^ ((r & 0x80000000u) ? 0x04c11db7u : 0u);
            table[0][i] = r;
        }
        for (int k = 1; k < 4; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                table[k][i] = (table[k - 1][i] << 8) ^ table[0][table[k - 1][i] >> 24];
    }
    uint32_t update(uint32_t crc, const uint8_t* p, size_t n) const
    {
        for (; n >= 4; n -= 4, p += 4) {
            crc ^= (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
            crc = table[3][crc >> 24] ^ table[2][(crc >> 16) & 0xff] ^ table[1][(crc >> 8) & 0xff] ^ table[0][crc & 0xff];
        }
        for (; n > 0; --n, ++p)
            crc = (crc << 8) ^ table[0][(crc >> 24) ^ *p];
        return crc;
    }
    // The checksum of a whole page, computed with its own checksum field read as zero.
    uint32_t page(const uint8_t* page, size_t n) const
    {
        static constexpr uint8_t zeros[4] = {0, 0, 0, 0};
        uint32_t crc = update(0, page, 22);
        crc = update(crc, zeros, 4);
        return update(crc, page + 26, n - 26);
    }
};

// The one table of Ogg's CRC, made on first use.
const OggCrc& ogg_crc();

// The length of one well-framed page at the front of p, or 0 when it is not one.
size_t ogg_page_length(std::span<const uint8_t> p);

}  // namespace lk::clip_format
