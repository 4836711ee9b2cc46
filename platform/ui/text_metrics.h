#pragma once
// The widths of words in the app's font, known before any painter draws them: every painter
// draws with the same font, so the engine can give a row of labels one size that fits them all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

class TrueTypeFont;

// UTF-8 to code points; a byte that starts no valid sequence (an overlong form, a surrogate
// or a value past U+10FFFF included) reads as U+FFFD.
std::vector<uint32_t> code_points(std::string_view text);
// The code point that starts at byte i (i < text.size()), moving i past it.
uint32_t next_code_point(std::string_view text, size_t& i);

class TextMetrics {
public:
    // Reads the font's advance widths and lets the file go; nullptr, with the reason, when the
    // font cannot be read.
    static std::unique_ptr<TextMetrics> load(const std::string& path, std::string* error = nullptr);
    static std::unique_ptr<TextMetrics> of(const TrueTypeFont& font);

    // The width of one line of text at a glyph size of `px` (the font's em), in pixels.
    float width(std::string_view text, float px) const;

private:
    static constexpr uint32_t kTable = 0x250;  // Latin, with its accented letters
    std::vector<float> advance_;               // in ems, by code point
    float fallback_ = 0.6f;                    // for anything past the table
};

}  // namespace lk
