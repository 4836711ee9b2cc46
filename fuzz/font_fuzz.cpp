// Fonts: the input is checked as the app checks its font file; one that passes is measured for
// every letter the app can show and painted, letter pairs and all, as the headless painter
// paints a frame's words. The seeds are the shipped font and pieces of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/headless/painter.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/truetype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto font = lk::TrueTypeFont::from_bytes({data, data + size}, "input.ttf");
    if (!font)
        return 0;
    const auto metrics = lk::TextMetrics::of(*font);
    // Every letter of the table the metrics keep, a line of them at a time, with its kerning.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::string line;
        for (uint32_t cp = 0x20; cp < 0x250; ++cp) {
            if (cp < 0x80) {
                line += static_cast<char>(cp);
            } else {
                line += static_cast<char>(0xc0 | (cp >> 6));
                line += static_cast<char>(0x80 | (cp & 0x3f));
            }
            if (line.size() >= 48) {
                out.push_back(line);
                line.clear();
            }
        }
        out.push_back(line + "\xe2\x80\x94\xf0\x9f\x8e\xb5");  // a dash and a note past the table
        return out;
    }();
    lk::DrawList list;
    list.width = 640;
    list.height = 24;
    for (const std::string& line : lines) {
        lk::DrawCmd c;
        c.kind = lk::DrawCmd::Kind::text;
        c.text = line;
        c.text_px = 20;
        c.rect = {0, 0, 640, 24};
        c.color = {1, 1, 1, 1};
        list.cmds.push_back(c);
        if (metrics->width(line, 20) < 0)
            __builtin_trap();
    }
    lk::SoftPainter painter(font);
    std::vector<uint8_t> rgba;
    if (!painter.paint(list, rgba))
        __builtin_trap();  // a font that passed the check paints
    return 0;
}
