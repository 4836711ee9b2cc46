// The software painter: what each draw command covers, how colours blend, text and pictures
// keeping to their rectangles, PNG files, and the driver's `shot` of a shipped scene.
#include "platform/backends/headless/painter.h"
#include "platform/services/ads_overlay.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

#include "app/shell/pictures.h"
#include "platform/ui/pictures.h"
#include "support/fixture.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace lk::test {
namespace {

using Rgba = std::array<int, 4>;

// Draws commands into RGBA bytes and checks single pixels, summed coverage or whole buffers
// against expected values. Most tests build commands with rect() and text() and pass them to
// PainterTest::paint(), which returns a Frame to sample. The scene and advertising tests first
// turn a started scene into a draw list, then paint that list with a painter of their own. The
// DriverShot tests go through a script instead: the driver writes PNG files, and read_png() loads
// them back into Frames. A pixel that no command touched reads as opaque black, and many of the
// checks rest on that.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Pixels lie row by row, four bytes each: in a picture 100 wide, pixel (5, 2) starts at byte
    // (2 * 100 + 5) * 4 = 820. Nothing checks the range, so x and y must lie inside a frame that
    // has been filled.
    Rgba at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    // Tests read this as "nothing painted here", so commands checked with it need a colour other
    // than black.
    bool black(int x, int y) const { return at(x, y) == Rgba{0, 0, 0, 255}; }
    // Painted pixels, weighted by how much of the given channel they carry.
    double amount(int channel, int x0, int y0, int x1, int y1) const
    {
        // The upper bounds are exclusive. A full channel adds 1 and a half-covered white pixel
        // about 0.5, so for white on black the sum is the painted area in pixels.
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += at(x, y)[static_cast<size_t>(channel)] / 255.0;
        return sum;
    }
};

DrawCmd rect(PixelRect r, Color c, float corner = 0)
{
    DrawCmd d;
    d.rect = r;
    d.color = c;
    d.corner = corner;
    return d;
}

// White text makes any one colour channel a measure of how much of a pixel the glyphs cover.
DrawCmd text(PixelRect r, const std::string& s, float px)
{
    DrawCmd d;
    d.kind = DrawCmd::Kind::text;
    d.rect = r;
    d.color = {1, 1, 1, 1};
    d.text = s;
    d.text_px = px;
    return d;
}

// The process id keeps test processes that run at the same time from overwriting each other's
// files. Within one process the same name gives the same path, so each test picks its own names.
std::string temp_file(const std::string& name)
{
    return ::testing::TempDir() + "/lk_paint_" + std::to_string(::getpid()) + "_" + name;
}

class PainterTest : public ::testing::Test {
protected:
    // Commands are painted in the order given, later ones over earlier ones. A failed paint is
    // recorded but does not stop the test, so the message carries the painter's own error text.
    Frame paint(int w, int h, std::vector<DrawCmd> cmds)
    {
        DrawList list;
        list.width = w;
        list.height = h;
        list.cmds = std::move(cmds);
        Frame p{w, h, {}};
        std::string error;
        EXPECT_TRUE(painter.paint(list, p.rgba, &error)) << error;
        return p;
    }
    // GoogleTest builds a new fixture for every test, so nothing a painter holds carries over from
    // one test to the next.
    SoftPainter painter{font_path(LK_SOURCE_DIR)};
};

