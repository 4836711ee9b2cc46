// The mode menu, the fading scene change, the panel toggle and the rating link.
#include "app/config/settings.h"
#include "app/shell/shell.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// Exercises the scene-changing and panel components on one object, Shell, through their methods
// and through the events wired in this text. A load request is only noted and is carried out when
// the frame ends, so tests run a frame before they look at the result. The fade has a second way
// in: its trigger starts FadeOut, whose on_end entry calls OnFadeComplate, and that requests the
// remembered index. Components belong to their scene, so references must be fetched again after
// each load.
const char* kShellScene = R"({"scene": "Song_Mode", "objects": [
    {"name": "Fader", "components": [{"kind": "Image"}, {"kind": "Animator", "animations": [
        {"name": "FadeIn", "trigger": "FadeIn", "length": 0.25, "tracks": [{"property": "Image.alpha", "from": 1, "to": 0}]},
        {"name": "FadeOut", "trigger": "FadeOut", "length": 0.5, "tracks": [{"property": "Image.alpha", "from": 0, "to": 1}],
         "on_end": [{"target": "Shell", "call": "levelchanger.OnFadeComplate"}]}]}]},
    {"name": "Panel", "components": [{"kind": "Image"}, {"kind": "Button"}], "children": [
        {"name": "Exit", "components": [{"kind": "Image"}]},
        {"name": "Puzzle", "components": [{"kind": "Image"}], "children": [{"name": "T", "components": [{"kind": "Text"}]}]},
        {"name": "Real", "components": [{"kind": "Image"}], "children": [{"name": "T", "components": [{"kind": "Text"}]}]}]},
    {"name": "Shell", "components": [{"kind": "Menu"}, {"kind": "levelchanger", "animator": "Fader"},
        {"kind": "Game", "game": "Panel", "exit_button": "Panel/Exit", "puzzle": "Panel/Puzzle",
         "realpiano": "Panel/Real", "puzzle_text": "Panel/Puzzle/T", "realpiano_text": "Panel/Real/T"},
        {"kind": "UIEvents"}]}]})";
// The scene names are the ones the menu and the levelchanger ask for, so they must stay as they
// are. This scene is empty because the tests only check that it was reached.
const char* kOtherScene = R"({"scene": "Record_Mode", "objects": []})";

class ShellTest : public AppFixture {
protected:
    // The order of registration sets the build indexes: Song_Mode is 0 and Record_Mode is 1. The
    // tests that pass numbers rely on this.
    void SetUp() override
    {
        scene(kShellScene);
        scene(kOtherScene);
        start();
    }
    levelchanger& changer() { return get<levelchanger>("Shell"); }
    // A load writes "scene" and the name to the host, so the last line names the latest scene as
    // long as nothing else has been written since.
    std::string loaded() const { return host.lines.back(); }
};

TEST_F(ShellTest, MenuLoadsByNameAfterTheFrameAndReloadingStartsAfresh)
{
    get<Menu>("Shell").Record();
    EXPECT_EQ(app->scene()->name(), "Song_Mode");  // not before the frame ends
    frames(1);
    EXPECT_EQ(loaded(), "scene Record_Mode");

    app->request_load("Song_Mode");
    frames(1);
    changer().FadeToLevel(1);  // no load of its own; marks this instance
    // Asks for the scene that is already running, which must still be rebuilt. The index 1 set
    // above would survive if the old objects were kept.
    get<Menu>("Shell").Song();
    frames(1);
    EXPECT_EQ(loaded(), "scene Song_Mode");
    Json level = registry.type("levelchanger")->field("levelToLoad")->read(changer());
    EXPECT_EQ(level, 0) << "a reloaded scene has a fresh levelchanger";
}

TEST_F(ShellTest, FadingChangeTriggersRemembersAndLoadsByNameInOneCall)
{
    struct Case {
        void (levelchanger::*op)();
        int32_t index;
        const char* scene;
    };
    for (Case c : {Case{&levelchanger::Song, 0, "Song_Mode"}, Case{&levelchanger::Record, 1, "Record_Mode"}}) {
        // Starts each round from a new Song_Mode, so the trigger list holds only what this round
        // sets. The levelchanger is fetched after the load for the same reason.
        app->load_now(0);
        auto& lc = changer();
        (lc.*c.op)();
        EXPECT_EQ(get<Animator>("Fader").triggers_set(), std::vector<std::string>{"FadeOut"});
        EXPECT_EQ(registry.type("levelchanger")->field("levelToLoad")->read(lc), c.index);
        EXPECT_TRUE(app->load_pending());
        // One frame is enough although the fade lasts 0.5 s: these calls request the load
        // themselves and do not wait for the animation to end.
        frames(1);
        EXPECT_EQ(loaded(), std::string("scene ") + c.scene);
    }
}

