// The instrument button shows its instrument as a picture: MusicList's image follows the
// instrument from the start and through every change, and the scene loader refuses a list of
// pictures that cannot follow it.
#include "app/playing/music_list.h"
#include "platform/ui/screen.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

const std::string kSix = R"(["star", "balloon", "drum", "sun", "listen", "eraser"])";
const std::string kTable = R"("labels": ["Piano", "Accordion", "Guitar", "Glockenspiel", "Marimba", "Cat Piano"],
    "music": [[], [], [], [], [], []])";

class InstrumentPictureTest : public AppFixture {
protected:
    // A selector without keys (so it needs no clips), its label, and an image that starts
    // with a picture of no instrument.
    static std::string selector(const std::string& fields, const std::string& table = kTable)
    {
        return R"({"scene": "S", "objects": [{"name": "Label", "components": [{"kind": "Text"}]},
            {"name": "AdsPanel", "components": [{"kind": "AdsAdapter"}]},
            {"name": "Shown", "components": [{"kind": "Image", "sprite": "modes"}]},
            {"name": "Keys", "components": [{"kind": "MusicList", "text": "Label", )" + table + fields + "}]}]}";
    }
    std::string sprite() { return get<Image>("Shown").sprite.name; }
};

TEST_F(InstrumentPictureTest, TheImageShowsEachInstrumentsPictureInTurnFromTheStart)
{
    scene(selector(R"(, "picture": "Shown", "pictures": )" + kSix));
    start();
    EXPECT_EQ(sprite(), "star");
    const char* after[] = {"balloon", "drum", "sun", "listen", "eraser", "star", "balloon"};
    for (const char* name : after) {
        get<MusicList>("Keys").changeInstrument();
        EXPECT_EQ(sprite(), name) << "instrument " << get<MusicList>("Keys").currentInstrument;
    }
}

TEST_F(InstrumentPictureTest, WithoutPicturesTheImageKeepsItsOwn)
{
    scene(selector(R"(, "picture": "Shown")"));
    start();
    EXPECT_EQ(sprite(), "modes");
    get<MusicList>("Keys").changeInstrument();
    EXPECT_EQ(sprite(), "modes");
    EXPECT_EQ(get<Text>("Label").text, "Accordion");
}

TEST_F(InstrumentPictureTest, PicturesThatCannotFollowTheInstrumentAreRefusedAtLoad)
{
    struct Case {
        const char* what;
        std::string fields;
        std::string message;  // "" loads
        std::string table = kTable;
    };
    const Case cases[] = {
        {"six with their image", R"(, "picture": "Shown", "pictures": )" + kSix, ""},
        {"an image alone", R"(, "picture": "Shown")", ""},
        {"none at all", "", ""},
        {"an empty list", R"(, "picture": "Shown", "pictures": [])", ""},
        {"five", R"(, "picture": "Shown", "pictures": ["star", "sun", "drum", "cat", "piano"])",
         "t.json: Keys: MusicList: pictures holds 5 names: give one per instrument, or none"},
        {"seven", R"(, "picture": "Shown", "pictures": ["a", "b", "c", "d", "e", "f", "g"])",
         "t.json: Keys: MusicList: pictures holds 7 names: give one per instrument, or none"},
        {"a clip list short of the labels", "",
         "t.json: Keys: MusicList: music holds 2 clip lists for 6 labels: give one list per instrument",
         R"("labels": ["Piano", "Accordion", "Guitar", "Glockenspiel", "Marimba", "Cat Piano"], "music": [[], []])"},
        {"no instrument", "", "t.json: Keys: MusicList: labels holds no instrument: give one label per instrument",
         R"("labels": [], "music": [])"},
        {"demos short of the labels", R"(, "demos": ["dn1"])",
         "t.json: Keys: MusicList: demos holds 1 names for 6 labels: give one per instrument, or none"},
        {"one", R"(, "picture": "Shown", "pictures": ["star"])",
         "t.json: Keys: MusicList: pictures holds 1 names: give one per instrument, or none"},
        {"six without an image", R"(, "pictures": )" + kSix,
         "t.json: Keys: MusicList: pictures needs picture, the image that shows them"},
        {"an image that is not one", R"(, "picture": "Label", "pictures": )" + kSix,
         "t.json: Keys: MusicList.picture: object 'Label' has no Image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fault(selector(c.fields, c.table)), c.message);
    }
}

// The shipped scenes, as a child meets them: the instrument button at the top shows the
// instrument the keys play, picture above its word, from the start and after every tap.
TEST(ShippedInstrumentPicture, TheTopBarsButtonShowsTheInstrumentTheKeysPlay)
{
    const char* pictures[] = {"piano", "accordion", "guitar", "glockenspiel", "marimba", "cat"};
    const char* labels[] = {"Piano", "Accordion", "Guitar", "Glockenspiel", "Marimba", "Cat Piano"};
    // The demo chains under each: the main chain, the second tune, the main chain, the first
    // two lines, then the main chain.
    const char* demos[] = {"dn1", "dn2", "dn1", "dn3", "dn1", "dn1"};
    for (const char* scene : {"Song_Mode", "Record_Mode"}) {
        SCOPED_TRACE(scene);
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag);
        happ.start(scene);
        auto& shown = happ.app().scene()->find_path("TopBar/Changing")->require<Image>();
        auto& keys = happ.app().scene()->find_path("Keyboard")->require<MusicList>();
        auto& label = happ.app().scene()->find_path("TopBar/Changing/Label")->require<Text>();
        for (int tap = 0; tap <= 6; ++tap) {
            SCOPED_TRACE(tap);
            ASSERT_EQ(keys.currentInstrument, tap % 6);
            EXPECT_EQ(shown.sprite.name, pictures[tap % 6]);
            EXPECT_EQ(label.text, labels[tap % 6]);
            EXPECT_EQ(keys.demo_of(keys.currentInstrument), demos[tap % 6]);
            DrawList list;
            build_draw_list(*happ.app().scene(), 800, 360, list);
            const auto drawn = std::find_if(list.cmds.begin(), list.cmds.end(), [&](const DrawCmd& c) {
                return c.source == &shown.object() && c.kind == DrawCmd::Kind::rect;
            });
            ASSERT_NE(drawn, list.cmds.end());
            EXPECT_EQ(drawn->picture, pictures[tap % 6]);
            EXPECT_LT(drawn->picture_rect.y + drawn->picture_rect.h, drawn->rect.y + 0.7f * drawn->rect.h);
            std::istringstream script("tap TopBar/Changing\n");
            happ.run_script(script);
        }
        EXPECT_EQ(diag.str(), "");
    }
}

}  // namespace
}  // namespace lk::test
