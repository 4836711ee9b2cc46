// The engine's mechanisms: start and update order, weak handles across a scene change,
// deferred loads, routine timing on the virtual clock, listener order and dispatch errors.
#include <string>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/widgets.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

std::vector<std::string> g_calls;

// A behaviour that writes down what the engine does with it.
class Probe final : public Behaviour {
public:
    LK_KIND(Probe)
    std::string tag;
    Ref<SceneObject> other;

    void start() override { g_calls.push_back(tag + ".start"); }
    void update() override
    {
        g_calls.push_back(tag + ".update");
        if (!load_on_update.empty()) {
            app().request_load(load_on_update);
            g_calls.push_back(tag + ".after-request");
            load_on_update.clear();
        }
    }
    void pointer_enter() override { g_calls.push_back(tag + ".enter"); }
    void end() override
    {
        // Its scene is still whole: the other objects can be read.
        g_calls.push_back(tag + ".end" + (scene().find("P") ? "" : " alone"));
    }

    void Note() { g_calls.push_back(tag + ".note"); }
    // Changes something, then needs a missing reference: the change must stay.
    void Partial()
    {
        g_calls.push_back(tag + ".partial-before");
        other->set_active(false);
        g_calls.push_back(tag + ".partial-after");
    }
    void Wait(float seconds)
    {
        app().after(*this, seconds, [this, seconds] {
            g_calls.push_back(tag + ".resumed " + std::to_string(app().frame_index()));
            if (chain > 0) {
                --chain;
                Wait(seconds);
            }
        });
    }
    int32_t chain = 0;
    std::string load_on_update;

    static void describe(TypeBuilder<Probe>& b)
    {
        b.field("tag", &Probe::tag)
            .field("other", &Probe::other)
            .field("chain", &Probe::chain, Range{0, 100})
            .op("Note", &Probe::Note)
            .op("Partial", &Probe::Partial)
            .op("Wait", &Probe::Wait, Range{0, 60});
    }
};

class EngineTest : public AppFixture {
protected:
    EngineTest()
    {
        registry.add<Probe>(&Probe::describe);
        g_calls.clear();
    }
};

const char* kTwoScenes[] = {
    R"({"scene": "A", "objects": [
        {"name": "P", "components": [{"kind": "Probe", "tag": "a"}],
         "children": [{"name": "Q", "components": [{"kind": "Probe", "tag": "q"}]}]},
        {"name": "Hidden", "active": false, "components": [{"kind": "Probe", "tag": "h"}]},
        {"name": "Key", "components": [{"kind": "AudioPlayer"}, {"kind": "Button"}]}]})",
    R"({"scene": "B", "objects": [{"name": "P", "components": [{"kind": "Probe", "tag": "b"}]}]})",
};

TEST_F(EngineTest, StartRunsOnceBeforeTheFirstUpdateInTreeOrderAndInactiveObjectsWait)
{
    scene(kTwoScenes[0]);
    start();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.start", "q.start"}));
    g_calls.clear();
    frames(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.update", "q.update", "a.update", "q.update"}));

    // Found by name while inactive; starts when made active, before its first update.
    SceneObject* hidden = app->scene()->find("Hidden");
    ASSERT_NE(hidden, nullptr);
    g_calls.clear();
    hidden->set_active(true);
    frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"h.start", "a.update", "q.update", "h.update"}));
}

TEST_F(EngineTest, LoadIsCarriedOutAfterTheFrameAndHandlesIntoTheOldSceneReadEmpty)
{
    scene(kTwoScenes[0]);
    scene(kTwoScenes[1]);
    start();
    Weak<SceneObject> old_object = &obj("P");
    Weak<AudioPlayer> old_player = &get<AudioPlayer>("Key");
    Ref<SceneObject> required = &obj("P/Q");
    get<Probe>("P").load_on_update = "B";
    g_calls.clear();
    frames(1);
    // The requesting call and the rest of the frame complete in the old scene.
    // Started behaviours of the old scene end once, before anything of it is freed; the
    // hidden one never started, so it does not end.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.update", "a.after-request", "q.update", "a.end", "q.end",
                                                 "b.start"}));
    EXPECT_EQ(app->scene()->name(), "B");
    EXPECT_EQ(host.lines.back(), "scene B");
    EXPECT_TRUE(old_object.empty());
    EXPECT_TRUE(old_player.empty());
    EXPECT_TRUE(required.ended());
    EXPECT_THROW(required->name(), SceneError);
}

TEST_F(EngineTest, LastLoadRequestWinsAndUnknownScenesAreRefused)
{
    scene(kTwoScenes[0]);
    scene(kTwoScenes[1]);
    start();
    EXPECT_FALSE(app->request_load("Nowhere"));
    EXPECT_FALSE(app->request_load(2));
    EXPECT_FALSE(app->request_load(-1));
    EXPECT_FALSE(app->load_pending());
    EXPECT_TRUE(app->request_load(1));
    EXPECT_TRUE(app->request_load("A"));
    frames(1);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"scene A", "scene A"}));
    // Reloading the shown scene starts every behaviour afresh.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.start"), 2);
}

