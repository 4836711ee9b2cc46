// Fingers on the screen: every finger tracked on its own, a pointer-enter each time a
// finger's object changes, clicks on release over the same button.
#include "app/playing/pad.h"
#include "platform/audio/audio_player.h"
#include "platform/ui/screen.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

std::string key(const std::string& name, float x)
{
    return R"({"name": ")" + name + R"(", "rect": [)" + std::to_string(x) +
           R"(, 0.5, 0.25, 0.5], "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}, {"kind": "Image"}, {"kind": "Pad"}],
             "children": [{"name": "Label", "rect": [0, 0.5, 1, 0.5], "components": [{"kind": "Image"}]}]})";
}

// A 400 x 200 screen: three keys along the bottom half, a button with a label on top left,
// and a cover over everything that must not take touches.
class PointerTest : public AppFixture {
protected:
    void SetUp() override
    {
        scene(R"({"scene": "S", "objects": [)" + key("A", 0) + "," + key("B", 0.25f) + "," + key("C", 0.5f) + R"(,
            {"name": "Go", "rect": [0, 0, 0.25, 0.5], "components": [{"kind": "Image"}, {"kind": "Button"}],
             "children": [{"name": "Label", "rect": [0.1, 0.1, 0.8, 0.8], "components": [{"kind": "Image"}, {"kind": "Text", "text": "Go"}]}]},
            {"name": "Cover", "rect": [0, 0, 1, 1], "components": [{"kind": "Image", "color": [0, 0, 0, 0], "raycast": false}]}]})");
        start();
        router = std::make_unique<PointerRouter>(*app);
        router->set_screen(400, 200);
        get<Button>("Go").on_click.listen([this] { ++clicks; });
    }
    uint64_t starts(const char* k) { return get<AudioPlayer>(k).starts(); }
    std::unique_ptr<PointerRouter> router;
    int clicks = 0;
};

TEST_F(PointerTest, ASlideEntersEachKeyOnceAsTheFingerReachesIt)
{
    router->down(1, 10, 120);
    for (float x = 10; x < 290; x += 7)
        router->move(1, x, x < 150 ? 180 : 130);  // across A, B, C, also over B's label
    EXPECT_EQ(starts("A"), 1u);
    EXPECT_EQ(starts("B"), 1u);
    EXPECT_EQ(starts("C"), 1u);
    router->move(1, 10, 150);  // back onto A
    EXPECT_EQ(starts("A"), 2u);
    router->up(1, 10, 150);
    EXPECT_EQ(router->fingers(), 0u);
}

TEST_F(PointerTest, EveryFingerIsTrackedOnItsOwn)
{
    router->down(1, 50, 150);   // holds A
    router->down(2, 150, 150);  // lands on B, slides to C
    router->move(2, 250, 150);
    router->move(1, 60, 160);   // still on A: nothing new
    router->down(3, 60, 120);   // a third finger on A sounds it again
    EXPECT_EQ(starts("A"), 2u);
    EXPECT_EQ(starts("B"), 1u);
    EXPECT_EQ(starts("C"), 1u);
    router->up(1, 60, 160);
    router->cancel(2);
    router->move(2, 150, 150);  // a cancelled finger does nothing more
    EXPECT_EQ(starts("B"), 1u);
    EXPECT_EQ(router->fingers(), 1u);
}

