// Laying out a child's controls: where a picture sits in its button, words that fade with a
// button that cannot be pressed, a row of words sharing one size, the font's widths the rows
// are fitted with, and the report of what a finger and an eye meet on a screen.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/backends/headless/layout_report.h"
#include "platform/backends/headless/painter.h"
#include "platform/ui/outline.h"
#include "platform/ui/pictures.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/truetype.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

using Rgba = std::array<int, 4>;

class LayoutTest : public AppFixture {
protected:
    DrawList draw(int w, int h)
    {
        DrawList list;
        build_draw_list(*app->scene(), w, h, list);
        return list;
    }
    // The one command of that kind the object drew.
    static const DrawCmd& cmd(const DrawList& list, const SceneObject& o, DrawCmd::Kind kind)
    {
        const DrawCmd* found = nullptr;
        for (const DrawCmd& c : list.cmds)
            if (c.source == &o && c.kind == kind) {
                EXPECT_EQ(found, nullptr) << o.path() << " drew twice";
                found = &c;
            }
        if (!found)
            throw std::runtime_error(o.path() + " drew no such command");
        return *found;
    }
    const DrawCmd& rect_of(const DrawList& list, const std::string& path) { return cmd(list, obj(path), DrawCmd::Kind::rect); }
    const DrawCmd& text_of(const DrawList& list, const std::string& path) { return cmd(list, obj(path), DrawCmd::Kind::text); }
};

std::string image_object(const std::string& name, std::array<float, 4> rect, const std::string& at,
                         const std::string& sprite = "stop")
{
    std::ostringstream s;
    s << R"({"name": ")" << name << R"(", "rect": [)" << rect[0] << ", " << rect[1] << ", " << rect[2] << ", " << rect[3]
      << R"(], "components": [{"kind": "Image", "color": [1, 0, 0, 1], "picture_at": ")" << at << "\""
      << (sprite.empty() ? "" : R"(, "sprite": ")" + sprite + "\"") << R"(}, {"kind": "Button"}]})";
    return s.str();
}

// On a 600 x 400 screen: a wide, a square and a tall button, each with its picture in each place.
TEST_F(LayoutTest, APicturesPlaceIsASquareCentredAtTheTopOrAtTheLeftOfItsButton)
{
    const std::array<float, 4> shapes[] = {{0, 0, 0.5f, 0.25f}, {0, 0.25f, 0.25f, 0.375f}, {0.5f, 0, 0.125f, 0.5f}};
    const char* places[] = {"centre", "top", "left"};
    std::string objects;
    for (size_t s = 0; s < 3; ++s)
        for (const char* at : places)
            objects += (objects.empty() ? "" : ",") + image_object(std::string(at) + std::to_string(s), shapes[s], at);
    objects += "," + image_object("Plain", {0.5f, 0.5f, 0.5f, 0.5f}, "top", "");
    scene(R"({"scene": "S", "objects": [)" + objects + "]}");
    start();
    const DrawList list = draw(600, 400);
    for (size_t s = 0; s < 3; ++s) {
        const std::string n = std::to_string(s);
        SCOPED_TRACE("shape " + n);
        const PixelRect r = rect_of(list, "centre" + n).rect;
        const PixelRect centre = rect_of(list, "centre" + n).picture_rect;
        const PixelRect top = rect_of(list, "top" + n).picture_rect;
        const PixelRect left = rect_of(list, "left" + n).picture_rect;
        EXPECT_EQ(centre.x, picture_area(r).x);
        EXPECT_EQ(centre.y, picture_area(r).y);
        EXPECT_EQ(centre.w, picture_area(r).w);
        EXPECT_EQ(centre.h, picture_area(r).h);
        // Top: across the middle, near the top edge, with room under it for a word.
        EXPECT_FLOAT_EQ(top.w, top.h);
        EXPECT_GT(top.w, 0.3f * std::min(r.w, r.h));
        EXPECT_NEAR(top.x + top.w / 2, r.x + r.w / 2, 0.01f);
        EXPECT_GE(top.x, r.x);
        EXPECT_LE(top.x + top.w, r.x + r.w);
        EXPECT_GT(top.y, r.y);
        EXPECT_LT(top.y, centre.y);
        EXPECT_GE(r.y + r.h - (top.y + top.h), 0.3f * r.h);
        // Left: across the middle, near the left edge, more room to its right than to its left.
        EXPECT_FLOAT_EQ(left.w, left.h);
        EXPECT_GT(left.w, 0.3f * std::min(r.w, r.h));
        EXPECT_NEAR(left.y + left.h / 2, r.y + r.h / 2, 0.01f);
        EXPECT_GT(left.x, r.x);
        EXPECT_LE(left.x, centre.x);
        EXPECT_GE(left.y, r.y);
        EXPECT_LE(left.y + left.h, r.y + r.h);
        if (r.w >= r.h) {  // a word can stand beside it only where the button is wide
            EXPECT_LE(left.x + left.w, r.x + r.w);
            EXPECT_GT(r.x + r.w - (left.x + left.w), left.x - r.x);
        }
    }
    // The wide button's picture at the left leaves most of the width to its word.
    const PixelRect wide = rect_of(list, "left0").rect, at_left = rect_of(list, "left0").picture_rect;
    EXPECT_GE(wide.x + wide.w - (at_left.x + at_left.w), 0.5f * wide.w);
    // No picture: no place for one.
    EXPECT_EQ(rect_of(list, "Plain").picture_rect.w, 0);
}