TEST_F(EngineTest, RoutinesResumeInTheFirstFrameAtOrPastTheirDueTime)
{
    scene(kTwoScenes[0]);
    start();
    auto& p = get<Probe>("P");
    p.chain = 2;
    p.Wait(1.0f);  // between frames, at time 0
    g_calls.clear();
    frames(181);
    std::vector<std::string> resumed;
    for (const auto& c : g_calls)
        if (c.starts_with("a.resumed"))
            resumed.push_back(c);
    // 60 fps: frames 60, 120 and 180 are exactly 1, 2 and 3 s.
    EXPECT_EQ(resumed, (std::vector<std::string>{"a.resumed 60", "a.resumed 120", "a.resumed 180"}));
    EXPECT_EQ(app->routine_count(), 0u);
}

TEST_F(EngineTest, AnEventBetweenFramesKeepsItsOwnTimeAndFramesKeepTheirStep)
{
    scene(kTwoScenes[0]);
    start();
    auto& key = get<AudioPlayer>("Key");
    key.set_clip(Clip::silence("two seconds", 2.0));
    frames(30);  // 0.5 s
    key.play();
    app->set_event_time(0.51);  // a touch 10 ms after the frame
    EXPECT_DOUBLE_EQ(app->now(), 0.51);
    app->set_event_time(0.4);  // the clock never runs back
    EXPECT_DOUBLE_EQ(app->now(), 0.51);
    auto& p = get<Probe>("P");
    p.Wait(0.1f);  // due at 0.61: frame 37 (0.617 s), not frame 36 (0.6 s)
    g_calls.clear();
    frames(1);
    EXPECT_NEAR(key.position(), 1.0 / 60, 1e-6) << "the frame still advances a whole frame";
    frames(6);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.resumed 37"), 1);
    EXPECT_EQ(std::count_if(g_calls.begin(), g_calls.end(), [](const std::string& c) { return c.starts_with("a.resumed"); }), 1);
}

TEST_F(EngineTest, AZeroWaitStartedByARoutineWaitsForTheNextFrame)
{
    scene(kTwoScenes[0]);
    start();
    auto& p = get<Probe>("P");
    p.chain = 1;
    p.Wait(0.0f);
    g_calls.clear();
    frames(3);
    std::vector<std::string> resumed;
    for (const auto& c : g_calls)
        if (c.starts_with("a.resumed"))
            resumed.push_back(c);
    EXPECT_EQ(resumed, (std::vector<std::string>{"a.resumed 1", "a.resumed 2"}));
}

TEST_F(EngineTest, ARoutineEndsWithItsOwnersScene)
{
    scene(kTwoScenes[0]);
    scene(kTwoScenes[1]);
    start();
    get<Probe>("P").Wait(0.5f);
    app->request_load("B");
    frames(60);
    for (const auto& c : g_calls)
        EXPECT_FALSE(c.starts_with("a.resumed")) << c;
    EXPECT_EQ(app->routine_count(), 0u);
}

TEST_F(EngineTest, ClassWideStateOutlivesSceneLoads)
{
    struct Counter : SharedState {
        int presses = 0;
    };
    scene(kTwoScenes[0]);
    scene(kTwoScenes[1]);
    start();
    app->shared<Counter>().presses = 3;
    app->request_load("B");
    frames(1);
    EXPECT_EQ(app->shared<Counter>().presses, 3);
}

TEST_F(EngineTest, ClickReachesBindingsThenListenersOnlyWhenPressableAndEnabled)
{
    scene(R"({"scene": "A", "objects": [
        {"name": "P", "components": [{"kind": "Probe", "tag": "p"}]},
        {"name": "B", "components": [{"kind": "Button",
            "on_click": [{"target": "P", "call": "Probe.Note"}, {"target": "P", "call": "Probe.Partial"}]}]}]})");
    start();
    auto& button = get<Button>("B");
    button.on_click.listen([] { g_calls.push_back("listener1"); });
    button.on_click.listen([] { g_calls.push_back("listener2"); });
    g_calls.clear();

    // Partial fails part-way on its empty reference; the other calls still run.
    EXPECT_TRUE(button.click());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.note", "p.partial-before", "listener1", "listener2"}));
    ASSERT_EQ(host.diagnostics.size(), 1u);
    EXPECT_NE(host.diagnostics[0].find("Probe.Partial on P"), std::string::npos);

    struct Case {
        bool pressable, enabled, active;
    };
    for (Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
        button.pressable = c.pressable;
        button.set_enabled(c.enabled);
        button.object().set_active(c.active);
        g_calls.clear();
        EXPECT_FALSE(button.click());
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(EngineTest, AMissingReferenceEndsTheOperationWithEarlierChangesKept)
{
    scene(R"({"scene": "A", "objects": [
        {"name": "P", "components": [{"kind": "Probe", "tag": "p", "other": "Q"}]},
        {"name": "Q"}]})");
    start();
    auto& p = get<Probe>("P");
    app->guard("first", [&] { p.Partial(); });
    EXPECT_FALSE(obj("Q").active_self());
    EXPECT_EQ(g_calls.back(), "p.partial-after");
    p.other.reset();
    g_calls.clear();
    EXPECT_FALSE(app->guard("second", [&] { p.Partial(); }));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"p.partial-before"}));
}