// The points fix the directions as well as the amounts. Horizontal fills from the left and
// vertical from the bottom, so a quarter starts at y 75: 77 is painted and 72 is not. Radial
// starts at the top and runs clockwise: 0.625 is 225 degrees, so (45, 90) at about 187 degrees is
// in and (10, 60) at about 256 is out.
TEST_F(PainterTest, EachFillMethodCoversItsPartOfTheRect)
{
    struct Case {
        FillMethod method;
        float fill;
        double covered;                       // of the rect's area
        std::vector<std::array<int, 2>> in;   // pixels painted
        std::vector<std::array<int, 2>> out;  // pixels left black
    };
    // Quadrants of the 100 x 100 rect: upper left (25, 25), upper right (75, 25), and so on.
    const Case cases[] = {
        {FillMethod::none, 0.25f, 1.0, {{5, 5}, {95, 95}}, {}},
        {FillMethod::horizontal, 0.25f, 0.25, {{5, 50}, {23, 50}}, {{27, 50}, {95, 50}}},
        {FillMethod::vertical, 0.25f, 0.25, {{50, 95}, {50, 77}}, {{50, 72}, {50, 5}}},
        {FillMethod::radial, 0.25f, 0.25, {{75, 25}}, {{25, 25}, {75, 75}, {25, 75}}},
        {FillMethod::radial, 0.625f, 0.625, {{75, 25}, {75, 75}, {45, 90}}, {{25, 25}, {10, 60}}},
        {FillMethod::radial, 0, 0, {}, {{75, 25}, {50, 50}}},
        {FillMethod::vertical, 1, 1, {{50, 2}, {50, 97}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " fill " << c.fill);
        DrawCmd d = rect({0, 0, 100, 100}, {1, 1, 1, 1});
        d.fill_method = c.method;
        d.fill = c.fill;
        const Frame p = paint(100, 100, {d});
        // The tolerance is 50 of the 10000 pixels, which leaves room for partly covered pixels
        // along the slanted edge of a pie.
        EXPECT_NEAR(p.amount(0, 0, 0, 100, 100) / 10000, c.covered, 0.005);
        for (auto [x, y] : c.in)
            EXPECT_EQ(p.at(x, y), (Rgba{255, 255, 255, 255})) << x << "," << y;
        for (auto [x, y] : c.out)
            EXPECT_TRUE(p.black(x, y)) << x << "," << y;
    }
}

TEST_F(PainterTest, RoundedCornersLeaveTheCornerPixelUnpaintedWithSoftEdges)
{
    // The rect's last pixels are x 89 and y 69. With radius 20 the upper left arc is centred on
    // (30, 30), and the centre of pixel (10, 10) is about 27.6 away from that, well outside the
    // arc.
    const Frame round = paint(100, 80, {rect({10, 10, 80, 60}, {1, 1, 1, 1}, 20)});
    for (auto [x, y] : {std::array{10, 10}, {89, 10}, {10, 69}, {89, 69}})
        EXPECT_TRUE(round.black(x, y)) << x << "," << y;
    for (auto [x, y] : {std::array{50, 10}, {10, 40}, {30, 30}, {89, 40}})
        EXPECT_EQ(round.at(x, y)[0], 255) << x << "," << y;
    // The arc is anti-aliased: pixels along it are partly covered.
    int partial = 0;
    // This 20 x 20 block holds just the upper left corner's arc, which is about 31 pixels long, so
    // asking for 20 partly covered pixels is a loose bound.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            partial += round.at(x, y)[0] > 0 && round.at(x, y)[0] < 255;
    EXPECT_GE(partial, 20);
    // The same rect with square corners paints its corner pixel.
    EXPECT_EQ(paint(100, 80, {rect({10, 10, 80, 60}, {1, 1, 1, 1})}).at(10, 10)[0], 255);
}

TEST_F(PainterTest, TranslucentColoursBlendOverWhatIsBelow)
{
    struct Case {
        Color under, over;
        // The expected alpha is 255 in every case: a translucent command changes the colours, but
        // the picture itself stays opaque.
        Rgba expected;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {1, 0, 0, 0.5f}, {255, 128, 128, 255}},
        {{0, 0, 0, 0}, {0, 0, 1, 0.25f}, {0, 0, 64, 255}},
        {{0, 1, 0, 1}, {1, 0, 1, 0}, {0, 255, 0, 255}},
        {{0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // The upper rect covers pixels 5 to 14 each way, so (10, 10) shows the blend and (2, 2)
        // only the lower colour. Half red over white leaves 255 * 0.5 = 127.5 in green and blue,
        // hence 128, and the tolerance of 1 allows either rounding.
        const Frame p = paint(20, 20, {rect({0, 0, 20, 20}, c.under), rect({5, 5, 10, 10}, c.over)});
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(p.at(10, 10)[i], c.expected[i], 1) << "channel " << i;
        // Outside the upper rect the pixel must equal, exactly, the one painted by the lower rect
        // alone.
        EXPECT_EQ(p.at(2, 2), paint(20, 20, {rect({0, 0, 20, 20}, c.under)}).at(2, 2));
    }
}

TEST_F(PainterTest, TextPaintsInsideItsRectAndNothingOutside)
{
    struct Case {
        std::string text;
        float px;
        bool fills_width;  // too wide: shrunk to the rect's width
    };
    const Case cases[] = {
        {"Piano", 24, false},
        {"A label much too long for its little box", 24, true},
        {"Big", 70, false},  // taller than its rect: cut at the rect's edges
        {"Şarkı ğüö", 24, false},
    };
    const PixelRect box{40, 30, 120, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Frame p = paint(200, 100, {text(box, c.text, c.px)});
        // The extents start inside out, so the first painted pixel sets all four of them.
        int left = 200, right = -1, top = 100, bottom = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                // The box's far edges are 40 + 120 = 160 and 30 + 40 = 70, both exclusive.
                const bool inside = x >= 40 && x < 160 && y >= 30 && y < 70;
                if (inside && !p.black(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
                if (!inside) {
                    ASSERT_TRUE(p.black(x, y)) << x << "," << y;
                }
            }
        // This must stand beside the centring check, because a blank frame would pass that one:
        // the untouched extents give (200 - 1) / 2 = 99.5, within 6 of 100.
        EXPECT_GT(p.amount(0, 40, 30, 160, 70), 30);
        // Centred across the rect either way.
        EXPECT_NEAR((left + right) / 2.0, 100, 6);
        // Shrunk as a whole, so its letters are smaller too, rather than cut at the sides.
        if (c.fills_width) {
            // Shrunk text must still reach within a few pixels of both sides of the box, 40 and
            // 160, so shrinking it further than needed fails too.
            EXPECT_LT(left, 46);
            EXPECT_GT(right, 153);
            EXPECT_LT(bottom - top, 12);
        } else {
            EXPECT_GT(bottom - top, 14);
        }
    }
}

// Sizes reach the painter from window sizes times nested fractions and animated scales, so
// any float can arrive: each case paints (or skips) within the picture, never converting an
// out-of-range float to an int or rasterising a glyph larger than the picture.
TEST_F(PainterTest, HugeInfiniteAndBrokenSizesPaintInsideThePictureOrNotAtAll)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        DrawCmd cmd;
        // Where a count is given it must match exactly. Where it is -1, how much shows is left
        // open and the case only has to paint successfully.
        int painted;  // -1: any amount
    };
    // The far particle and the pie need fields that rect() does not set, so they are finished here
    // before the table copies them.
    DrawCmd particle = rect({1e30f, -1e30f, 1e30f, 1e30f}, {1, 1, 1, 1});
    particle.kind = DrawCmd::Kind::particle;
    DrawCmd radial = rect({-1e38f, -1e38f, 3e38f, 3e38f}, {1, 1, 1, 1});
    radial.fill_method = FillMethod::radial;
    radial.fill = 0.5f;
    radial.picture = "play";
    const Case cases[] = {
        {"a huge rect covers the picture", rect({-1e30f, -1e30f, 3e30f, 3e30f}, {1, 1, 1, 1}), 40 * 30},
        {"a huge corner on a huge rect", rect({0, 0, 1e38f, 1e38f}, {1, 1, 1, 1}, 1e38f), -1},
        {"an infinite rect", rect({0, 0, inf, inf}, {1, 1, 1, 1}), -1},
        {"a rect at infinity", rect({inf, -inf, 10, 10}, {1, 1, 1, 1}), 0},
        {"a NaN rect", rect({nan, nan, nan, nan}, {1, 1, 1, 1}), 0},
        {"an inside-out rect with a corner", rect({30, 20, -20, -10}, {1, 1, 1, 1}, 5), 0},
        {"a far particle", particle, 0},
        {"a huge pie with a picture", radial, -1},
        {"text of 1e30 pixels", text({0, 0, 40, 30}, "Hg", 1e30f), -1},
        {"text of infinite size in an infinite rect", text({0, 0, inf, inf}, "Hg", inf), -1},
        {"text in a huge rect", text({-1e30f, -1e30f, 2e30f, 2e30f}, "Hg", 1e29f), -1},
        {"text far to the right", text({1e30f, 0, 40, 30}, "Hg", 20), 0},
        {"text of NaN size", text({0, 0, 40, 30}, "Hg", nan), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // paint() expects success, so a command that is skipped for its broken size must not be
        // reported as an error either.
        const Frame p = paint(40, 30, {c.cmd});
        int painted = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                painted += p.black(x, y) ? 0 : 1;
        if (c.painted >= 0) {
            EXPECT_EQ(painted, c.painted);
        }
    }
    // A glyph far larger than the picture shows its part of the picture: the "l" of a
    // label a thousand times the picture's height covers the picture's middle.
    const Frame big = paint(40, 30, {text({-20000, -20000, 40040, 40030}, "l", 40000)});
    // The rect is centred on the picture: -20000 + 40040 / 2 = 20 across and -20000 + 40030 / 2 =
    // 15 down. The middle of the single centred letter therefore falls on this pixel.
    EXPECT_FALSE(big.black(20, 15));
}

// Objects nested inside objects a hundred times their parent's size: the rectangles grow past
// what a float holds. The draw list every backend paints keeps its numbers finite and within
// int range: shapes are cut far off the screen, text that far is dropped, text sizes capped.
class DrawListBounds : public AppFixture {};

TEST_F(DrawListBounds, RectanglesGrownBeyondAFloatReachEveryBackendBoundedOrNotAtAll)
{
    // Builds a chain of objects, each the only child of the one before, with the image and text on
    // the innermost. Each rect is given in fractions of its parent, 100 times its size and still
    // centred on it, since -49.5 + 100 / 2 = 0.5. The closing loop ends the innermost object
    // first, then a child list and its owner for each level above.
    auto nested = [](int depth) {
        std::string text = R"({"scene": "S", "objects": [)";
        for (int i = 0; i < depth; ++i)
            text += R"({"name": "L)" + std::to_string(i) + R"(", "rect": [-49.5, -49.5, 100, 100])" +
                    (i + 1 < depth ? R"(, "children": [)" : "");
        text += R"(, "components": [{"kind": "Image", "color": [0, 0, 1]}, {"kind": "Text", "text": "x", "size": 2, "color": [1, 1, 1]}])";
        for (int i = 0; i < depth; ++i)
            text += i + 1 < depth ? "}]" : "}";
        return text + "]}";
    };
    // On a screen 64 wide, depth 2 gives a rect 64 * 100 * 100 = 640000 wide, which keeps both
    // commands. Depth 8 gives 6.4e17, where only the cut image is left. Depth 25 passes 1e50,
    // beyond the largest float of about 3.4e38, and nothing is left.
    struct Case {
        int depth;
        size_t commands;  // the image, and the text while it stays near the screen
    };
    for (const Case& c : {Case{2, 2}, Case{8, 1}, Case{25, 0}}) {
        SCOPED_TRACE(c.depth);
        // Every depth names its scene S, so each case starts from a new TextScenes instead of
        // adding to the one the last case used.
        scenes = TextScenes(registry, clips);
        scene(nested(c.depth));
        start();
        DrawList list;
        build_draw_list(*app->scene(), 64, 48, list);
        // An assertion, because the checks after it depend on which commands survived.
        ASSERT_EQ(list.cmds.size(), c.commands);
        for (const DrawCmd& d : list.cmds) {
            EXPECT_GE(d.rect.x, -1e6f);
            EXPECT_LE(d.rect.x + d.rect.w, 1e6f);
            // The limit is four times the screen's width of 64, so 256 pixels, however large the
            // nested text has grown.
            EXPECT_LE(d.text_px, 4 * 64);
        }
        std::vector<uint8_t> rgba;
        SoftPainter painter(font_path(LK_SOURCE_DIR));
        ASSERT_TRUE(painter.paint(list, rgba));
        // The image covers the screen (under white text) while it is painted at all.
        EXPECT_EQ(rgba[2], c.commands > 0 ? 255 : 0);
    }
}

TEST_F(PainterTest, APictureLargerThanAnyWindowIsRefused)
{
    DrawList list;
    // One past the limit on a single side is enough to be refused. The message below spells the
    // limit out as 16384, so changing the constant means changing that text too.
    list.width = SoftPainter::kMaxPictureSide + 1;
    list.height = 1 << 20;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_FALSE(painter.paint(list, rgba, &error));
    EXPECT_EQ(error, "cannot paint a picture of 16385x1048576 pixels (at most 16384 on a side)");
    // The buffer must not have been sized: at four bytes a pixel this picture would take more than
    // 68 GB.
    EXPECT_TRUE(rgba.empty());
}

// Glyphs are rasterised only where they show: a label cut by the picture's edge paints the
// same pixels as the same label whole on a larger picture, wherever the cut falls (up to a
// step of anti-aliasing: the moved label's position rounds a little differently).
TEST_F(PainterTest, TextCutByThePictureEdgeMatchesTheSameTextUncut)
{
    // Quarter steps down and 0.175 steps across move the cut through many fractions of a pixel, as
    // well as through different parts of the letters.
    for (float y = -30; y <= 10; y += 0.25f) {
        const float x = -20 + y * 0.7f;
        const Frame cut = paint(48, 24, {text({x, y, 90, 40}, "Şg|Hy", 26)});
        // Text and picture both grow by 100 to the left and above, so pixel (px, py) of the cut
        // picture matches (px + 100, py + 100) here.
        const Frame whole = paint(148, 124, {text({x + 100, y + 100, 90, 40}, "Şg|Hy", 26)});
        int worst = 0;
        for (int py = 0; py < 24; ++py)
            for (int px = 0; px < 48; ++px)
                for (size_t ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::abs(cut.at(px, py)[ch] - whole.at(px + 100, py + 100)[ch]));
        // Stops at the first position that differs, since later ones would probably repeat the
        // same failure.
        ASSERT_LE(worst, 2) << "at " << x << ", " << y;
    }
}

TEST_F(PainterTest, AMissingOrBrokenFontIsReportedAndEverythingElseIsPainted)
{
    const std::string empty = temp_file("empty.ttf"), junk = temp_file("junk.ttf");
    // Opening for writing and closing at once leaves a file of zero bytes, which can be read but
    // holds no font.
    std::fclose(std::fopen(empty.c_str(), "wb"));
    if (FILE* f = std::fopen(junk.c_str(), "wb")) {
        std::fputs("this is no font at all, only some words", f);
        std::fclose(f);
    }
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {"/no/such/folder/font.ttf", "cannot read the font /no/such/folder/font.ttf"},
        {empty, "the font " + empty + " is not a TrueType font"},
        {junk, "the font " + junk + " is not a TrueType font"},
    };
    DrawList list;
    list.width = list.height = 50;
    list.cmds = {rect({0, 0, 50, 50}, {1, 0, 0, 1}), text({0, 0, 50, 50}, "Hi", 20)};
    for (const Case& c : cases) {
        // A new painter for each path, so an earlier font failure cannot answer for this one.
        SoftPainter lost(c.path);
        std::vector<uint8_t> rgba;
        std::string error;
        // False here does not mean an empty result: the buffer is still filled with everything but
        // the text, as the red of the first pixel shows below.
        EXPECT_FALSE(lost.paint(list, rgba, &error));
        // Only the start of the message is compared, so the painter may add detail after it.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(rgba[0], 255);
        const std::string png = temp_file("no_font.png");
        error.clear();
        // Unlike paint(), which still hands over the pixels, write_png() must leave no file behind
        // when the text could not be drawn.
        EXPECT_FALSE(lost.write_png(list, png, &error));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    std::filesystem::remove(empty);
    std::filesystem::remove(junk);
}

// The product's pictures, as the app gives them to the engine.
TEST_F(PainterTest, APictureDrawsInsideItsRectInWhiteOverTheColour)
{
    // Registers the pictures by name; the lookups and draw commands below depend on it.
    add_product_pictures();
    // Points in the picture's square: where each picture must be white, and where it must
    // leave the button's red showing.
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> white, red;
    };
    const Case cases[] = {
        {"record", {{0.5f, 0.5f}}, {{0.1f, 0.1f}, {0.9f, 0.9f}}},
        {"stop", {{0.5f, 0.5f}, {0.25f, 0.25f}}, {{0.1f, 0.5f}, {0.9f, 0.5f}}},
        {"play", {{0.5f, 0.5f}, {0.35f, 0.25f}}, {{0.2f, 0.5f}, {0.7f, 0.15f}}},
        {"pause", {{0.3f, 0.5f}, {0.7f, 0.5f}}, {{0.5f, 0.5f}, {0.1f, 0.5f}}},
        {"close", {{0.5f, 0.5f}, {0.3f, 0.3f}, {0.7f, 0.3f}}, {{0.5f, 0.2f}, {0.2f, 0.5f}}},
        {"star", {}, {}},
        {"sun", {}, {}},
        {"balloon", {}, {}},
        {"drum", {}, {}},
        {"modes", {{0.26f, 0.26f}, {0.74f, 0.74f}}, {{0.5f, 0.5f}}},
        {"notes", {{0.27f, 0.78f}, {0.6f, 0.14f}}, {{0.6f, 0.42f}}},
        {"keys", {{0.13f, 0.8f}, {0.81f, 0.3f}}, {{0.5f, 0.95f}, {0.5f, 0.06f}}},
        {"piano", {{0.15f, 0.62f}, {0.5f, 0.3f}}, {{0.5f, 0.92f}, {0.03f, 0.3f}}},
        {"accordion", {{0.2f, 0.82f}, {0.85f, 0.8f}, {0.29f, 0.5f}}, {{0.5f, 0.05f}, {0.5f, 0.95f}}},
        {"guitar", {{0.4f, 0.78f}}, {{0.2f, 0.2f}, {0.85f, 0.7f}}},
        {"glockenspiel", {{0.85f, 0.7f}}, {{0.5f, 0.04f}}},
        {"marimba", {{0.21f, 0.8f}}, {{0.5f, 0.9f}}},
        {"cat", {{0.5f, 0.32f}, {0.5f, 0.85f}}, {{0.5f, 0.08f}}},
        {"listen", {{0.15f, 0.8f}, {0.5f, 0.2f}}, {{0.5f, 0.56f}}},
        {"back", {{0.32f, 0.5f}, {0.5f, 0.35f}}, {{0.6f, 0.5f}}},
        {"forward", {{0.68f, 0.5f}, {0.5f, 0.35f}}, {{0.4f, 0.5f}}},
        {"eraser", {{0.66f, 0.3f}, {0.15f, 0.86f}}, {{0.15f, 0.2f}, {0.9f, 0.6f}}},
    };
    // The shorter side is 100, so the picture's square is 60 on a side and centred at x 70, y 40.
    // A point (0.25, 0.25) in the table is then pixel (70 + 15, 40 + 15) = (85, 55).
    const PixelRect button{30, 20, 140, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(picture_shapes(c.name), nullptr);
        DrawCmd d = rect(button, {1, 0, 0, 1});
        d.picture = c.name;
        const Frame p = paint(200, 140, {d});
        int changed = 0;
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 200; ++x) {
                // A pixel belongs to the button when its centre does, hence the half added to each
                // coordinate.
                if (!button.contains(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) {
                    ASSERT_TRUE(p.black(x, y)) << x << "," << y;
                } else {
                    changed += p.at(x, y) != Rgba{255, 0, 0, 255};
                }
            }
        // For pictures with no sample points in the table, this count is what shows that something
        // was drawn over the red.
        EXPECT_GT(changed, 500);
        const PixelRect area = picture_area(button);
        EXPECT_FLOAT_EQ(area.w, 60);  // 60% of the shorter side, centred
        EXPECT_FLOAT_EQ(area.x + area.w / 2, 100);
        auto sample = [&](std::array<float, 2> u) {
            return p.at(static_cast<int>(area.x + u[0] * area.w), static_cast<int>(area.y + u[1] * area.h));
        };
        // Both lists are compared exactly, so a sample point has to lie clear of the soft edges,
        // where white and red mix.
        for (auto u : c.white)
            EXPECT_EQ(sample(u), (Rgba{255, 255, 255, 255})) << u[0] << "," << u[1];
        for (auto u : c.red)
            EXPECT_EQ(sample(u), (Rgba{255, 0, 0, 255})) << u[0] << "," << u[1];
    }
    EXPECT_EQ(picture_shapes("no such picture"), nullptr);
}

// Every painter fills a polygon as a fan from the mean of its corners, which is right only
// when each corner follows the one before it around that point, one way, once round.
TEST(Pictures, EveryPolygonIsStarShapedAboutItsMeanAndInsideItsSquare)
{
    add_product_pictures();
    ASSERT_FALSE(picture_names().empty());
    for (std::string_view name : picture_names()) {
        SCOPED_TRACE(std::string(name));
        const std::vector<Shape>* shapes = picture_shapes(name);
        ASSERT_NE(shapes, nullptr);
        for (size_t k = 0; k < shapes->size(); ++k) {
            const Shape& sh = (*shapes)[k];
            SCOPED_TRACE("shape " + std::to_string(k));
            // Shapes other than polygons are not filled as a fan, so only their bounding box is
            // checked. The 0.03 of slack lets a shape reach slightly over the edge of its square.
            if (sh.kind != Shape::Kind::polygon) {
                EXPECT_GE(sh.x, -0.03f);
                EXPECT_GE(sh.y, -0.03f);
                EXPECT_LE(sh.x + sh.w, 1.03f);
                EXPECT_LE(sh.y + sh.h, 1.03f);
                continue;
            }
            ASSERT_GE(sh.points.size(), 3u);
            float cx = 0, cy = 0;
            for (const Point& p : sh.points) {
                cx += p.x;
                cy += p.y;
                EXPECT_GE(p.x, -0.03f);
                EXPECT_LE(p.x, 1.03f);
                EXPECT_GE(p.y, -0.03f);
                EXPECT_LE(p.y, 1.03f);
            }
            // The plain mean of the corners, not the centre of area, because that is the point the
            // fan is drawn from.
            cx /= static_cast<float>(sh.points.size());
            cy /= static_cast<float>(sh.points.size());
            int turns[2] = {0, 0};
            double swept = 0;
            for (size_t i = 0; i < sh.points.size(); ++i) {
                const Point& a = sh.points[i];
                const Point& b = sh.points[(i + 1) % sh.points.size()];
                // With both corners measured from the mean, the sign of the cross product tells
                // which way the step turns, and atan2 of cross and dot gives its signed angle. A
                // square's four steps are 90 degrees each and add up to one full turn.
                const double ax = a.x - cx, ay = a.y - cy, bx = b.x - cx, by = b.y - cy;
                const double cross = ax * by - ay * bx;
                // A corner pair in line with the mean has no clear direction, and rounding could
                // give it either sign, so it counts for neither side.
                if (std::fabs(cross) > 1e-7)
                    ++turns[cross > 0];
                swept += std::atan2(cross, ax * bx + ay * by);
            }
            EXPECT_TRUE(turns[0] == 0 || turns[1] == 0) << turns[0] << " one way, " << turns[1] << " the other";
            // Steps that all turn one way are not enough: a five-pointed star drawn in one stroke
            // also does that, but sweeps 4 pi instead of 2 pi. The absolute value accepts either
            // direction round.
            EXPECT_NEAR(std::fabs(swept), 2 * std::numbers::pi, 1e-3);
        }
    }
}

TEST_F(PainterTest, APictureFadesWithItsImageAndFollowsItsFill)
{
    add_test_pictures();
    DrawCmd faded = rect({0, 0, 100, 100}, {0, 0, 1, 0.5f});
    faded.picture = "stop";
    // The image is pure blue, so red at this pixel can come only from the white picture: 255 * 0.5
    // = 127.5, the image's own alpha applied to it.
    EXPECT_NEAR(paint(100, 100, {faded}).at(50, 50)[0], 128, 1);
    DrawCmd half = rect({0, 0, 100, 100}, {0, 0, 1, 1});
    half.picture = "stop";
    half.fill_method = FillMethod::horizontal;
    half.fill = 0.5f;
    const Frame p = paint(100, 100, {half});
    // The fill ends at x 50. Both sampled pixels lie in the picture's square, which runs from 20
    // to 80, so the second is black because the fill cuts picture and colour alike.
    EXPECT_EQ(p.at(40, 50), (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(p.black(60, 50));
}

TEST_F(PainterTest, APngFileHoldsExactlyThePaintedPixels)
{
    DrawList list;
    list.width = 64;
    list.height = 48;
    DrawCmd play = rect({4, 4, 40, 40}, {0.3f, 0.75f, 0.45f, 1}, 20);
    play.picture = "play";
    DrawCmd spark;
    spark.kind = DrawCmd::Kind::particle;
    spark.rect = {46, 30, 9.5f, 9.5f};
    spark.color = {1, 0.8f, 0.2f, 0.7f};
    // One command of each kind, with translucent colour, rounded corners and fractional sizes, so
    // the file has to carry blended values and not only flat colour.
    list.cmds = {rect({0, 0, 64, 48}, {0.2f, 0.3f, 0.9f, 1}), play, spark, text({0, 0, 64, 20}, "Go!", 14)};
    std::vector<uint8_t> painted;
    ASSERT_TRUE(painter.paint(list, painted));
    const std::string png = temp_file("roundtrip.png");
    std::string error;
    ASSERT_TRUE(painter.write_png(list, png, &error)) << error;
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes the loader return RGBA whatever the file holds, so the bytes
    // line up with the painter's buffer.
    unsigned char* read = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(read, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    // PNG loses nothing, so every byte must match, alpha included.
    EXPECT_EQ(std::vector<uint8_t>(read, read + painted.size()), painted);
    stbi_image_free(read);
    std::filesystem::remove(png);
    EXPECT_FALSE(painter.write_png(list, "/no/such/folder/x.png", &error));
    EXPECT_NE(error.find("/no/such/folder/x.png"), std::string::npos) << error;
}

// The advertising service's placeholders, over a small scene with an ads panel at the bottom.
class AdsOverlayTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The panel takes the bottom fifth, rows 160 to 199 of the 200 painted below, and has no
        // image of its own. Without an ad, the green shows through it.
        scene(R"({"scene": "S", "objects": [
            {"name": "Back", "rect": [0, 0, 1, 1], "components": [{"kind": "Image", "color": [0, 0.5, 0, 1]}]},
            {"name": "AdsPanel", "rect": [0, 0.8, 1, 0.2]}]})");
        start();
        // Comes after start(), since the panel has to exist before it can be handed over as the
        // banner's area.
        ads->set_banner_area(&obj("AdsPanel"));
    }
    Frame shoot()
    {
        DrawList list;
        build_draw_list(*app->scene(), 400, 200, list);
        // Appended after the scene's commands, so that the ads are painted on top of them.
        add_ads_overlay(*ads, app->scene(), list);
        Frame p{400, 200, {}};
        SoftPainter painter(font_path(LK_SOURCE_DIR));
        EXPECT_TRUE(painter.paint(list, p.rgba));
        return p;
    }
    // The scene's 0.5 green as painted: 127.5 rounded up.
    const Rgba green{0, 128, 0, 255};
};

