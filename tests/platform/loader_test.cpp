// Scene files: a good file builds the scene it describes; a bad one is refused with
// "file: object path: field: what was expected" for its first fault, never a crash.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/fx/effects.h"
#include "platform/scene/codec.h"
#include "platform/scene/json_file.h"
#include "platform/ui/widgets.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

class LoaderTest : public AppFixture {};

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
         "t.json: A: Image.colour: unknown field (Image has color, sprite, picture_at, fill, fill_method, corner, raycast, enabled)"},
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
         "t.json: K: AudioPlayer.clip: " + test_assets() + "/t/broken.ogg: not a usable Ogg Vorbis clip: not an Ogg file"},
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

// A chain of objects `depth` deep, L0/L1/...; the deepest carries a text.
std::string nested_scene(int depth)
{
    std::string text = R"({"scene": "S", "objects": [)";
    for (int i = 0; i < depth; ++i)
        text += R"({"name": "L)" + std::to_string(i) + "\"" + (i + 1 < depth ? R"(, "children": [)" : "");
    text += R"(, "components": [{"kind": "Text", "text": "deep"}])";
    for (int i = 0; i < depth; ++i)
        text += i + 1 < depth ? "}]" : "}";
    return text + "]}";
}

TEST_F(LoaderTest, ObjectsNestUpToTheDepthLimitAndOneLevelMoreIsRefusedByItsCutPath)
{
    EXPECT_EQ(fault(nested_scene(kMaxObjectDepth)), "");
    EXPECT_EQ(fault(nested_scene(kMaxObjectDepth + 1)),
              "t.json: L0/L1/L2/.../L61/L62/L63: children: nested too deep (expected at most 64 levels of objects)");
    // Deeper still, up to what the JSON reader takes, the same message: the walk stops at the limit.
    EXPECT_EQ(fault(nested_scene(250)), fault(nested_scene(kMaxObjectDepth + 1)));

    // Paths of deep objects are whole where they are used.
    scene(nested_scene(kMaxObjectDepth));
    start();
    std::string path = "L0";
    for (int i = 1; i < kMaxObjectDepth; ++i)
        path += "/L" + std::to_string(i);
    EXPECT_EQ(obj(path).path(), path);
    EXPECT_EQ(get<Text>(path).text, "deep");
}

TEST_F(LoaderTest, ScenesNestedThousandsDeepAreRefusedByTheJsonReaderWithThePlace)
{
    const std::string text = nested_scene(10000);
    const std::string msg = check_scene_text(text, "deep.json", registry, clips);
    // Each object opens "{" and "children": [": the 513th open bracket is object 256's.
    const size_t at = [&] {
        int depth = 0;
        for (size_t i = 0; i < text.size(); ++i)
            if ((text[i] == '[' || text[i] == '{') && ++depth > kMaxJsonDepth)
                return i;
        return text.size();
    }();
    EXPECT_EQ(msg, "deep.json: -: -: invalid JSON at line 1, column " + std::to_string(at + 1) +
                       ": nested deeper than 512 lists and objects");
}

