/*
 * Decodes UTF-8 and adds up advance widths kept in ems, so a width at any size needs only table
 * lookups and one multiplication. The table is filled once from a font already read, and the font
 * is not needed afterwards. Both code_points and width step through text with next_code_point, so
 * they treat broken bytes alike.
 */
#include "platform/ui/text_metrics.h"

#include "platform/ui/truetype.h"

namespace lk {

uint32_t next_code_point(std::string_view s, size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    // Counts the continuation bytes from the lead byte's top bits; -1 marks a byte that cannot
    // start a character.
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
    // ok is tested first because extra may be -1, which must not index kLeast. The bytes c0 80
    // decode to 0, below 0x80, and are refused.
    ok = ok && cp >= kLeast[extra] && !(cp >= 0xd800 && cp <= 0xdfff) && cp <= 0x10ffff;
    if (!ok) {
        // Only one byte is skipped, so e2 41 gives U+FFFD and then still reads the A.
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

std::unique_ptr<TextMetrics> TextMetrics::load(const std::string& path, std::string* error)
{
    const std::shared_ptr<const TrueTypeFont> font = TrueTypeFont::read(path, error);
    return font ? of(*font) : nullptr;
}

std::unique_ptr<TextMetrics> TextMetrics::of(const TrueTypeFont& font)
{
    auto m = std::unique_ptr<TextMetrics>(new TextMetrics);
    const float em = stbtt_ScaleForMappingEmToPixels(&font.info(), 1);
    m->advance_.resize(kTable);
    for (uint32_t cp = 0; cp < kTable; ++cp) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font.info(), font.glyph(cp), &advance, &bearing);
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
