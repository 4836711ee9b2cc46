#include "platform/ui/text_metrics.h"

#include <cerrno>
#include <cstring>

#include "platform/core/data_files.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace lk {

uint32_t next_code_point(std::string_view s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1fu) : extra == 2 ? (b & 0x0fu) : (b & 0x07u);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        ok = (n >> 6) == 2;
        cp = (cp << 6) | (n & 0x3fu);
    }
    // Overlong forms, surrogates and values past Unicode's last are not characters.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kLeast[extra] && !(cp >= 0xd800 && cp <= 0xdfff) && cp <= 0x10ffff;
    if (!ok) {
        ++i;
        return 0xfffd;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

std::vector<uint32_t> code_points(std::string_view s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();)
        out.push_back(next_code_point(s, i));
    return out;
}

int truetype_offset(const unsigned char* d, size_t n)
{
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(d[at]) << 8 | d[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (n < 12 || n > kMaxFontBytes)
        return -1;
    size_t offset = 0;
    if (std::memcmp(d, "ttcf", 4) == 0) {  // a collection: its first font
        if (n < 16)
            return -1;
        offset = u32(12);
    }
    if (offset > n || n - offset < 12)
        return -1;
    const size_t tables = u16(offset + 4);
    if ((n - offset - 12) / 16 < tables)
        return -1;
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = offset + 12 + 16 * i, at = u32(record + 8), length = u32(record + 12);
        if (at > n || length > n - at)
            return -1;
    }
    return static_cast<int>(offset);
}

std::unique_ptr<TextMetrics> TextMetrics::load(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    const FileBytes file = data_files().read(path, kMaxFontBytes);
    switch (file.fault) {
    case ReadFault::none: break;
    case ReadFault::missing: return fail("cannot read the font " + path + ": " + std::strerror(ENOENT));
    case ReadFault::folder:
    case ReadFault::not_regular: return fail("the font " + path + " is not a file");
    case ReadFault::too_large:
        return fail("the font " + path + " is larger than any font (" + std::to_string(file.size) + " bytes)");
    case ReadFault::unreadable:
    case ReadFault::changed: return fail("cannot read the font " + path);
    }
    const std::vector<uint8_t>& data = file.bytes;
    stbtt_fontinfo info{};
    // The font reader trusts its input: a file whose tables do not lie within it is refused first.
    const int offset = truetype_offset(data.data(), data.size());
    if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset))
        return fail("the font " + path + " is not a TrueType font");
    auto m = std::unique_ptr<TextMetrics>(new TextMetrics);
    const float em = stbtt_ScaleForMappingEmToPixels(&info, 1);
    m->advance_.resize(kTable);
    for (uint32_t cp = 0; cp < kTable; ++cp) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, stbtt_FindGlyphIndex(&info, static_cast<int>(cp)), &advance, &bearing);
        m->advance_[cp] = static_cast<float>(advance) * em;
    }
    m->fallback_ = m->advance_['M'];
    return m;
}

float TextMetrics::width(std::string_view text, float px) const
{
    // Decoded in place: this runs for every labelled row in every frame.
    float ems = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = next_code_point(text, i);
        ems += cp < kTable ? advance_[cp] : fallback_;
    }
    return ems * px;
}

}  // namespace lk