TEST_F(ShellTest, FadeToLevelAloneLoadsOnlyWhenTheFadeEnds)
{
    changer().FadeToLevel(1);
    EXPECT_FALSE(app->load_pending());
    // 29 frames are about 0.48 s, just short of the end. Two more pass the 0.5 s mark, and the end
    // event then requests the load.
    frames(29);  // the fade lasts 0.5 s
    EXPECT_EQ(app->scene()->name(), "Song_Mode");
    frames(2);
    EXPECT_EQ(loaded(), "scene Record_Mode");
}

TEST_F(ShellTest, AFadeToAnIndexThatCannotLoadComesBack)
{
    // Only indexes 0 and 1 exist, so the load is refused when the fade ends. The screen is covered
    // by then, and a fade back in has to uncover it.
    changer().FadeToLevel(7);
    frames(31);  // the fade has ended and its load was refused
    EXPECT_FALSE(app->load_pending());
    EXPECT_EQ(get<Animator>("Fader").state(), "FadeIn");
    // FadeIn lasts 0.25 s, or 15 frames, and the extra frame lets it come to rest at alpha 0.
    frames(16);
    EXPECT_EQ(get<Image>("Fader").color.a, 0.0f) << "the scene shows again";
    EXPECT_EQ(app->scene()->name(), "Song_Mode");
}

TEST_F(ShellTest, FadeCompleteWithoutAFadeRequestsBuildIndexZero)
{
    app->load_now(0);
    host.lines.clear();
    // The levelchanger is newly loaded and its index is still 0, so the call asks for the first
    // scene.
    changer().OnFadeComplate();
    frames(1);
    EXPECT_EQ(host.lines, std::vector<std::string>{"scene Song_Mode"});
}

TEST_F(ShellTest, WithoutAnAnimatorTheFadeStopsAfterRememberingTheIndex)
{
    auto& lc = changer();
    lc.animator.reset();
    // guard returns false when the call inside it fails. The index is stored before the animator
    // is used and the load is requested after, which is why the first is seen below and the second
    // is not.
    EXPECT_FALSE(app->guard("Record", [&] { lc.Record(); }));
    EXPECT_EQ(registry.type("levelchanger")->field("levelToLoad")->read(lc), 1);
    EXPECT_FALSE(app->load_pending());
}

TEST_F(ShellTest, PanelTogglesExactlyItsSixEnabledFlags)
{
    auto& g = get<Game>("Shell");
    const char* images[] = {"Panel", "Panel/Exit", "Panel/Puzzle", "Panel/Real"};
    const char* texts[] = {"Panel/Puzzle/T", "Panel/Real/T"};
    auto shown = [&](bool on) {
        for (const char* p : images)
            EXPECT_EQ(get<Image>(p).enabled(), on) << p;
        for (const char* p : texts)
            EXPECT_EQ(get<Text>(p).enabled(), on) << p;
    };
    g.SetActiveFalse();
    shown(false);
    // Hiding clears the enabled flags of the images and texts only. The object stays active and
    // its button enabled.
    EXPECT_TRUE(obj("Panel").active_self());
    EXPECT_TRUE(get<Button>("Panel").enabled());
    g.SetActiveTrue();
    shown(true);
    // A second show in a row must change nothing: the call sets the flags and does not flip them.
    g.SetActiveTrue();
    shown(true);

    // An empty field ends the call there; the fields before it have changed.
    g.puzzle.reset();
    EXPECT_FALSE(app->guard("hide", [&] { g.SetActiveFalse(); }));
    EXPECT_FALSE(get<Image>("Panel").enabled());
    EXPECT_FALSE(get<Image>("Panel/Exit").enabled());
    // Real comes after the emptied field in the order of the call, so it is never reached and
    // keeps its flag.
    EXPECT_TRUE(get<Image>("Panel/Real").enabled());
}

TEST_F(ShellTest, RatingLinkAppendsTheIdentifierUnchanged)
{
    const std::string prefix = settings::kStorePagePrefix;
    ASSERT_TRUE(prefix.ends_with("/store/apps/details?id="));
    auto& ui = get<UIEvents>("Shell");
    host.lines.clear();
    // Covers an ordinary identifier, an empty one, which leaves just the prefix, and one with a
    // space and signs that have a meaning in links; each is appended character for character.
    for (const char* id : {"a.b.c", "", "x y&z=1"})
        ui.RateUsButtonEvent(id);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"url " + prefix + "a.b.c", "url " + prefix, "url " + prefix + "x y&z=1"}));
}

}  // namespace
}  // namespace lk::test