// A red 300 x 100 button with the stop picture (a white square over the middle 60% of its place):
// each pixel is white only where the picture is placed to cover it.
TEST_F(LayoutTest, EveryPainterDrawsThePictureInItsPlace)
{
    add_test_pictures();
    scene(R"({"scene": "S", "objects": [)" + image_object("Go", {0, 0, 1, 1}, "centre") + "]}");
    start();
    struct Case {
        PictureAt at;
        std::array<int, 2> white;  // inside the picture here, and outside it in the other two places
    };
    const Case cases[] = {{PictureAt::centre, {150, 62}}, {PictureAt::top, {150, 25}}, {PictureAt::left, {55, 50}}};
    SoftPainter painter(font_path(LK_SOURCE_DIR));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.at));
        get<Image>("Go").picture_at = c.at;
        const DrawList list = draw(300, 100);
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(painter.paint(list, rgba));
        auto at = [&](std::array<int, 2> p) {
            const size_t i = (static_cast<size_t>(p[1]) * 300 + static_cast<size_t>(p[0])) * 4;
            return Rgba{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        };
        for (const Case& other : cases)
            EXPECT_EQ(at(other.white), (other.at == c.at ? Rgba{255, 255, 255, 255} : Rgba{255, 0, 0, 255}))
                << other.white[0] << "," << other.white[1];

        // The painters that fill outlines put the same square in the same place.
        const DrawCmd& d = rect_of(list, "Go");
        std::vector<Outline> outlines;
        picture_outlines(d, outlines);
        ASSERT_FALSE(outlines.empty());
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Outline& o : outlines)
            for (const Point& p : o.ring) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
        const PixelRect& a = d.picture_rect;
        EXPECT_NEAR(x0, a.x + 0.2f * a.w, 0.5f);
        EXPECT_NEAR(x1, a.x + 0.8f * a.w, 0.5f);
        EXPECT_NEAR(y0, a.y + 0.2f * a.h, 0.5f);
        EXPECT_NEAR(y1, a.y + 0.8f * a.h, 0.5f);
    }
}