TEST_F(EngineTest, PointerEnterReachesEveryEnabledBehaviourOfAnActiveObject)
{
    scene(kTwoScenes[0]);
    start();
    g_calls.clear();
    app->pointer_enter(obj("P"));
    app->pointer_enter(obj("Hidden"));
    get<Probe>("P/Q").set_enabled(false);
    app->pointer_enter(obj("P/Q"));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.enter"}));
}

TEST_F(EngineTest, DropdownClampsToItsOptionsAndReportsOnlyRealChanges)
{
    scene(R"({"scene": "A", "objects": [{"name": "D", "components": [{"kind": "Dropdown"}]}]})");
    start();
    auto& d = get<Dropdown>("D");
    std::vector<int32_t> reported;
    d.on_change.listen([&](int32_t i) { reported.push_back(i); });

    d.set_selected(5);  // no options: nothing to select
    EXPECT_EQ(d.selected(), 0);
    d.add_options({"a", "b", "c"});
    struct Step {
        int32_t set, selected;
        std::vector<int32_t> reported;
    };
    const Step steps[] = {
        {0, 0, {}},          // unchanged
        {1, 1, {1}},         // in range
        {64, 2, {1, 2}},     // clamped to the last option
        {3, 2, {1, 2}},      // clamps to the same index: no change reported
        {-1, 0, {1, 2, 0}},  // clamped to the first
    };
    for (const Step& s : steps) {
        d.set_selected(s.set);
        EXPECT_EQ(d.selected(), s.selected) << "set " << s.set;
        EXPECT_EQ(reported, s.reported) << "set " << s.set;
    }
}

// The same rules hold silent (positions follow the clock) and through the mixer.
// Ticking components (players, animations) advance every frame, active or not, in scene order,
// and one added while the scene runs ticks from the next frame on.
TEST_F(EngineTest, EveryTickingComponentAdvancesIncludingOnesAddedLater)
{
    scene(R"({"scene": "A", "objects": [{"name": "K", "components": [{"kind": "AudioPlayer"}]},
        {"name": "Off", "active": false, "components": [{"kind": "AudioPlayer"}]}, {"name": "Bare"}]})");
    start();
    for (const char* name : {"K", "Off"}) {
        get<AudioPlayer>(name).set_clip(Clip::silence("long", 10));
        get<AudioPlayer>(name).play();
    }
    frames(6);
    EXPECT_NEAR(get<AudioPlayer>("K").position(), 0.1f, 1e-5);
    EXPECT_NEAR(get<AudioPlayer>("Off").position(), 0.1f, 1e-5) << "a hidden object's sound plays on";
    // A component on an object that was there, and an object added with one.
    for (bool new_object : {false, true}) {
        auto& p = new_object ? obj("K").add_child("Late").add<AudioPlayer>() : obj("Bare").add<AudioPlayer>();
        p.set_clip(Clip::silence("long", 10));
        p.play();
        frames(6);
        EXPECT_NEAR(p.position(), 0.1f, 1e-5) << (new_object ? "on a new object" : "on an object that was there");
    }
}

class AudioPlayerTest : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AudioPlayerTest, EndOfClipLoopAndRestartRules)
{
    if (GetParam())
        use_mixer();
    scene(R"({"scene": "A", "objects": [{"name": "K", "components": [{"kind": "AudioPlayer"}]}]})");
    start();
    auto& a = get<AudioPlayer>("K");
    a.set_clip(Clip::silence("half", 0.5));
    a.play();
    frames(15);
    EXPECT_TRUE(a.playing());
    EXPECT_NEAR(a.position(), 0.25f, 1e-5);
    frames(20);
    EXPECT_FALSE(a.playing());
    EXPECT_FLOAT_EQ(a.position(), a.clip()->length());

    a.play();  // after an end, from the start
    frames(6);
    EXPECT_NEAR(a.position(), 0.1f, 1e-5);
    a.set_position(0.4f);
    a.play();  // restart from the set position
    frames(3);
    EXPECT_NEAR(a.position(), 0.45f, 1e-5);
    frames(6);  // runs to its end
    EXPECT_FALSE(a.playing());
    a.stop();  // rewinds, also after an end
    frames(1);
    EXPECT_FALSE(a.playing());
    EXPECT_EQ(a.position(), 0.0f);

    a.set_loop(true);
    a.play();
    frames(36);  // 0.6 s into a 0.5 s loop
    EXPECT_TRUE(a.playing());
    EXPECT_NEAR(a.position(), 0.1f, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(SilentAndMixed, AudioPlayerTest, ::testing::Bool());

}  // namespace
}  // namespace lk::test
