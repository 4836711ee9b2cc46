#pragma once
// TrueType fonts, checked whole before the font reader (stb_truetype) sees them. That reader
// follows every offset and count in the file without a bound, so a damaged or hostile font
// would send it past its buffer: here each structure it reads (the table directory, head,
// maxp, hhea and hmtx, the character map it picks, loca and every glyph outline, kern, and
// GPOS's pair adjustments) is checked to lie within its table first, and a font that fails is
// refused with the reason.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <stb/stb_truetype.h>

namespace lk {

constexpr size_t kMaxFontBytes = size_t{64} << 20;  // far beyond any font we ship

// Where a TrueType file's first font starts, or -1 unless every table it lists lies within
// the file.
int truetype_offset(const unsigned char* data, size_t size);

// Why the font reader may not read `bytes`, or "" when it may.
std::string truetype_fault(std::span<const uint8_t> bytes);

class TrueTypeFont {
public:
    // The font in `bytes`, or nullptr with the reason ("the font NAME is not a TrueType
    // font", "the font NAME is damaged: WHY").
    static std::shared_ptr<const TrueTypeFont> from_bytes(std::vector<uint8_t> bytes, const std::string& name,
                                                          std::string* error = nullptr);
    // The same for a file read through data_files(); a missing file, a folder or anything but
    // a regular file is refused by name.
    static std::shared_ptr<const TrueTypeFont> read(const std::string& path, std::string* error = nullptr);

    const stbtt_fontinfo& info() const { return info_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The glyph of a code point: 0 (the missing glyph) for one the font lacks, and never an
    // index past the font's glyphs, which the metrics would read past their table for.
    int glyph(uint32_t code_point) const;

private:
    TrueTypeFont() = default;
    std::vector<uint8_t> bytes_;
    stbtt_fontinfo info_{};
};

}  // namespace lk
