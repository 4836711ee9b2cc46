// Song lessons on the shipped catalogue and scene: the dropdown, the selection kept across
// scene loads, and lessons that make only the next note's key pressable.
#include <fstream>
#include <set>
#include <sstream>

#include "app/lessons/lessons.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// Every figure the catalogue must meet: length and first note of each song, the two-key
// notes (and no others), two complete rows, and the carol that stands twice.
TEST(SongBookFile, MeetsEveryFigureOfTheCatalogue)
{
    const SongBook book = SongBook::load(std::string(LK_SOURCE_DIR) + "/app/lessons/songs.json");
    const struct {
        int length;
        std::vector<const char*> first;
    } rows[64] = {
        {30, {"C4"}}, {79, {"D4"}}, {31, {"G3"}}, {60, {"G3"}}, {61, {"E3"}}, {72, {"F3"}}, {55, {"E3"}}, {48, {"G3"}},
        {89, {"D3_1"}}, {91, {"E3"}}, {93, {"C3_1"}}, {66, {"E3"}}, {112, {"C3_1"}}, {109, {"G3"}}, {120, {"G3"}}, {120, {"E4"}},
        {118, {"F3_1"}}, {50, {"D3"}}, {53, {"A3"}}, {56, {"C4"}}, {56, {"C3"}}, {49, {"C3"}}, {42, {"C3"}}, {75, {"G3"}},
        {39, {"G3"}}, {46, {"G3"}}, {50, {"D3"}}, {55, {"C4"}}, {52, {"D3"}}, {78, {"G3"}}, {48, {"G3"}}, {56, {"E3"}},
        {65, {"E3"}}, {107, {"E4"}}, {106, {"G3"}}, {59, {"F3"}}, {117, {"C4"}}, {44, {"D4"}}, {79, {"C4"}}, {39, {"D3"}},
        {72, {"E3"}}, {84, {"F3_1"}}, {96, {"C3_1"}}, {61, {"D3", "F3"}}, {64, {"D4"}}, {139, {"D4"}}, {33, {"C3"}}, {72, {"E3"}},
        {32, {"G3"}}, {55, {"C3"}}, {27, {"C3"}}, {49, {"G3"}}, {68, {"D3"}}, {67, {"C3"}}, {70, {"C4"}}, {32, {"C3"}},
        {45, {"G3"}}, {48, {"C3"}}, {44, {"F3"}}, {68, {"E3"}}, {54, {"C4"}}, {69, {"E3"}}, {58, {"G3"}}, {35, {"C3"}},
    };
    // Song, note number (from 1), its two keys.
    const std::vector<std::tuple<int, int, std::vector<const char*>>> pairs = {
        {16, 55, {"A3_1", "F3_1"}}, {16, 71, {"A3_1", "F3"}}, {16, 73, {"A3_1", "F3_1"}}, {16, 91, {"A3_1", "F3_1"}},
        {42, 96, {"G3", "C4"}},     {43, 1, {"D3", "F3"}},    {43, 2, {"C3", "F3"}},      {43, 3, {"E3", "C3_1"}},
        {43, 4, {"E3", "C3_1"}}};
    auto names = [](const std::vector<uint8_t>& keys) {
        std::vector<std::string> out;
        for (uint8_t k : keys)
            out.emplace_back(kKeyNames[k]);
        return out;
    };
    auto strings = [](const std::vector<const char*>& v) { return std::vector<std::string>(v.begin(), v.end()); };
    ASSERT_EQ(book.songs().size(), 64u);
    int two_key_notes = 0;
    for (size_t s = 0; s < 64; ++s) {
        const Song& song = book.songs()[s];
        EXPECT_EQ(static_cast<int>(song.notes.size()), rows[s].length) << "song " << s;
        EXPECT_EQ(names(song.notes.front()), strings(rows[s].first)) << "song " << s;
        for (size_t n = 0; n < song.notes.size(); ++n)
            if (song.notes[n].size() == 2)
                ++two_key_notes;
    }
    EXPECT_EQ(two_key_notes, static_cast<int>(pairs.size()));
    for (const auto& [s, n, keys] : pairs)
        EXPECT_EQ(names(book.songs()[static_cast<size_t>(s)].notes[static_cast<size_t>(n - 1)]), strings(keys))
            << "song " << s << " note " << n;

    auto row = [&](int s) {
        std::string out;
        for (const auto& note : book.songs()[static_cast<size_t>(s)].notes)
            out += (out.empty() ? "" : " ") + names(note)[0];
        return out;
    };
    EXPECT_EQ(row(22), "C3 C3 G3 G3 A3 A3 G3 F3 F3 E3 E3 D3 D3 C3 G3 G3 F3 F3 E3 E3 D3 G3 G3 F3 F3 E3 E3 D3 C3 C3 G3 G3 "
                       "A3 A3 G3 F3 F3 E3 E3 D3 D3 C3");
    EXPECT_EQ(row(50), "C3 C3 C3 D3 E3 E3 D3 E3 F3 G3 C4 C4 C4 G3 G3 G3 E3 E3 E3 C3 C3 C3 G3 F3 E3 D3 C3");
    EXPECT_EQ(book.songs()[47].title, book.songs()[61].title);
    EXPECT_NE(book.songs()[47].notes, book.songs()[61].notes);
    std::set<std::string> titles;
    for (size_t s = 0; s < 64; ++s)
        if (s != 61)
            titles.insert(book.songs()[s].title);
    EXPECT_EQ(titles.size(), 63u) << "titles are distinct but for the carol";
}