TEST_F(LayoutTest, WordsFadeWithTheButtonAboveThemThatCannotBePressed)
{
    auto button = [](const std::string& name, const std::string& fields) {
        return R"({"name": ")" + name + R"(", "components": [{"kind": "Image"}, {"kind": "Button", "disabled_tint": [0.5, 0.25, 1, 0.5])" +
               fields + R"(}, {"kind": "Text", "text": "own", "color": [0.8, 0.8, 0.8, 1]}],
                 "children": [{"name": "Label", "components": [{"kind": "Text", "text": "w", "color": [0.8, 0.8, 0.8, 1]}]},
                              {"name": "Inner", "children": [{"name": "Word", "components": [{"kind": "Text", "text": "w", "color": [0.8, 0.8, 0.8, 1]}]}]}]})";
    };
    scene(R"({"scene": "S", "objects": [)" + button("On", "") + "," + button("Locked", R"(, "pressable": false)") + "," +
          button("Off", R"(, "enabled": false)") + R"(,
        {"name": "Free", "components": [{"kind": "Text", "text": "w", "color": [0.8, 0.8, 0.8, 1]}]}]})");
    start();
    const DrawList list = draw(200, 100);
    const Color plain{0.8f, 0.8f, 0.8f, 1}, faded{0.4f, 0.2f, 0.8f, 0.5f};
    struct Case {
        const char* path;
        Color expected;
    };
    const Case cases[] = {
        {"On", plain},        {"On/Label", plain},        {"On/Inner/Word", plain},
        {"Locked", faded},    {"Locked/Label", faded},    {"Locked/Inner/Word", faded},
        {"Off", faded},       {"Off/Label", faded},       {"Off/Inner/Word", faded},
        {"Free", plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Color got = text_of(list, c.path).color;
        EXPECT_FLOAT_EQ(got.r, c.expected.r);
        EXPECT_FLOAT_EQ(got.g, c.expected.g);
        EXPECT_FLOAT_EQ(got.b, c.expected.b);
        EXPECT_FLOAT_EQ(got.a, c.expected.a);
    }
    // The fade is drawn, never written into the words: pressable again, they are as they were.
    get<Button>("Locked").pressable = true;
    EXPECT_FLOAT_EQ(text_of(draw(200, 100), "Locked/Label").color.a, 1);
    EXPECT_FLOAT_EQ(get<Text>("Locked/Label").color.r, 0.8f);
}

// On a 400 x 200 screen, labels 100 pixels wide: a long word and a short one in a row, a row of
// a tall and a short label, a row of one, a word in no row, and a hidden long word in a row.
class RowTest : public LayoutTest {
protected:
    void SetUp() override
    {
        auto label = [](const std::string& name, float x, float h, const std::string& text, const std::string& row,
                        bool active = true) {
            std::ostringstream s;
            s << R"({"name": ")" << name << R"(", "active": )" << (active ? "true" : "false") << R"(, "rect": [)" << x
              << ", 0, 0.25, " << h << R"(], "components": [{"kind": "Text", "text": ")" << text << R"(", "size": 0.5)"
              << (row.empty() ? "" : R"(, "row": ")" + row + "\"") << "}]}";
            return s.str();
        };
        scene(R"({"scene": "S", "objects": [{"name": "Bar", "children": [)" +
              label("Long", 0, 0.2f, "Glockenspiel", "bar") + "," + label("Short", 0.25f, 0.2f, "Go", "bar") + "," +
              label("Hidden", 0.5f, 0.2f, "Wwwwwwwwwwwwwwwwwwwwwwww", "bar", false) + "]}, " +
              label("Tall", 0, 0.3f, "Hi", "keys") + "," + label("Low", 0.25f, 0.1f, "Yo", "keys") + "," +
              label("Alone", 0.5f, 0.2f, "Hi", "lone") + "," +
              label("Loose", 0.75f, 0.2f, "Glockenspiel", "") + "]}");
        start();
        std::string error;
        metrics = TextMetrics::load(font_path(LK_SOURCE_DIR), &error);
        ASSERT_NE(metrics, nullptr) << error;
    }
    float px(const DrawList& list, const std::string& path) { return text_of(list, path).text_px; }
    std::unique_ptr<TextMetrics> metrics;
};

TEST_F(RowTest, WithTheFontsWidthsARowTakesTheSizeAtWhichEachOfItsWordsFits)
{
    app->provide<TextMetrics>(metrics.get());
    const DrawList list = draw(400, 200);
    // 20 pixels (half of 40) is too wide for "Glockenspiel" in 100 pixels: the row shrinks
    // to the size at which it just fits, and "Go" takes that size too.
    const float bar = px(list, "Bar/Long");
    ASSERT_GT(metrics->width("Glockenspiel", 20), 100);
    EXPECT_LT(bar, 20);
    EXPECT_LE(metrics->width("Glockenspiel", bar), 100);
    EXPECT_GT(metrics->width("Glockenspiel", bar), 95);  // not smaller than it needs
    EXPECT_EQ(px(list, "Bar/Short"), bar);
    // Both fit: the row takes the smaller of their own sizes.
    EXPECT_FLOAT_EQ(px(list, "Tall"), 10);
    EXPECT_FLOAT_EQ(px(list, "Low"), 10);
    EXPECT_FLOAT_EQ(px(list, "Alone"), 20);
    // Out of any row, a word keeps its size (the painter shrinks it on its own).
    EXPECT_FLOAT_EQ(px(list, "Loose"), 20);
}