// Each number a scene can give is refused outside a range an author never needs to pass,
// with the range in the message; values that would have used gigabytes or overflowed a
// float, or that wrap as integers, are among them.
TEST_F(LoaderTest, NumbersOutsideTheirRangeAreRefusedWithTheRange)
{
    auto one = [](const std::string& components, const std::string& extra = "") {
        return R"({"scene": "S", "objects": [{"name": "A")" + extra + R"(, "components": [)" + components + "]}]}";
    };
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {one(R"({"kind": "ParticleEffect", "burst": 20000000})"),
         "t.json: A: ParticleEffect.burst: expected a whole number from 0 to 200"},
        {one(R"({"kind": "ParticleEffect", "burst": 12.5})"),
         "t.json: A: ParticleEffect.burst: expected a whole number from 0 to 200"},
        {one(R"({"kind": "ParticleEffect", "lifetime": 0})"),
         "t.json: A: ParticleEffect.lifetime: expected a number from 0.01 to 60"},
        {one(R"({"kind": "Text", "size": 1e30})"), "t.json: A: Text.size: expected a number from 0 to 2"},
        {one(R"({"kind": "Image", "corner": -0.1})"), "t.json: A: Image.corner: expected a number from 0 to 0.5"},
        {one(R"({"kind": "Image", "fill": 1e39})"), "t.json: A: Image.fill: expected a number from 0 to 1"},
        {one(R"({"kind": "Image", "color": [1, 1, 1e39]})"),
         "t.json: A: Image.color: expected a colour [r, g, b] or [r, g, b, a] of numbers 0..1"},
        {one(R"({"kind": "Pad", "GruoupNo": 18446744073709551615})"),
         "t.json: A: Pad.GruoupNo: expected a whole number from 0 to 1000"},
        {one(R"({"kind": "Dropdown", "selected": -1})"),
         "t.json: A: Dropdown.selected: expected a whole number from 0 to 1000"},
        {one(R"({"kind": "Slider", "max": 1e39})"), "t.json: A: Slider.max: expected a number from -10000 to 10000"},
        {one(R"({"kind": "AudioPlayer", "volume": 2})"), "t.json: A: AudioPlayer.volume: expected a number from 0 to 1"},
        {one(R"({"kind": "Button", "hold": 1e300})"), "t.json: A: Button.hold: expected a number from 0 to 60"},
        {one(R"({"kind": "Animation", "animations": [{"name": "x", "length": 0}]})"),
         "t.json: A: Animation.animations[0].length: expected a number from 0.001 to 3600"},
        {one(R"({"kind": "Animator", "animations": [{"name": "x", "tracks": [{"property": "scale", "to": 1e39}]}]})"),
         "t.json: A: Animator.animations[0].tracks[0].to: expected a number from -1000 to 1000"},
        {one(R"({"kind": "Sliders"}, {"kind": "Button", "on_click": [{"target": "A", "call": "Sliders.VolumeChange", "arg": 1e30}]})"),
         "t.json: A: Button.on_click[0].arg: expected a number from 0 to 1"},
        {one(R"({"kind": "Image"})", R"(, "rect": [0, 0, 1e39, 1])"),
         "t.json: A: rect[2]: expected a width from 0 to 100 (fractions of the parent)"},
        {one(R"({"kind": "Image"})", R"(, "rect": [-1000, 0, 1, 1])"),
         "t.json: A: rect[0]: expected an x from -100 to 100 (fractions of the parent)"},
        {one(R"({"kind": "Image"})", R"(, "rect": [0, 0, 1, -0.5])"),
         "t.json: A: rect[3]: expected a height from 0 to 100 (fractions of the parent)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fault(c.text), c.message) << c.text;

    // The largest unsigned JSON integer is not -1 in a range that holds -1.
    int32_t v = 0;
    EXPECT_THROW(RangedCodec<int32_t>::load(v, Json::parse("18446744073709551615"), Range{-5, 5}), FieldError);
    RangedCodec<int32_t>::load(v, Json::parse("-5"), Range{-5, 5});
    EXPECT_EQ(v, -5);
}

// Every number field of every registered type, engine and app alike: its bounds load and
// the nearest values beyond them are refused, in a list too, with the range in the message.
TEST_F(LoaderTest, EveryNumberFieldTakesItsBoundsAndRefusesWhatLiesBeyond)
{
    SilentHost silent;
    App bare(silent, scenes);
    Scene scratch("scratch", bare);
    LoadContext ctx(scratch, clips);
    int checked = 0;
    for (const auto& type : registry.types())
        for (const FieldInfo& f : type->fields) {
            if (!f.range)
                continue;
            SCOPED_TRACE(type->name + "." + f.name);
            SceneObject& o = scratch.add_root(type->name);
            Component& c = o.add_component(type->make());
            const bool list = f.expected.starts_with("a list");
            const bool whole = f.expected.find("whole") != std::string::npos;
            auto value = [&](double v) { return list ? Json::array({v, v}) : Json(v); };
            auto whole_value = [&](double v) {
                return list ? Json::array({static_cast<int64_t>(v)}) : Json(static_cast<int64_t>(v));
            };
            for (const double bound : {f.range->min, f.range->max}) {
                EXPECT_NO_THROW(f.load(c, whole ? whole_value(bound) : value(bound), ctx)) << bound;
                EXPECT_NE(f.read(c).dump(), "null");
            }
            const double below = whole ? f.range->min - 1 : std::nextafter(f.range->min, -1e300);
            const double above = whole ? f.range->max + 1 : std::nextafter(f.range->max, 1e300);
            for (const double beyond : {below, above, 1e39, -1e39}) {
                try {
                    f.load(c, whole && std::fabs(beyond) < 1e18 ? whole_value(beyond) : value(beyond), ctx);
                    ADD_FAILURE() << "accepted " << beyond;
                } catch (const FieldError& e) {
                    EXPECT_NE(std::string(e.what()).find(range_expected(whole, *f.range)), std::string::npos) << e.what();
                }
            }
            ++checked;
        }
    // The engine's and the app's number fields, counted so a new one is not missed by a typo.
    EXPECT_GE(checked, 15);
}

TEST_F(LoaderTest, ABurstPlayedAgainAndAgainKeepsItsParticlesBounded)
{
    scene(R"({"scene": "S", "objects": [{"name": "A", "components": [{"kind": "ParticleEffect", "burst": 200}]}]})");
    start();
    auto& fx = get<ParticleEffect>("A");
    for (int i = 0; i < 100; ++i)
        fx.play();
    EXPECT_EQ(fx.particles().size(), ParticleEffect::kMaxParticles);
    EXPECT_EQ(fx.plays(), 100u);
}

TEST_F(LoaderTest, ClipNamesStayInsideTheAssetsFolder)
{
    const std::string expected = "t.json: K: AudioPlayer.clip: expected a clip file name under assets/, ";
    const std::pair<const char*, const char*> cases[] = {
        {"../../etc/passwd.wav", "without '..'"},
        {"t/../../x.wav", "without '..'"},
        {"/etc/passwd.wav", "not an absolute path"},
        {"t//0.5.wav", "without empty or '.' parts"},
        {"./t/0.5.wav", "without empty or '.' parts"},
        {"t\\\\0.5.wav", "without control characters or '\\'"},
        {"t/0.5.wav\\u0000.ogg", "without control characters or '\\'"},
        {"", "not an empty name"},
    };
    for (const auto& [name, why] : cases)
        EXPECT_EQ(fault(R"({"scene": "S", "objects": [{"name": "K", "components": [{"kind": "AudioPlayer", "clip": ")" +
                        std::string(name) + "\"}]}]}"),
                  expected + why)
            << name;
    EXPECT_EQ(fault(R"({"scene": "S", "objects": [{"name": "K", "components": [{"kind": "AudioPlayer", "clip": "t/0.5.wav"}]}]})"), "");
}