TEST(SongBookFile, AMalformedCatalogueIsRefusedWithWhereAndWhat)
{
    const std::string path = ::testing::TempDir() + "/songs_" + std::to_string(::getpid()) + ".json";
    struct Case {
        std::string text, message;
    };
    std::string many = R"({"songs": [)";
    for (int i = 0; i < 64; ++i)
        many += std::string(i ? "," : "") + (i == 5 ? R"({"title": "X", "notes": ["C3", "H3"]})" : R"({"title": "X", "notes": ["C3"]})");
    many += "]}";
    const Case cases[] = {
        {R"({"songs": []})", path + ": songs: expected 64 songs, found 0"},
        {many, path + ": songs[5].notes[1]: expected a key name (C3 ... E4, C3_1 ... D4_1) or a list of two"},
        {R"({"tunes": []})", path + ": songs: expected {\"songs\": [...]}"},
    };
    for (const Case& c : cases) {
        std::ofstream(path) << c.text;
        try {
            SongBook::load(path);
            ADD_FAILURE() << "accepted " << c.text.substr(0, 40);
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Drives the shipped Song_Mode through the driver, as a child would: taps on keys.
class LessonTest : public ::testing::Test {
protected:
    LessonTest() : happ(LK_SOURCE_DIR, out, diag) { happ.start("Song_Mode"); }
    void run(const std::string& commands)
    {
        std::istringstream in(commands);
        happ.run_script(in);
    }
    Json get(const std::string& target, const std::string& property)
    {
        const size_t before = out.str().size();
        run("get " + target + " " + property + "\n");
        const std::string line = out.str().substr(before);
        EXPECT_TRUE(line.starts_with("value ")) << line;
        return Json::parse(line.substr(6));
    }
    std::vector<std::string> pressable()
    {
        std::vector<std::string> keys;
        for (const char* k : kKeyNames)
            if (get(std::string("Keyboard/") + k, "Button.pressable") == true)
                keys.emplace_back(k);
        return keys;
    }
    const SongBook& book() { return *happ.app().service<SongBook>(); }
    // Plays song s through: each press on the first pressable key of the current note.
    void play_through(int song, size_t presses)
    {
        const auto& notes = book().songs()[static_cast<size_t>(song)].notes;
        for (size_t n = 0; n < presses; ++n)
            run(std::string("tap Keyboard/") + kKeyNames[notes[std::min(n, notes.size() - 1)][0]] + "\n");
    }
    std::ostringstream out, diag;
    HeadlessApp happ;
};

TEST_F(LessonTest, TheDropdownListsTheCatalogueAndStartsIdleOnSongZero)
{
    const Json options = get("LessonBar/SongList", "Dropdown.options");
    ASSERT_EQ(options.size(), 64u);
    EXPECT_EQ(options[22], book().songs()[22].title);
    EXPECT_EQ(get("LessonBar/SongList", "Dropdown.selected"), 0);
    EXPECT_EQ(get("@DropList", "DropList.say"), 500);
    EXPECT_EQ(get("@DropList", "DropList.IndexNo"), 0);
    EXPECT_EQ(pressable().size(), 17u);
}

TEST_F(LessonTest, Song22PlayedThroughFreesTheKeyboardAndGoesIdle)
{
    run("select LessonBar/SongList 22\ntap LessonBar/PlaySongButton\n");
    EXPECT_EQ(pressable(), std::vector<std::string>{"C3"});
    EXPECT_EQ(get("@DropList", "DropList.say"), 1);
    play_through(22, 2);
    EXPECT_EQ(pressable(), std::vector<std::string>{"G3"});
    // A key that is not pressable sounds but does not move the lesson on.
    run("tap Keyboard/E4\nframes 1\n");
    EXPECT_EQ(get("Keyboard/E4", "AudioPlayer.playing"), true);
    EXPECT_EQ(get("@DropList", "DropList.say"), 3);
    const auto& notes = book().songs()[22].notes;
    for (size_t n = 2; n < notes.size(); ++n)
        run(std::string("tap Keyboard/") + kKeyNames[notes[n][0]] + "\n");
    EXPECT_EQ(get("@DropList", "DropList.say"), 500);
    EXPECT_EQ(pressable().size(), 17u);
    run("tap Keyboard/C3\n");
    EXPECT_EQ(get("@DropList", "DropList.say"), 500);
}

TEST_F(LessonTest, Song50StaysOnItsLastNoteAfterItsEnd)
{
    run("select LessonBar/SongList 50\nclick LessonBar/PlaySongButton\n");
    play_through(50, 27);
    EXPECT_EQ(get("@DropList", "DropList.say"), 27);
    EXPECT_EQ(pressable().size(), 17u);
    play_through(50, 1);
    EXPECT_EQ(get("@DropList", "DropList.say"), 27);
}

TEST_F(LessonTest, Song43OpensOnTwoKeysAndEitherMovesItOn)
{
    run("select LessonBar/SongList 43\nclick LessonBar/PlaySongButton\n");
    EXPECT_EQ(pressable(), (std::vector<std::string>{"D3", "F3"}));
    run("tap Keyboard/F3\n");
    EXPECT_EQ(pressable(), (std::vector<std::string>{"C3", "F3"}));
    run("tap Keyboard/C3\n");
    EXPECT_EQ(pressable(), (std::vector<std::string>{"E3", "C3_1"}));
}

TEST_F(LessonTest, TheSelectedSongSurvivesAVisitToTheOtherScene)
{
    run("select LessonBar/SongList 12\nclick #SongModeButton\nload Record_Mode\nframes 1\nload Song_Mode\nframes 1\n");
    EXPECT_EQ(get("LessonBar/SongList", "Dropdown.selected"), 12);
    EXPECT_EQ(get("- ", "DropList::SiraNo"), 12);
    run("click LessonBar/PlaySongButton\n");
    const auto& first = book().songs()[12].notes.front();
    EXPECT_EQ(pressable(), std::vector<std::string>{kKeyNames[first[0]]});
}

TEST_F(LessonTest, NextAndPreviewRunOffTheEndsAndEraserFreesTheKeys)
{
    run("select LessonBar/SongList 63\nclick LessonBar/NextButton\n");
    EXPECT_EQ(get("@DropList", "DropList.IndexNo"), 64);
    EXPECT_EQ(get("LessonBar/SongList", "Dropdown.selected"), 63);
    run("click LessonBar/PlaySongButton\n");
    EXPECT_EQ(get("@DropList", "DropList.say"), 500);
    EXPECT_EQ(pressable().size(), 17u);
    run("click LessonBar/PreviewButton\nclick LessonBar/PlaySongButton\n");
    EXPECT_EQ(get("@DropList", "DropList.say"), 1);
    EXPECT_EQ(pressable().size(), book().songs()[63].notes.front().size());
    run("click LessonBar/EraserButton\n");
    EXPECT_EQ(pressable().size(), 17u);
    EXPECT_EQ(get("@DropList", "DropList.say"), 500);
}

TEST_F(LessonTest, TheNoteSheetShowsOneLabelSetAtATime)
{
    struct Step {
        const char* button;
        bool letters, doremi;
    };
    // The letters are shown when the scene opens.
    EXPECT_EQ(get("Keyboard/C3/Letter", "Text.enabled"), true);
    const Step steps[] = {{"LessonBar/DoReMiButton", false, true}, {"LessonBar/LettersButton", true, false},
                          {"LessonBar/LettersButton", false, false}, {"LessonBar/LettersButton", true, false},
                          {"LessonBar/DoReMiButton", false, true}, {"LessonBar/DoReMiButton", false, false}};
    for (const Step& s : steps) {
        run(std::string("click ") + s.button + "\n");
        for (const char* k : {"C3", "E4", "D4_1"}) {
            EXPECT_EQ(get(std::string("Keyboard/") + k + "/Letter", "Text.enabled"), s.letters) << s.button << " " << k;
            EXPECT_EQ(get(std::string("Keyboard/") + k + "/DoReMi", "Text.enabled"), s.doremi) << s.button << " " << k;
        }
    }
}

}  // namespace
}  // namespace lk::test
