#include "platform/ui/text_metrics.h"

#include <cerrno>
#include <cstring>
#include <cstdio>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace lk {

std::string font_path(const std::string& data_dir) { return data_dir + "/assets/fonts/Andika-Regular.ttf"; }

std::vector<uint32_t> code_points(std::string_view s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1fu) : extra == 2 ? (b & 0x0fu) : (b & 0x07u);
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (n >> 6) == 2;
            cp = (cp << 6) | (n & 0x3fu);
        }
        if (!ok) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::unique_ptr<TextMetrics> TextMetrics::load(const std::string& path, std::string* error)
{
    // stdio rather than a stream: several times faster here, and this runs before the first frame.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error)
            *error = "cannot read the font " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Read whole at its size: one buffer, let go as soon as the widths are out.
    const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::vector<unsigned char> data(size > 0 ? static_cast<size_t>(size) : 0);
    const bool failed =
        size < 0 || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(data.data(), 1, data.size(), f) != data.size();
    std::fclose(f);
    if (failed) {
        if (error)
            *error = "cannot read the font " + path;
        return nullptr;
    }
    stbtt_fontinfo info{};
    // The font reader trusts its input: anything too short for a font header is refused first.
    const int offset = data.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
        if (error)
            *error = "the font " + path + " is not a TrueType font";
        return nullptr;
    }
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
    float ems = 0;
    for (uint32_t cp : code_points(text))
        ems += cp < kTable ? advance_[cp] : fallback_;
    return ems * px;
}

}  // namespace lk