TEST_F(LoaderTest, ScenesHaveAtMostSoManyObjectsAndComponents)
{
    std::string objects, components;
    for (size_t i = 0; i <= kMaxSceneObjects; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "o"})";
    for (size_t i = 0; i <= kMaxSceneComponents; ++i)
        components += std::string(i ? "," : "") + R"({"kind": "Image"})";
    EXPECT_EQ(fault(R"({"scene": "S", "objects": [)" + objects + "]}"),
              "t.json: objects[4096]: -: too many objects (expected at most 4096 in a scene)");
    EXPECT_EQ(fault(R"({"scene": "S", "objects": [{"name": "A", "components": [)" + components + "]}]}"),
              "t.json: A: components[8192]: too many components (expected at most 8192 in a scene)");
}

// The build order and the scene files it lists, each a folder or out of range in turn.
TEST_F(LoaderTest, BuildOrderFaultsNameTheFileAndThePlace)
{
    const std::string dir = ::testing::TempDir() + "/lk_build_" + std::to_string(::getpid());
    const std::string scene_text = R"({"scene": "A", "objects": [{"name": "X"}]})";
    struct Case {
        const char* what;
        std::string build, scene;  // build.json's text ("/" for a folder), and a.json's
        std::string message;       // after the folder and "/"
    };
    const Case cases[] = {
        {"build order is a folder", "/", scene_text, "build.json: -: -: is a folder, not a file"},
        {"a number out of range", "{\"scenes\": [{\"name\": \"A\", \"file\": \"a.json\"}],\n \"version\": 1e309}",
         scene_text, "build.json: -: -: invalid JSON at line 2, column 13: number out of range: 1e309"},
        {"a scene file is a folder", R"({"scenes": [{"name": "A", "file": "a.json"}]})", "/",
         "a.json: -: -: is a folder, not a file"},
        {"a scene file out of range", R"({"scenes": [{"name": "A", "file": "a.json"}]})",
         R"({"scene": "A", "objects": [{"name": "X", "rect": [0, 0, -1e400, 1]}]})",
         "a.json: -: -: invalid JSON at line 1, column 57: number out of range: -1e400"},
        {"an empty file name", R"({"scenes": [{"name": "A", "file": ""}]})", scene_text,
         "build.json: -: scenes[0].file: expected a file name in the same folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const auto& [name, text] : {std::pair{"build.json", c.build}, std::pair{"a.json", c.scene}}) {
            if (text == "/")
                std::filesystem::create_directory(dir + "/" + name);
            else
                std::ofstream(dir + "/" + name) << text;
        }
        try {
            SceneFiles files(dir, registry, clips);
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), dir + "/" + c.message);
        }
    }
    // A file listed twice is read once and builds under each name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/build.json") << R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "A", "file": "a.json"}]})";
    std::ofstream(dir + "/a.json") << scene_text;
    SceneFiles twice(dir, registry, clips);
    EXPECT_EQ(twice.scene_count(), 2u);
    std::filesystem::remove_all(dir);
}