TEST_F(AdsOverlayTest, ALoadedBannerIsLabelledInsideTheAdsPanel)
{
    ads->create_banner("unit", AdSize::full_width, AdPosition::bottom).load({});
    frames(30);
    // Loading takes frames to finish: after 30 the banner is still missing, after 70 in all it is
    // there.
    EXPECT_EQ(shoot().at(200, 180), green);  // not loaded yet: nothing shows
    frames(40);
    const Frame p = shoot();
    EXPECT_NE(p.at(200, 180), green);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (y < 160) {
                ASSERT_EQ(p.at(x, y), green) << x << "," << y;
            }
}

TEST_F(AdsOverlayTest, AShownInterstitialCoversTheWholeScreen)
{
    auto ad = ads->create_interstitial("unit");
    ad->load({});
    // The ad has to finish loading before show(); the assertion on showing() stops the test if it
    // did not come up.
    frames(70);
    ad->show();
    ASSERT_NE(ads->showing(), nullptr);
    const Frame p = shoot();
    for (auto [x, y] : {std::array{0, 0}, {399, 199}, {200, 10}, {5, 100}})
        EXPECT_NE(p.at(x, y), green) << x << "," << y;
    // Opposite corners with the same colour point to one backdrop over the whole screen, panel
    // included.
    EXPECT_EQ(p.at(0, 0), p.at(399, 199));
    ads->close_interstitial();
    EXPECT_EQ(shoot().at(0, 0), green);
}