TEST_F(PointerTest, AButtonClicksOnReleaseOverItselfOnly)
{
    struct Case {
        float up_x, up_y;
        bool cancelled;
        int clicks;
    };
    const Case cases[] = {
        {50, 50, false, 1},   // on its label: the touch reaches the button
        {30, 10, false, 1},   // on the button itself
        {150, 150, false, 0}, // released over a key
        {50, 50, true, 0},    // cancelled
    };
    for (const Case& c : cases) {
        clicks = 0;
        router->down(7, 50, 50);
        if (c.cancelled)
            router->cancel(7);
        else
            router->up(7, c.up_x, c.up_y);
        EXPECT_EQ(clicks, c.clicks) << c.up_x << "," << c.up_y;
    }
    get<Button>("Go").pressable = false;
    router->down(7, 50, 50);
    router->up(7, 50, 50);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, AGuardedButtonIgnoresAPalm)
{
    get<Button>("Go").guarded = true;
    // Each step: a finger down ('+') or up ('-'); finger 1 is on the button, the others on
    // the key beside it.
    struct Case {
        const char* what;
        std::vector<std::pair<char, int64_t>> steps;
        int clicks;
    };
    const Case cases[] = {
        {"one finger", {{'+', 1}, {'-', 1}}, 1},
        {"two fingers, the button's first", {{'+', 1}, {'+', 2}, {'-', 2}, {'-', 1}}, 0},
        {"two fingers, the button's last", {{'+', 2}, {'+', 1}, {'-', 2}, {'-', 1}}, 0},
        {"two fingers, the other lifted first", {{'+', 1}, {'+', 2}, {'-', 1}, {'-', 2}}, 0},
        {"a hand of three", {{'+', 1}, {'+', 2}, {'+', 3}, {'-', 2}, {'-', 3}, {'-', 1}}, 0},
        {"one tap after another", {{'+', 2}, {'-', 2}, {'+', 1}, {'-', 1}}, 1},
    };
    for (const Case& c : cases) {
        const int before = clicks;
        const uint64_t sounded = starts("B");
        for (const auto& [step, finger] : c.steps) {
            const float x = finger == 1 ? 50.0f : 150.0f + 10.0f * static_cast<float>(finger);
            if (step == '+')
                router->down(finger, x, 50 + 100 * (finger > 1));
            else
                router->up(finger, x, 50 + 100 * (finger > 1));
        }
        EXPECT_EQ(clicks - before, c.clicks) << c.what;
        if (c.steps.size() > 2) {
            EXPECT_GT(starts("B"), sounded) << c.what << ": the keys under the hand still sound";
        }
    }
}

TEST_F(PointerTest, AHoldButtonClicksOnlyAfterItsHold)
{
    get<Button>("Go").hold = 1.0f;
    router->down(1, 50, 50);
    frames(30);
    router->up(1, 50, 50);
    EXPECT_EQ(clicks, 0);
    router->down(1, 50, 50);
    frames(61);
    router->up(1, 50, 50);
    EXPECT_EQ(clicks, 1);
}

// A grown-up holding the button sees the hold come: a halo fills around it, and goes when the
// finger lifts (or the touch is cancelled).
TEST_F(PointerTest, AHeldButtonShowsItsHoldFillingAroundIt)
{
    get<Button>("Go").hold = 1.0f;
    auto ring = [this]() -> float {
        DrawList list;
        build_draw_list(*app->scene(), 400, 200, list);
        for (const DrawCmd& c : list.cmds)
            if (c.fill_method == FillMethod::radial && c.rect.x < 0)
                return c.fill;
        return -1;
    };
    EXPECT_EQ(ring(), -1);
    router->down(1, 50, 50);
    frames(30);
    EXPECT_NEAR(ring(), 0.5f, 0.03f);
    router->up(1, 50, 50);
    EXPECT_EQ(ring(), -1);
    router->down(2, 50, 50);
    frames(6);
    EXPECT_GT(ring(), 0);
    router->cancel(2);
    EXPECT_EQ(ring(), -1);
}

TEST_F(PointerTest, SlidersFollowTheFingerAndDropdownsStepOnATap)
{
    scene(R"({"scene": "T", "objects": [
        {"name": "Volume", "rect": [0, 0, 0.5, 0.2], "components": [{"kind": "Image"}, {"kind": "Slider", "value": 0.8, "track": 0.3}]},
        {"name": "Songs", "rect": [0.5, 0, 0.5, 0.2], "components": [{"kind": "Image"}, {"kind": "Dropdown", "options": ["a", "b", "c"], "selected": 2}]}]})");
    app->request_load("T");
    frames(1);
    std::vector<float> values;
    get<Slider>("Volume").on_change.listen([&](float v) { values.push_back(v); });
    // The knob travels between half its width in from each end: here a 200 x 40 rectangle's
    // track is 12 high and the knob 18 across, so it runs from x 9 to 191.
    const SliderShape shape = slider_shape(get<Slider>("Volume"), screen_rect(obj("Volume"), 400, 200));
    ASSERT_FLOAT_EQ(shape.from, 9);
    ASSERT_FLOAT_EQ(shape.to, 191);
    router->down(1, 54.5f, 1);  // a quarter of the way along, far above the thin track
    router->move(1, 500, 20);   // past the end: clamped
    router->up(1, 500, 20);
    router->down(3, 4, 39);     // at the bottom edge, left of where the knob can go: the start
    router->up(3, 4, 39);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 1.0f, 0.0f}));

    std::vector<int32_t> picked;
    get<Dropdown>("Songs").on_change.listen([&](int32_t i) { picked.push_back(i); });
    router->down(2, 300, 20);
    router->up(2, 300, 20);     // round to the first
    router->down(2, 300, 20);
    router->up(2, 300, 100);    // lifted elsewhere: nothing
    router->down(2, 300, 20);
    router->up(2, 310, 25);
    EXPECT_EQ(picked, (std::vector<int32_t>{0, 1}));
}