// The page reads each scene file when it first builds it: a fault in a later file does not
// stop the start, and building that scene (as the check after the first frame does) reports
// it as the start would have.
TEST_F(LoaderTest, ScenesReadWhenBuiltReportTheirFaultsAtTheirBuildAsAtStart)
{
    scene(R"({"scene": "S", "objects": []})");
    start();  // an app to build them in
    const std::string dir = ::testing::TempDir() + "/lk_when_built_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/build.json")
        << R"({"scenes": [{"name": "A", "file": "a.json"}, {"name": "B", "file": "b.json"}, {"name": "A", "file": "a.json"}]})";
    std::ofstream(dir + "/a.json") << R"({"scene": "A", "objects": [{"name": "O"}]})";
    std::ofstream(dir + "/b.json") << R"({"scene": "B", "objects": [}})";
    std::string at_start;
    try {
        SceneFiles files(dir, registry, clips);
        ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
        at_start = e.what();
    }
    EXPECT_NE(at_start.find(dir + "/b.json: -: -: invalid JSON at line 1"), std::string::npos) << at_start;
    SceneFiles later(dir, registry, clips, SceneFiles::Reading::when_built);
    EXPECT_EQ(later.scene_count(), 3u);
    EXPECT_NE(later.build(*app, 0)->find("O"), nullptr);
    EXPECT_NE(later.build(*app, 2)->find("O"), nullptr);
    try {
        later.validate_all(*app);
        ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.what(), at_start);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(LoaderTest, CheckRefusesAFolderAndNumbersBeyondADoubleByName)
{
    EXPECT_EQ(check_scene_file(::testing::TempDir(), registry, clips),
              ::testing::TempDir() + ": -: -: is a folder, not a file");
    EXPECT_EQ(check_scene_text("{\"scene\": \"S\",\n \"objects\": [{\"name\": \"A\", \"rect\": [0, 0, 1e309, 1]}]}", "n.json",
                               registry, clips),
              "n.json: -: -: invalid JSON at line 2, column 43: number out of range: 1e309");
}

}  // namespace
}  // namespace lk::test