TEST_F(RowTest, WithoutTheFontsWidthsEachWordKeepsItsOwnSize)
{
    const DrawList list = draw(400, 200);
    for (auto [path, size] : {std::pair{"Bar/Long", 20.0f}, {"Bar/Short", 20}, {"Tall", 30}, {"Low", 10}, {"Loose", 20}}) {
        EXPECT_FLOAT_EQ(px(list, path), size) << path;
    }
}

TEST(TextMetrics, LoadRefusesAMissingFileAndAFileThatIsNoFont)
{
    const std::string dir = ::testing::TempDir() + "/lk_metrics_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/empty.ttf").flush();
    std::ofstream(dir + "/short.ttf") << "OTTO";
    std::ofstream(dir + "/words.ttf") << "this is no font at all, only a few words in a file";
    std::filesystem::create_directories(dir + "/folder.ttf");
    // The real font cut short: its tables say they reach past its end, where the font reader
    // would follow them.
    std::ifstream font(font_path(LK_SOURCE_DIR), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 5000u);
    std::ofstream(dir + "/cut.ttf", std::ios::binary) << bytes.substr(0, 5000);
    ASSERT_EQ(::mkfifo((dir + "/fifo.ttf").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir + "/device.ttf");
    std::filesystem::resize_file(dir + "/empty.ttf", 0);
    std::ofstream(dir + "/huge.ttf").flush();
    std::filesystem::resize_file(dir + "/huge.ttf", kMaxFontBytes + 1);  // sparse: costs no disk
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {dir + "/none.ttf", "cannot read the font " + dir + "/none.ttf: No such file or directory"},
        {dir + "/empty.ttf", "the font " + dir + "/empty.ttf is not a TrueType font"},
        {dir + "/short.ttf", "the font " + dir + "/short.ttf is not a TrueType font"},
        {dir + "/words.ttf", "the font " + dir + "/words.ttf is not a TrueType font"},
        {dir + "/folder.ttf", "the font " + dir + "/folder.ttf is not a file"},
        {dir + "/cut.ttf", "the font " + dir + "/cut.ttf is not a TrueType font"},
        {dir + "/fifo.ttf", "the font " + dir + "/fifo.ttf is not a file"},
        {dir + "/device.ttf", "the font " + dir + "/device.ttf is not a file"},
        {dir + "/huge.ttf", "the font " + dir + "/huge.ttf is larger than any font (67108865 bytes)"},
        {std::string(LK_SOURCE_DIR) + "/docs/song_idle_800.png",
         std::string("the font ") + LK_SOURCE_DIR + "/docs/song_idle_800.png is not a TrueType font"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(TextMetrics::load(c.path, &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TextMetrics::load(c.path), nullptr);  // no place for the reason: still refused
    }
    std::filesystem::remove_all(dir);
}

TEST(TextMetrics, WidthsGrowWithTheTextScaleWithTheSizeAndMatchThePainter)
{
    std::string error;
    const auto m = TextMetrics::load(font_path(LK_SOURCE_DIR), &error);
    ASSERT_NE(m, nullptr) << error;
    EXPECT_EQ(m->width("", 40), 0);
    EXPECT_GT(m->width("i", 20), 0);
    EXPECT_LT(m->width("i", 20), m->width("W", 20));
    EXPECT_LT(m->width("Pia", 20), m->width("Piano", 20));
    EXPECT_FLOAT_EQ(m->width("Piano", 40), 2 * m->width("Piano", 20));
    EXPECT_GT(m->width("日本", 20), m->width("日", 20));  // past the table: measured, not nothing
    // The painter draws the same font: what it paints is as wide as the widths say, so a row
    // fitted by them fits when painted.
    SoftPainter painter(font_path(LK_SOURCE_DIR));
    for (const char* word : {"Piano", "Glockenspiel", "Cat Piano", "Şarkı ğüö", "Do Re Mi"}) {
        DrawCmd c;
        c.kind = DrawCmd::Kind::text;
        c.rect = {0, 0, 2000, 100};
        c.text = word;
        c.text_px = 40;
        SoftPainter::TextBox box;
        ASSERT_TRUE(painter.text_box(c, box, &error)) << error;
        EXPECT_NEAR(m->width(word, 40), box.width, 0.02f * box.width) << word;
    }
}

TEST(TextMetrics, CodePointsDecodeUtf8AndReadEachBadByteAsAReplacement)
{
    constexpr uint32_t X = 0xfffd;
    struct Case {
        std::string text;
        std::vector<uint32_t> points;
    };
    const Case cases[] = {
        {"", {}},
        {"Go", {'G', 'o'}},
        {"\xc3\xa9", {0xe9}},                      // é
        {"\xe2\x82\xac!", {0x20ac, '!'}},          // €
        {"\xf0\x9f\x98\x80", {0x1f600}},           // an emoji, four bytes
        {"\x80" "a", {X, 'a'}},                    // a lone continuation byte
        {"a\xc3", {'a', X}},                       // cut short by the end
        {"\xe2\x82" "a", {X, X, 'a'}},             // cut short by a plain letter
        {"\xf0\x9f\x98", {X, X, X}},               // four bytes cut to three
        {"\xff\xfe" "b", {X, X, 'b'}},             // bytes that start nothing
        {"\xc3\xa9\xc3", {0xe9, X}},
        {"\xc0\x80", {X, X}},                       // an overlong NUL
        {"\xe0\x80\xaf", {X, X, X}},                // an overlong slash
        {"\xed\xa0\x80", {X, X, X}},                // a surrogate, which UTF-8 never holds
        {"\xf4\x90\x80\x80", {X, X, X, X}},          // past U+10FFFF
        {"\xf4\x8f\xbf\xbf", {0x10ffff}},           // the last code point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(code_points(c.text), c.points);
    }
    // A view that ends inside a sequence stops at its own end, whatever bytes follow it.
    const std::string whole = "a\xc3\xa9";
    EXPECT_EQ(code_points(std::string_view(whole).substr(0, 2)), (std::vector<uint32_t>{'a', X}));
    const std::string euro = "\xe2\x82\xac";
    EXPECT_EQ(code_points(std::string_view(euro).substr(0, 2)), (std::vector<uint32_t>{X, X}));
}

TEST(LayoutReport, ContrastRatioRunsFromOneToTwentyOneEitherWayRound)
{
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1}, grey{0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1},
        orange{1, 0.55f, 0.1f, 1}, navy{0.1f, 0.15f, 0.4f, 1};
    EXPECT_NEAR(contrast_ratio(white, black), 21, 1e-3);
    EXPECT_NEAR(contrast_ratio(black, white), 21, 1e-3);
    EXPECT_NEAR(contrast_ratio(white, grey), 4.48, 0.01);  // the well-known grey just short of 4.5:1
    // Each channel weighs as the eye sees it: pure red, green and blue against white.
    EXPECT_NEAR(contrast_ratio(Color{1, 0, 0, 1}, white), 4.00, 0.01);
    EXPECT_NEAR(contrast_ratio(Color{0, 1, 0, 1}, white), 1.37, 0.01);
    EXPECT_NEAR(contrast_ratio(Color{0, 0, 1, 1}, white), 8.59, 0.01);
    for (const Color& c : {white, black, grey, orange, navy})
        EXPECT_FLOAT_EQ(contrast_ratio(c, c), 1);
    EXPECT_FLOAT_EQ(contrast_ratio(orange, navy), contrast_ratio(navy, orange));
    EXPECT_GT(contrast_ratio(orange, navy), 1);
}