Frame read_png(const std::string& path)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    // A file that cannot be read gives a frame of zero size, so callers check the width before
    // they sample pixels.
    if (!data)
        return {};
    // The pixels are copied out first, because the loader's buffer has to be released with its own
    // function.
    Frame p{w, h, std::vector<uint8_t>(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    stbi_image_free(data);
    return p;
}

TEST(DriverShot, PaintsTheShippedSongSceneWithAdsOnlyFromTheTestNetwork)
{
    const std::string plain = temp_file("song.png"), small = temp_file("song_small.png"), ad = temp_file("song_ad.png"),
                      test_plain = temp_file("song_test.png"), test_ad = temp_file("song_test_ad.png");
    const std::string ask = "call #AdsPanel ShowInterstitialIfLoaded\n";
    // No frames run between the shots, so the scene has no time to move and any difference between
    // the first and last picture must come from the ad request. One path is quoted and the others
    // are bare, which covers both ways of writing it.
    const ScriptResult r = run_script("frames 70\nshot " + plain + "\nshot \"" + small + "\" 320 180\n" + ask + "shot " +
                                      ad + "\nget #AdsPanel Image.enabled\n");
    EXPECT_EQ(r.status, 0) << r.out << r.diagnostics;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("value false"), std::string::npos) << "the banner's strip is the app's: " << r.out;
    // The last argument turns the test network on; otherwise this is the same script without the
    // small picture.
    const ScriptResult t = run_script(
        "frames 70\nshot " + test_plain + "\n" + ask + "shot " + test_ad + "\nget #AdsPanel Image.enabled\n", "", true);
    EXPECT_EQ(t.status, 0) << t.out << t.diagnostics;
    EXPECT_NE(t.out.find("value true"), std::string::npos) << t.out;
    const Frame p = read_png(plain), q = read_png(small), a = read_png(ad), tp = read_png(test_plain),
                ta = read_png(test_ad);
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    ASSERT_EQ(q.width, 320);
    ASSERT_EQ(q.height, 180);
    // A real scene: many colours, not a blank or single-colour frame.
    std::set<Rgba> colours;
    // Every seventh pixel each way gives 183 * 103 = 18849 samples, plenty to count colours
    // without visiting the whole frame.
    for (int y = 0; y < 720; y += 7)
        for (int x = 0; x < 1280; x += 7)
            colours.insert(p.at(x, y));
    EXPECT_GT(colours.size(), 20u);
    // The shipped app has no ad network: no banner, and nothing covers the scene when asked.
    ASSERT_EQ(a.width, 1280);
    EXPECT_EQ(a.rgba, p.rgba);
    // The test network draws a banner in the strip and covers the screen when asked.
    EXPECT_NE(tp.rgba, p.rgba);
    EXPECT_EQ(ta.at(2, 2), ta.at(1277, 717));  // the interstitial's backdrop, corner to corner
    EXPECT_NE(ta.at(2, 2), p.at(2, 2));
    // Reached only when no assertion above has stopped the test; the files of a failed run can
    // stay behind to be looked at.
    for (const auto& f : {plain, small, ad, test_plain, test_ad})
        std::filesystem::remove(f);
}

