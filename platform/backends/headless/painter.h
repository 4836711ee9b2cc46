#pragma once
// Software painter of the headless backend, for screenshots in tests and scripts. Implements:
// rectangles with anti-aliased rounded corners, the four fill methods, the named pictures
// (platform/ui/pictures.h), particles as anti-aliased circles, text in a TrueType font
// (centred, shrunk to fit a rectangle it is too wide for, kept inside it), straight-alpha
// blending in command order, and PNG files. Not implemented: picture files (an unknown picture
// name draws only the image's colour) and right-to-left or shaped scripts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_metrics.h"  // font_path
#include "platform/ui/truetype.h"

namespace lk {

class SoftPainter {
public:
    // Pictures larger on a side are refused (the largest window is 16384 pixels wide).
    static constexpr int kMaxPictureSide = 16384;

    // The font is read when the first text is painted.
    explicit SoftPainter(std::string font_path);
    // A font already read and checked.
    explicit SoftPainter(std::shared_ptr<const TrueTypeFont> font);
    ~SoftPainter();
    SoftPainter(const SoftPainter&) = delete;
    SoftPainter& operator=(const SoftPainter&) = delete;

    // Paints the list over opaque black into `rgba`: width x height pixels of 4 bytes, rows from
    // the top. Everything that can be painted is; false, with the reason, when some text could
    // not be (the font is missing or unreadable).
    bool paint(const DrawList& list, std::vector<uint8_t>& rgba, std::string* error = nullptr);
    bool write_png(const DrawList& list, const std::string& path, std::string* error = nullptr);

    // How a text command is painted: its glyph size after any shrinking to fit, the width of
    // its line and the height of its capitals, in pixels. False when the font cannot be read.
    struct TextBox {
        float px = 0, width = 0, cap = 0;
    };
    bool text_box(const DrawCmd& c, TextBox& out, std::string* error = nullptr);

private:
    struct Font;
    const Font* font(std::string* error);
    void use(std::shared_ptr<const TrueTypeFont> font);

    std::string font_path_;
    std::unique_ptr<Font> font_;
    std::string font_error_;
};

}  // namespace lk