// A 400 x 200 screen: three black buttons with white words, two that cannot be pressed, and a
// panel that covers the whole screen when it is up.
class LayoutReportTest : public LayoutTest {
protected:
    void SetUp() override
    {
        auto button = [](const std::string& name, float x, float y, const std::string& fields) {
            return R"({"name": ")" + name + R"(", "rect": [)" + std::to_string(x) + ", " + std::to_string(y) +
                   R"(, 0.5, 0.5], "components": [{"kind": "Image", "color": [0, 0, 0, 1]}, {"kind": "Button")" + fields +
                   R"(}], "children": [{"name": "Label", "components": [{"kind": "Text", "text": ")" + name +
                   R"(", "color": [1, 1, 1, 1]}]}]})";
        };
        scene(R"({"scene": "S", "objects": [)" + button("Go", 0, 0, "") + "," +
              button("Off", 0.5f, 0, R"(, "pressable": false)") + "," + button("Gone", 0, 0.5f, R"(, "enabled": false)") +
              R"(, {"name": "Panel", "active": false, "components": [{"kind": "Image", "color": [0.2, 0.4, 0.2, 1]}]}]})");
        start();
    }
    std::vector<std::string> report()
    {
        const DrawList list = draw(400, 200);
        std::vector<std::string> lines;
        std::string error;
        EXPECT_TRUE(layout_report(*app->scene(), list, painter, lines, &error)) << error;
        return lines;
    }
    static const std::string* line_of(const std::vector<std::string>& lines, const std::string& start)
    {
        for (const std::string& l : lines)
            if (l.starts_with(start))
                return &l;
        return nullptr;
    }
    static std::vector<std::string> words(const std::string& line)
    {
        std::istringstream in(line);
        std::vector<std::string> out;
        for (std::string w; in >> w;)
            out.push_back(w);
        return out;
    }
    SoftPainter painter{font_path(LK_SOURCE_DIR)};
};