TEST(DriverShot, BadRequestsAreErrors)
{
    struct Case {
        std::string command;
        std::string error;
    };
    const Case cases[] = {
        {"shot", "usage: shot FILE.png [WIDTH HEIGHT]"},
        {"shot x.png 640", "usage: shot FILE.png [WIDTH HEIGHT]"},
        {"shot x.png 0 480", "expected a size from 1x1 to 8192x8192 pixels"},
        {"shot x.png 640 wide", "expected a height in pixels, got 'wide'"},
        {"shot /no/such/folder/x.png", "/no/such/folder/x.png: cannot write (No such file or directory)"},
        // A full disk: an error, never a quiet success.
        {"shot /dev/full", "/dev/full: write failed (No space left on device)"},
    };
    // All the bad commands go into one script, so the test also shows that an error does not keep
    // the later commands from running.
    std::string script;
    for (const Case& c : cases)
        script += c.command + "\n";
    const ScriptResult r = run_script(script);
    EXPECT_EQ(r.status, 1);
    size_t from = 0;
    for (const Case& c : cases) {
        const size_t at = r.out.find("error " + c.error + "\n", from);
        EXPECT_NE(at, std::string::npos) << c.command << "\n" << r.out;
        // The search moves on past each match, so the errors must come in the order of the
        // commands, and the two identical usage messages need two separate lines.
        from = at == std::string::npos ? from : at + 1;
    }
    // The rejected commands that named x.png must not have created it in the working folder.
    EXPECT_FALSE(std::filesystem::exists("x.png"));
}

}  // namespace
}  // namespace lk::test
