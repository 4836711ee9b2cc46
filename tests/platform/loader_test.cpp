// Scene files: a good file builds the scene it describes; a bad one is refused with
// "file: object path: field: what was expected" for its first fault, never a crash.
#include <fstream>

#include "platform/fx/effects.h"
#include "platform/ui/widgets.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

class LoaderTest : public AppFixture {
protected:
    std::string fault(const std::string& text)
    {
        SilentHost silent;
        TextScenes none(registry, clips);
        App bare(silent, none);
        try {
            SceneLoader(registry, clips).build(bare, Json::parse(text), "t.json");
        } catch (const LoadError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(LoaderTest, AGoodFileBuildsObjectsFieldsAndBindings)
{
    scene(R"({"scene": "Song_Mode", "objects": [
        {"name": "Panel", "rect": [0.1, 0.2, 0.5, 0.25], "active": false,
         "components": [{"kind": "Image", "color": [1, 0.5, 0], "fill": 0.25, "fill_method": "vertical"}],
         "children": [{"name": "Title", "components": [{"kind": "Text", "text": "Hello", "enabled": false}]}]},
        {"name": "Go", "components": [{"kind": "Button", "pressable": false,
            "on_click": [{"target": "Shell", "call": "levelchanger.FadeToLevel", "arg": 1}]}]},
        {"name": "Fader", "components": [{"kind": "Animator", "animations": [
            {"name": "Out", "trigger": "FadeOut", "length": 0.5}]}]},
        {"name": "Shell", "components": [{"kind": "levelchanger", "animator": "Fader"}]}]})");
    start();
    SceneObject& panel = obj("Panel");
    EXPECT_FALSE(panel.active_self());
    EXPECT_EQ(panel.rect, (Rect{0.1f, 0.2f, 0.5f, 0.25f}));
    const auto& img = panel.require<Image>();
    EXPECT_EQ(img.color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(img.fill, 0.25f);
    EXPECT_EQ(img.fill_method, FillMethod::vertical);
    EXPECT_FALSE(get<Text>("Panel/Title").enabled());
    EXPECT_EQ(get<Text>("Panel/Title").text, "Hello");

    auto& go = get<Button>("Go");
    EXPECT_FALSE(go.click());
    go.pressable = true;
    EXPECT_TRUE(go.click());
    EXPECT_EQ(get<Animator>("Fader").state(), "Out");
}

TEST_F(LoaderTest, TheFirstFaultIsReportedWithFileObjectAndField)
{
    const std::string shell = R"({"name": "Fader", "components": [{"kind": "Animator"}]},)";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"unknown field", R"({"scene": "S", "objects": [{"name": "A", "components": [{"kind": "Image", "colour": [1,1,1]}]}]})",
         "t.json: A: Image.colour: unknown field (Image has color, sprite, fill, fill_method, corner, raycast, enabled)"},
        {"wrong type", R"({"scene": "S", "objects": [{"name": "A", "children": [{"name": "B", "components": [{"kind": "Button", "pressable": "yes"}]}]}]})",
         "t.json: A/B: Button.pressable: expected true or false"},
        {"colour out of range", R"({"scene": "S", "objects": [{"name": "A", "components": [{"kind": "Image", "color": [2, 0, 0, 1]}]}]})",
         "t.json: A: Image.color: expected a colour [r, g, b] or [r, g, b, a] of numbers 0..1"},
        {"missing object", R"({"scene": "S", "objects": [{"name": "Shell", "components": [{"kind": "levelchanger", "animator": "Fadr"}]}]})",
         "t.json: Shell: levelchanger.animator: no object at path 'Fadr'"},
        {"object lacks the component", "{\"scene\": \"S\", \"objects\": [{\"name\": \"X\"}, {\"name\": \"Shell\", \"components\": [{\"kind\": \"levelchanger\", \"animator\": \"X\"}]}]}",
         "t.json: Shell: levelchanger.animator: object 'X' has no Animator"},
        {"required field absent", "{\"scene\": \"S\", \"objects\": [" + shell + R"({"name": "Shell", "components": [{"kind": "levelchanger"}]}]})",
         "t.json: Shell: levelchanger.animator: missing (expected an object path (string))"},
        {"required field null", "{\"scene\": \"S\", \"objects\": [" + shell + R"({"name": "Shell", "components": [{"kind": "levelchanger", "animator": null}]}]})",
         "t.json: Shell: levelchanger.animator: required (expected an object path (string), not null)"},
        {"field the code sets", "{\"scene\": \"S\", \"objects\": [" + shell + R"({"name": "Shell", "components": [{"kind": "levelchanger", "animator": "Fader", "levelToLoad": 3}]}]})",
         "t.json: Shell: levelchanger.levelToLoad: set by the code at run time, not by the scene"},
        {"unknown kind", R"({"scene": "S", "objects": [{"name": "A", "components": [{"kind": "Sprite"}]}]})",
         "t.json: A: components[0].kind: unknown component kind 'Sprite'"},
        {"unknown operation", R"({"scene": "S", "objects": [{"name": "M", "components": [{"kind": "Menu"}, {"kind": "Button", "on_click": [{"target": "M", "call": "Menu.Quit"}]}]}]})",
         "t.json: M: Button.on_click[0].call: Menu has no operation 'Quit'"},
        {"binding target lacks the type", R"({"scene": "S", "objects": [{"name": "M", "components": [{"kind": "Button", "on_click": [{"target": "M", "call": "Menu.Song"}]}]}]})",
         "t.json: M: Button.on_click[0].target: object 'M' has no Menu"},
        {"argument of the wrong type", R"({"scene": "S", "objects": [{"name": "U", "components": [{"kind": "UIEvents"}, {"kind": "Button", "on_click": [{"target": "U", "call": "UIEvents.RateUsButtonEvent", "arg": 5}]}]}]})",
         "t.json: U: Button.on_click[0].arg: expected a string"},
        {"argument missing", R"({"scene": "S", "objects": [{"name": "U", "components": [{"kind": "UIEvents"}, {"kind": "Button", "on_click": [{"target": "U", "call": "UIEvents.RateUsButtonEvent"}]}]}]})",
         "t.json: U: Button.on_click[0].arg: missing (UIEvents.RateUsButtonEvent takes a string)"},
        {"nameless object", R"({"scene": "S", "objects": [{"name": "A", "children": [{"rect": [0,0,1,1]}]}]})",
         "t.json: A/children[0]: name: expected a non-empty string"},
        {"unknown object key", R"({"scene": "S", "objects": [{"name": "A", "visible": true}]})",
         "t.json: A: visible: unknown key (an object has name, active, rect, components, children, comment)"},
        {"bad rect", R"({"scene": "S", "objects": [{"name": "A", "rect": [0, 0, 1]}]})",
         "t.json: A: rect: expected [x, y, width, height] as fractions of the parent"},
        {"no objects", R"({"scene": "S"})", "t.json: -: objects: missing (expected a list of objects)"},
        {"animation without a name", R"({"scene": "S", "objects": [{"name": "F", "components": [{"kind": "Animator", "animations": [{"length": 1}]}]}]})",
         "t.json: F: Animator.animations[0].name: missing (expected a string)"},
        {"unreadable clip", R"({"scene": "S", "objects": [{"name": "K", "components": [{"kind": "AudioPlayer", "clip": "t/broken.ogg"}]}]})",
         "t.json: K: AudioPlayer.clip: " + test_assets() + "/t/broken.ogg: not a readable Ogg Vorbis file"},
        {"missing clip file", R"({"scene": "S", "objects": [{"name": "K", "components": [{"kind": "AudioPlayer", "clip": "nothing/here.wav"}]}]})",
         "t.json: K: AudioPlayer.clip: " + test_assets() + "/nothing/here.wav: cannot open clip file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fault(c.text), c.message) << c.what;
}

TEST_F(LoaderTest, CheckReportsSyntaxErrorsWithLineAndColumn)
{
    const std::string path = ::testing::TempDir() + "/broken_" + std::to_string(::getpid()) + ".json";
    std::ofstream(path) << "{\n  \"scene\": \"S\",\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}\n";
    const std::string msg = check_scene_file(path, registry, clips);
    EXPECT_TRUE(msg.starts_with(path + ": -: -: invalid JSON at line 4, column 18: syntax error")) << msg;
    EXPECT_EQ(check_scene_file(::testing::TempDir() + "/absent.json", registry, clips),
              ::testing::TempDir() + "/absent.json: -: -: cannot open the file");
}

TEST_F(LoaderTest, ShippedScenesHaveTheNamedObjectsInTheBuildOrder)
{
    std::ostringstream out, diag;
    HeadlessApp happ(LK_SOURCE_DIR, out, diag);
    const char* names[] = {"AutoBTN", "AutoStopButton", "Changing", "AdsPanel", "Record_2", "Record_3"};
    const char* scenes_in_order[] = {"Song_Mode", "Record_Mode"};
    for (int index = 0; index < 2; ++index) {
        happ.app().load_now(static_cast<size_t>(index));
        Scene& s = *happ.app().scene();
        EXPECT_EQ(s.name(), scenes_in_order[index]);
        for (const char* n : names)
            EXPECT_NE(s.find(n), nullptr) << s.name() << " lacks " << n;
    }
    EXPECT_TRUE(diag.str().empty()) << diag.str();
}

}  // namespace
}  // namespace lk::test