TEST_F(PointerTest, AnOverlayTakesTheLandingFingerAndCloses)
{
    bool closed = false;
    app->set_overlay([&] {
        closed = true;
        app->clear_overlay();
    });
    router->down(1, 150, 150);
    router->move(1, 250, 150);
    router->up(1, 250, 150);
    EXPECT_TRUE(closed);
    EXPECT_EQ(starts("B"), 0u);
    EXPECT_EQ(starts("C"), 0u);
    router->down(1, 150, 150);
    EXPECT_EQ(starts("B"), 1u);
}

TEST_F(PointerTest, AFingerDownBeforeAnOverlayCameUpNoLongerReachesTheScene)
{
    router->down(1, 50, 150);  // on A
    router->down(2, 50, 50);   // on the Go button
    ASSERT_EQ(starts("A"), 1u);
    app->set_overlay([&] { app->clear_overlay(); });
    router->move(1, 150, 150);  // slides onto B under the overlay
    router->up(2, 50, 50);
    EXPECT_EQ(starts("B"), 0u);
    EXPECT_EQ(clicks, 0);
    // It stays with the overlay after the overlay has gone, until it lifts.
    app->clear_overlay();
    router->move(1, 250, 150);
    EXPECT_EQ(starts("C"), 0u);
    router->up(1, 250, 150);
    router->down(1, 250, 150);
    EXPECT_EQ(starts("C"), 1u);
}

TEST_F(PointerTest, TheDrawListTintsButtonsWithoutTouchingTheirImages)
{
    auto& img = get<Image>("Go");
    img.color = {1, 0.5f, 0.5f, 1};
    auto& b = get<Button>("Go");
    b.disabled_tint = {0.5f, 0.5f, 0.5f, 1};
    b.pressable = false;
    DrawList list;
    build_draw_list(*app->scene(), 400, 200, list);
    const auto it = std::find_if(list.cmds.begin(), list.cmds.end(), [](const DrawCmd& c) {
        return c.kind == DrawCmd::Kind::rect && c.rect.x == 0 && c.rect.y == 0 && c.rect.w == 100;
    });
    ASSERT_NE(it, list.cmds.end());
    EXPECT_EQ(it->color, (Color{0.5f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(img.color, (Color{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(list.cmds.back().kind, DrawCmd::Kind::rect);  // the cover, painted last
}

// A pad part-way through its clip: the part not yet filled and the filled part both carry its
// picture, so a painter that masks the picture by the fill still shows it whole.
TEST_F(PointerTest, APartFilledImageShowsItsPictureWhole)
{
    auto& img = get<Image>("Go");
    img.sprite.name = "star";
    img.fill_method = FillMethod::radial;
    img.fill = 0.4f;
    DrawList list;
    build_draw_list(*app->scene(), 400, 200, list);
    std::vector<const DrawCmd*> at;
    for (const DrawCmd& c : list.cmds)
        if (c.kind == DrawCmd::Kind::rect && c.rect.x == 0 && c.rect.y == 0 && c.rect.w == 100)
            at.push_back(&c);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0]->fill_method, FillMethod::none) << "the unfilled part, under";
    EXPECT_EQ(at[0]->picture, "star");
    EXPECT_EQ(at[1]->fill_method, FillMethod::radial);
    EXPECT_EQ(at[1]->picture, "star");
}

}  // namespace
}  // namespace lk::test
