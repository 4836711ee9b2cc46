// Ogg's pages: their framing and their checksums.
#include <cstring>

#include "platform/audio/clip_format.h"

namespace lk {

namespace clip_format {

const OggCrc& ogg_crc()
{
    static const OggCrc crc;
    return crc;
}

size_t ogg_page_length(std::span<const uint8_t> p)
{
    // The size test comes first so that byte 26, the segment count, can be read; the last test
    // covers the table of segment sizes after the 27-byte header.
    if (p.size() < 27 || std::memcmp(p.data(), "OggS", 4) != 0 || p.size() < 27u + p[26])
        return 0;
    size_t n = 27u + p[26];
    // Two segments of 255 and 10 bytes give 27 + 2 + 265 = 294.
    for (size_t i = 0; i < p[26]; ++i)
        n += p[27 + i];
    return n <= p.size() ? n : 0;
}

}  // namespace clip_format

using clip_format::ogg_crc;
using clip_format::ogg_page_length;

size_t ogg_refresh_crcs(std::span<uint8_t> bytes)
{
    size_t pages = 0;
    for (size_t pos = 0; pos < bytes.size(); ++pages) {
        const size_t n = ogg_page_length(bytes.subspan(pos));
        // With a zero length pos would never advance, so the walk ends and later bytes stay
        // untouched.
        if (n == 0)
            break;
        uint8_t* h = bytes.data() + pos;
        const uint32_t crc = ogg_crc().page(h, n);
        for (int i = 0; i < 4; ++i)
            h[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        pos += n;
    }
    return pages;
}

}  // namespace lk