TEST_F(LayoutReportTest, ListsTheControlsAndTheirWordsWithTheirContrast)
{
    const std::vector<std::string> lines = report();
    const std::string all = ::testing::PrintToString(lines);
    EXPECT_NE(line_of(lines, "rect Go 0.0 0.0 200.0 100.0"), nullptr) << all;
    EXPECT_NE(line_of(lines, "rect Off 200.0 0.0 200.0 100.0"), nullptr) << all;
    EXPECT_EQ(line_of(lines, "area "), nullptr) << all;
    EXPECT_EQ(line_of(lines, "rect Panel"), nullptr) << all;

    const std::string* go = line_of(lines, "text Go/Label ");
    ASSERT_NE(go, nullptr) << all;
    const std::vector<std::string> w = words(*go);
    ASSERT_EQ(w.size(), 8u) << *go;  // text PATH X Y W H PX CONTRAST
    const float x = std::stof(w[2]), y = std::stof(w[3]), width = std::stof(w[4]), height = std::stof(w[5]);
    EXPECT_NEAR(x + width / 2, 100, 1);  // the capitals' box, centred on the button
    EXPECT_NEAR(y + height / 2, 50, 1);
    EXPECT_GT(width, 10);
    EXPECT_LT(height, std::stof(w[6]));  // capitals are shorter than the glyph size
    EXPECT_NEAR(std::stof(w[7]), 21, 0.05f);  // white on black

    const std::string* off = line_of(lines, "text Off/Label ");
    ASSERT_NE(off, nullptr) << all;
    EXPECT_TRUE(off->ends_with(" off")) << *off;
    EXPECT_EQ(words(*off).size(), 9u) << *off;
    const std::string* gone = line_of(lines, "text Gone/Label ");
    ASSERT_NE(gone, nullptr) << all;
    EXPECT_TRUE(gone->ends_with(" off")) << *gone;
}

TEST_F(LayoutReportTest, APanelOverEverythingHidesTheControlsAndTheirWords)
{
    obj("Panel").set_active(true);
    std::vector<std::string> lines = report();
    EXPECT_EQ(lines, (std::vector<std::string>{"area Panel 0.0 0.0 400.0 200.0"}));
    // A panel over part of a button leaves the button within reach, but its word hidden.
    obj("Panel").rect = {0, 0, 0.4f, 1};
    lines = report();
    const std::string all = ::testing::PrintToString(lines);
    EXPECT_NE(line_of(lines, "rect Go 0.0 0.0 200.0 100.0"), nullptr) << all;
    EXPECT_NE(line_of(lines, "area Panel 0.0 0.0 160.0 200.0"), nullptr) << all;
    EXPECT_EQ(line_of(lines, "text Go/Label"), nullptr) << all;
    EXPECT_NE(line_of(lines, "text Off/Label"), nullptr) << all;
}

}  // namespace
}  // namespace lk::test
