// Damaged fonts: each one a single planted fault in the shipped font, of the kind that would
// send the font reader past its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/runtime.h"
#include "platform/backends/headless/painter.h"
#include "platform/core/data_files.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/truetype.h"
#include "support/fixture.h"

namespace lk {
namespace {

std::vector<uint8_t> shipped_font()
{
    std::ifstream in(font_path(LK_SOURCE_DIR), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped font, with a way to find its tables and change their numbers.
struct Font {
    std::vector<uint8_t> b = shipped_font();
    uint32_t u16(size_t at) const { return static_cast<uint32_t>(b[at]) << 8 | b[at + 1]; }
    uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
    void put16(size_t at, uint32_t v)
    {
        b[at] = static_cast<uint8_t>(v >> 8);
        b[at + 1] = static_cast<uint8_t>(v);
    }
    size_t record(const char* tag) const
    {
        for (size_t i = 0, n = u16(4); i < n; ++i)
            if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0)
                return 12 + 16 * i;
        ADD_FAILURE() << "no " << tag;
        return 0;
    }
    size_t table(const char* tag) const { return u32(record(tag) + 8); }
    size_t cmap_subtable() const { return table("cmap") + u32(table("cmap") + 4 + 8 + 4); }  // the (3, 1) one
    // Where glyph g's outline starts (the font's loca is of the short kind).
    size_t glyph(size_t g) const { return table("glyf") + 2 * u16(table("loca") + 2 * g); }
    size_t first_glyph(bool composite) const
    {
        for (size_t g = 1; g < u16(table("maxp") + 4); ++g)
            if (u16(table("loca") + 2 * g) != u16(table("loca") + 2 * g + 2) &&
                ((u16(glyph(g)) & 0x8000) != 0) == composite)
                return g;
        return 0;
    }
};

TEST(TrueType, EachPlantedFaultIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        std::function<void(Font&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"a table missing", [](Font& f) { f.b[f.record("maxp")] = 'x'; }, "it has no maxp table"},
        {"an em of no units", [](Font& f) { f.put16(f.table("head") + 18, 0); }, "its em is 0 units"},
        {"more widths than glyphs", [](Font& f) { f.put16(f.table("hhea") + 34, f.u16(f.table("maxp") + 4) + 1); },
         "glyph widths for"},
        {"the character map's subtable outside its table",
         [](Font& f) { f.put16(f.table("cmap") + 4 + 8 + 4, 0x7fff); }, "its character map points outside its table"},
        {"more encodings than the map holds", [](Font& f) { f.put16(f.table("cmap") + 2, 0x4000); },
         "lists more encodings than it holds"},
        {"a search range past the segments", [](Font& f) { f.put16(f.cmap_subtable() + 8, 0x4000); },
         "search figures do not match"},
        {"a segment's glyph list outside the map",
         [](Font& f) {
             // The first segment's range offset, made to point far past the subtable.
             const size_t sub = f.cmap_subtable(), segments = f.u16(sub + 6) / 2;
             f.put16(sub + 16 + 6 * segments, 0xfffe);
         },
         "its character map points outside its table"},
        {"a character map of an unread format", [](Font& f) { f.put16(f.cmap_subtable(), 2); }, "of format 2"},
        {"a glyph past the glyph table",
         [](Font& f) { f.put16(f.table("loca") + 2 * 3, 0xffff); }, "lies outside the glyph table"},
        {"a glyph whose points run past it",
         [](Font& f) {
             const size_t g = f.glyph(f.first_glyph(false));
             f.put16(g + 10 + 2 * f.u16(g), 0x7fff);  // its instructions' length
         },
         "is cut short"},
        {"contours out of order",
         [](Font& f) {
             size_t g = 0;  // a simple glyph of two contours or more
             for (size_t i = 1; !g; ++i)
                 if (const size_t at = f.glyph(i); f.u16(at) >= 2 && f.u16(at) < 0x8000)
                     g = at;
             f.put16(g + 10, f.u16(g + 12) + 1);
         },
         "has contours out of order"},
        {"a composite glyph made of itself",
         [](Font& f) {
             const size_t g = f.first_glyph(true);
             f.put16(f.glyph(g) + 12, static_cast<uint32_t>(g));
         },
         "is made of itself"},
        {"a composite part placed by its points",
         [](Font& f) {
             const size_t at = f.glyph(f.first_glyph(true)) + 10;
             f.put16(at, f.u16(at) & ~2u);
         },
         "places a part by its points"},
        {"a part moved past 16-bit coordinates",
         [](Font& f) {
             // The first part of a composite glyph placed by 16-bit offsets, moved far right.
             for (size_t g = f.first_glyph(true); g < f.u16(f.table("maxp") + 4); ++g) {
                 if (!(f.u16(f.glyph(g)) & 0x8000) || f.glyph(g) == f.glyph(g + 1))
                     continue;
                 for (size_t at = f.glyph(g) + 10, more = 1; more;) {
                     const uint32_t flags = f.u16(at);
                     if (flags & 1) {
                         f.put16(at + 4, 0x7f00);
                         return;
                     }
                     at += 4 + 2 + ((flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0);
                     more = flags & 32;
                 }
             }
             FAIL() << "no part placed by 16-bit offsets";
         },
         "places its parts beyond the font's coordinates"},
        {"a GPOS lookup list outside the table", [](Font& f) { f.put16(f.table("GPOS") + 8, 0x7000); },
         "its GPOS table points outside itself"},
    };
    ASSERT_EQ(truetype_fault(Font{}.b), "") << "the shipped font";
    for (const Case& c : cases) {
        Font f;
        c.damage(f);
        const std::string why = truetype_fault(f.b);
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        std::string error;
        EXPECT_EQ(TrueTypeFont::from_bytes(f.b, "damaged.ttf", &error), nullptr) << c.what;
        EXPECT_EQ(error.rfind("the font damaged.ttf is damaged: ", 0), 0u) << error;
    }
}

TEST(TrueType, GlyphsAreNeverPastTheFontsOwn)
{
    // A character map that sends a letter past the last glyph: the metrics read none for it.
    Font f;
    const size_t sub = f.cmap_subtable(), segments = f.u16(sub + 6) / 2;
    for (size_t i = 0; i < segments; ++i)
        f.put16(sub + 16 + 4 * segments + 2 * i, 0x7000);  // every segment's delta
    for (size_t i = 0; i < segments; ++i)
        f.put16(sub + 16 + 6 * segments + 2 * i, 0);  // and no glyph lists
    std::string error;
    const auto font = TrueTypeFont::from_bytes(f.b, "shifted.ttf", &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->glyph('A'), 0);
    EXPECT_NE(TrueTypeFont::from_bytes(Font{}.b, "shipped")->glyph('A'), 0);
}

// A data folder whose font file is damaged; everything else is the disk's.
class DamagedFont final : public DataFiles {
public:
    FileBytes read(const std::string& path, size_t limit) const override
    {
        FileBytes file = disk_.read(path, limit);
        if (path == font_path(LK_SOURCE_DIR) && file.fault == ReadFault::none)
            file.bytes.resize(file.bytes.size() / 2);
        return file;
    }

private:
    DiskFiles disk_;
};

TEST(TrueType, WithADamagedFontTheAppSaysSoOnceAndWritesWithItsOwnCopy)
{
    DamagedFont files;
    set_data_files(&files);
    AppParts parts(LK_SOURCE_DIR, ClipLoading::exact);
    set_data_files(nullptr);
    ASSERT_NE(parts.font, nullptr);
    ASSERT_NE(parts.metrics, nullptr);
    test::RecordingHost host;
    parts.make_app(host, false);
    parts.start("Record_Mode");
    const std::string expected = "the font " + font_path(LK_SOURCE_DIR) +
                                 " is not a TrueType font; the words are drawn in the program's own copy of it";
    EXPECT_EQ(host.diagnostics, std::vector<std::string>{expected});
    // Every word of the frame is painted.
    DrawList list;
    parts.draw_frame(1280, 720, list);
    size_t words = 0;
    for (const DrawCmd& c : list.cmds)
        words += c.kind == DrawCmd::Kind::text && !c.text.empty();
    ASSERT_GT(words, 0u);
    SoftPainter painter(parts.font);
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_TRUE(painter.paint(list, rgba, &error)) << error;
}

}  // namespace
}  // namespace lk
