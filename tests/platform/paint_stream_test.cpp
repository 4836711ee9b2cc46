// The browser's paint stream, and the outlines it shares with the SDL painter: what each
// draw command becomes, clipping of partial fills, pictures after their body, and the text
// table's ids across frames.
#include "platform/backends/web/web_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace lk::test {
namespace {

DrawCmd rect_cmd(PixelRect r, Color c, float corner = 0)
{
    DrawCmd d;
    d.rect = r;
    d.color = c;
    d.corner = corner;
    return d;
}

DrawCmd text_cmd(std::string text, PixelRect r, float px = 20)
{
    DrawCmd d;
    d.kind = DrawCmd::Kind::text;
    d.rect = r;
    d.color = {1, 1, 1, 1};
    d.text = std::move(text);
    d.text_px = px;
    return d;
}

// The operation codes of a stream, in order, skipping their numbers.
std::vector<int> ops(const WebPainter& p)
{
    std::vector<int> out;
    const float* b = p.data();
    size_t i = 1;
    while (i < p.size()) {
        const int op = static_cast<int>(b[i++]);
        out.push_back(op);
        switch (op) {
        case WebPainter::rect: i += 8; break;
        case WebPainter::fill: i += 5 + 2 * static_cast<size_t>(b[i + 4]); break;
        case WebPainter::clip: i += 4; break;
        case WebPainter::unclip: break;
        case WebPainter::text: i += 10; break;
        default: ADD_FAILURE() << "unknown op " << op; return out;
        }
    }
    return out;
}

TEST(PaintStream, EachCommandBecomesItsOperations)
{
    add_test_pictures();
    DrawList list;
    list.cmds.push_back(rect_cmd({10, 20, 30, 40}, {1, 0, 0, 1}));
    list.cmds.push_back(rect_cmd({0, 0, 50, 50}, {0, 0, 0, 0}));        // invisible, no picture: nothing
    list.cmds.push_back(rect_cmd({0, 0, 100, 60}, {0, 1, 0, 0.5f}, 12));  // rounded: a polygon
    list.cmds.push_back(text_cmd("Play", {0, 0, 80, 30}));
    DrawCmd bar = rect_cmd({0, 100, 200, 20}, {0, 0, 1, 1});
    bar.fill_method = FillMethod::horizontal;
    bar.fill = 0.5f;
    bar.picture = "play";
    list.cmds.push_back(bar);

    WebPainter p;
    p.build(list);
    EXPECT_EQ(ops(p), (std::vector<int>{WebPainter::rect, WebPainter::fill, WebPainter::text, WebPainter::clip,
                                        WebPainter::rect, WebPainter::unclip, WebPainter::fill}));
    const float* b = p.data();
    // The plain rectangle, colour then place.
    EXPECT_EQ(std::vector<float>(b + 2, b + 10), (std::vector<float>{1, 0, 0, 1, 10, 20, 30, 40}));
    // The half-filled bar is clipped to its left half; its picture is painted whole after it.
    size_t i = 1;
    for (size_t k = 0; k < 3; ++k) {
        const int op = static_cast<int>(b[i++]);
        i += op == WebPainter::rect ? 8 : op == WebPainter::text ? 10 : 5 + 2 * static_cast<size_t>(b[i + 4]);
    }
    ASSERT_EQ(static_cast<int>(b[i]), WebPainter::clip);
    EXPECT_EQ(std::vector<float>(b + i + 1, b + i + 5), (std::vector<float>{0, 100, 101, 21}));
}

TEST(PaintStream, TextsKeepTheirIdsAndTheTableStartsAgainWhenFull)
{
    WebPainter p;
    DrawList list;
    list.cmds.push_back(text_cmd("C", {0, 0, 10, 10}));
    list.cmds.push_back(text_cmd("D", {0, 0, 10, 10}));
    list.cmds.push_back(text_cmd("C", {0, 0, 10, 10}));
    p.build(list);
    const float generation = p.data()[0];
    auto id_at = [&](size_t n) { return static_cast<uint32_t>(p.data()[1 + n * 11 + 5]); };
    EXPECT_EQ(id_at(0), id_at(2));
    EXPECT_NE(id_at(0), id_at(1));
    EXPECT_EQ(p.text_of(id_at(1)), "D");
    p.build(list);
    EXPECT_EQ(p.data()[0], generation) << "the same texts, the same table";

    // A page that has shown thousands of texts (a counter, say) gets a fresh table, and the
    // stream's ids are those of the fresh table.
    DrawList many;
    for (int n = 0; n < 5000; ++n)
        many.cmds.push_back(text_cmd(std::to_string(n), {0, 0, 10, 10}));
    p.build(many);
    p.build(list);
    EXPECT_NE(p.data()[0], generation);
    EXPECT_EQ(p.text_of(id_at(0)), "C");
    EXPECT_EQ(p.text_of(id_at(1)), "D");
    EXPECT_EQ(p.text_of(9999), "");
}

TEST(Outlines, StayInsideTheirRectangleAndFollowTheFill)
{
    const PixelRect r{10, 20, 100, 50};
    for (float radius : {0.0f, 5.0f, 25.0f, 400.0f}) {
        const std::vector<Point> ring = rounded_outline(r, radius);
        ASSERT_GE(ring.size(), 5u);
        EXPECT_FLOAT_EQ(ring.front().x, ring.back().x) << "closed";
        for (const Point& q : ring) {
            EXPECT_GE(q.x, r.x - 1e-3f);
            EXPECT_LE(q.x, r.x + r.w + 1e-3f);
            EXPECT_GE(q.y, r.y - 1e-3f);
            EXPECT_LE(q.y, r.y + r.h + 1e-3f);
        }
    }
    // A quarter of a pie runs from 12 o'clock to 3 o'clock.
    const std::vector<Point> pie = pie_outline(r, 0, 0.25f);
    EXPECT_NEAR(pie.front().x, 60, 1e-3);
    EXPECT_NEAR(pie.front().y, 20, 1e-3);
    EXPECT_NEAR(pie.back().x, 110, 1e-3);
    EXPECT_NEAR(pie.back().y, 45, 1e-3);

    struct Case {
        FillMethod method;
        float fill;
        PixelRect want;
    };
    for (const Case& c : {Case{FillMethod::vertical, 0.25f, {10, 57.5f, 101, 13.5f}},
                          Case{FillMethod::horizontal, 0.25f, {10, 20, 26, 51}}}) {
        DrawCmd d = rect_cmd(r, {1, 1, 1, 1});
        d.fill_method = c.method;
        d.fill = c.fill;
        PixelRect got;
        ASSERT_TRUE(fill_clip(d, got));
        EXPECT_NEAR(got.y, std::round(c.want.y), 1e-3);
        EXPECT_NEAR(got.x, c.want.x, 1e-3);
        EXPECT_NEAR(got.w, c.want.w, 1e-3);
    }
    DrawCmd whole = rect_cmd(r, {1, 1, 1, 1});
    PixelRect unused;
    EXPECT_FALSE(fill_clip(whole, unused));
}

}  // namespace
}  // namespace lk::test
