// Song lessons on the shipped catalogue and scene: the dropdown, the selection kept across
// scene loads, and lessons that make only the next note's key pressable.
#include <fstream>
#include <set>
#include <sstream>

#include "app/lessons/lessons.h"
#include "app/lessons/song_picker.h"
#include "platform/audio/audio_player.h"
#include "platform/ui/screen.h"
#include "platform/fx/effects.h"
#include "platform/ui/pictures.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// Every figure the catalogue must meet (tools/songs/catalogue_figures.json, which the
// catalogue's checker reads too): length and first note of each song, the two-key notes
// (and no others), two complete rows, and the carol that stands twice.
TEST(SongBookFile, MeetsEveryFigureOfTheCatalogue)
{
    const SongBook book = SongBook::load(std::string(LK_SOURCE_DIR) + "/app/lessons/songs.json");
    std::ifstream in(std::string(LK_SOURCE_DIR) + "/tools/songs/catalogue_figures.json");
    ASSERT_TRUE(in) << "no catalogue_figures.json";
    const Json figures = Json::parse(in);
    auto names = [](const SongNote& keys) {
        std::vector<std::string> out;
        for (uint8_t k : keys)
            out.emplace_back(kKeyNames[k]);
        return out;
    };
    ASSERT_EQ(figures["song_count"].get<size_t>(), SongBook::kSongs);
    ASSERT_EQ(book.songs().size(), SongBook::kSongs);
    ASSERT_EQ(figures["songs"].size(), SongBook::kSongs);
    int two_key_notes = 0;
    for (size_t s = 0; s < SongBook::kSongs; ++s) {
        const Song& song = book.songs()[s];
        const Json& want = figures["songs"][s];
        EXPECT_EQ(song.notes.size(), want["notes"].get<size_t>()) << "song " << s;
        EXPECT_EQ(names(song.notes.front()), want["first"].get<std::vector<std::string>>()) << "song " << s;
        for (size_t n = 0; n < song.notes.size(); ++n)
            if (song.notes[n].size() == 2)
                ++two_key_notes;
    }
    const Json& pairs = figures["two_key_notes"];
    EXPECT_EQ(two_key_notes, static_cast<int>(pairs.size()));
    for (const Json& p : pairs) {
        const auto s = p["song"].get<size_t>(), n = p["note"].get<size_t>();
        ASSERT_LT(s, book.songs().size());
        ASSERT_TRUE(n >= 1 && n <= book.songs()[s].notes.size()) << "song " << s << " note " << n;
        EXPECT_EQ(names(book.songs()[s].notes[n - 1]), p["keys"].get<std::vector<std::string>>())
            << "song " << s << " note " << n;
    }

    auto row = [&](size_t s) {
        std::string out;
        for (const auto& note : book.songs()[s].notes)
            out += (out.empty() ? "" : " ") + names(note)[0];
        return out;
    };
    ASSERT_FALSE(figures["fixed_rows"].empty());
    for (const auto& [song, notes] : figures["fixed_rows"].items())
        EXPECT_EQ(row(std::stoul(song)), notes.get<std::string>()) << "song " << song;
    const auto a = figures["same_title"][0].get<size_t>(), b = figures["same_title"][1].get<size_t>();
    EXPECT_EQ(book.songs()[a].title, book.songs()[b].title);
    EXPECT_NE(book.songs()[a].notes, book.songs()[b].notes);
    std::set<std::string> titles;
    for (size_t s = 0; s < SongBook::kSongs; ++s)
        if (s != b)
            titles.insert(book.songs()[s].title);
    EXPECT_EQ(titles.size(), SongBook::kSongs - 1) << "titles are distinct but for the carol";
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
    Json get(const std::string& target, const std::string& property) { return driver_get(happ, out, target, property); }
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
    // The end: a full bar, stars and a chime, the keys held until they are over.
    EXPECT_EQ(get("@DropList", "DropList.celebrating"), true);
    EXPECT_EQ(get("LessonBar/Progress", "Image.fill"), 1);
    EXPECT_EQ(get("Celebration", "AudioPlayer.playing"), true);
    EXPECT_EQ(pressable().size(), 0u);
    run("frames 80\n");  // 1.33 s: not yet
    EXPECT_EQ(pressable().size(), 0u);
    run("frames 20\n");
    EXPECT_EQ(get("@DropList", "DropList.celebrating"), false);
    EXPECT_EQ(pressable().size(), 17u);
    run("tap Keyboard/C3\n");
    EXPECT_EQ(get("@DropList", "DropList.say"), 500);
}

// A key the lesson has not lit still sounds when touched, and shows its colour whole while it
// does; silent again, it is drawn greyed as a key that cannot be pressed.
TEST_F(LessonTest, ALockedKeyThatSoundsShowsItsColourWholeUntilItEnds)
{
    run("select LessonBar/SongList 22\ntap LessonBar/PlaySongButton\ntap Keyboard/E4\nframes 1\n");
    SceneObject& e4 = *happ.app().scene()->find_path("Keyboard/E4");
    ASSERT_FALSE(e4.require<Button>().pressable);
    ASSERT_TRUE(e4.require<AudioPlayer>().playing());
    auto drawn = [&] {  // the key's own colour: its last rectangle (a paler one lies under it as it fills)
        DrawList list;
        build_draw_list(*happ.app().scene(), 800, 360, list);
        Color color{};
        for (const DrawCmd& c : list.cmds)
            if (c.source == &e4 && c.kind == DrawCmd::Kind::rect)
                color = c.color;
        return color;
    };
    EXPECT_EQ(drawn(), e4.require<Image>().color) << "sounding: whole";
    run("frames 240\n");
    ASSERT_FALSE(e4.require<AudioPlayer>().playing());
    const Color image = e4.require<Image>().color, tint = e4.require<Button>().disabled_tint;
    EXPECT_EQ(drawn(), (Color{image.r * tint.r, image.g * tint.g, image.b * tint.b, image.a * tint.a}))
        << "silent: greyed";
}

TEST_F(LessonTest, Song50StaysOnItsLastNoteAfterItsEnd)
{
    run("select LessonBar/SongList 50\nclick LessonBar/PlaySongButton\n");
    play_through(50, 27);
    EXPECT_EQ(get("@DropList", "DropList.say"), 27);
    run("wait 1.7\n");
    EXPECT_EQ(pressable().size(), 17u);
    // Further presses stay on the last note and celebrate no more: the keys stay free.
    play_through(50, 1);
    EXPECT_EQ(get("@DropList", "DropList.say"), 27);
    EXPECT_EQ(get("@DropList", "DropList.celebrating"), false);
    EXPECT_EQ(pressable().size(), 17u);
}

// The end of each phrase of a song brings a small burst and a soft sound, and no other note does.
TEST_F(LessonTest, EachPhrasesEndBurstsSoftly)
{
    const Song& farm = book().songs()[54];  // Old MacDonald: "Old MacDonald had a farm, E-I-E-I-O" is 12 notes
    ASSERT_FALSE(farm.phrase_ends.empty());
    EXPECT_EQ(farm.phrase_ends.front(), 12);
    run("select LessonBar/SongList 54\ntap LessonBar/PlaySongButton\n");
    play_through(54, 11);
    EXPECT_EQ(get("PhraseBurst", "AudioPlayer.playing"), false);
    run(std::string("tap Keyboard/") + kKeyNames[farm.notes[11][0]] + "\nframes 1\n");
    EXPECT_EQ(get("@DropList", "DropList.say"), 13);
    EXPECT_EQ(get("PhraseBurst", "AudioPlayer.playing"), true) << "the first phrase's end";
    run("frames 120\n");
    EXPECT_EQ(get("PhraseBurst", "AudioPlayer.playing"), false);
    // Twinkle bursts at the end of each of its lines and nowhere else.
    const Song& twinkle = book().songs()[22];
    ASSERT_EQ(twinkle.phrase_ends, (std::vector<int32_t>{7, 14, 21, 28, 35}));
    run("select LessonBar/SongList 22\ntap LessonBar/PlaySongButton\n");
    for (size_t n = 0; n + 1 < twinkle.notes.size(); ++n) {
        run(std::string("tap Keyboard/") + kKeyNames[twinkle.notes[n][0]] + "\nframes 1\n");
        const bool line_end = (n + 1) % 7 == 0;
        ASSERT_EQ(get("PhraseBurst", "AudioPlayer.playing"), line_end) << "note " << n + 1;
        if (line_end)
            run("frames 120\n");
    }
}

// Where the catalogue's two ends of a lesson meet: songs up to 30 go idle, from 31 they stay
// on their last note; both free the keys.
TEST_F(LessonTest, TheEndRuleChangesBetweenSongs30And31)
{
    for (int song : {0, 30, 31, 63}) {
        SCOPED_TRACE("song " + std::to_string(song));
        const auto length = static_cast<int>(book().songs()[static_cast<size_t>(song)].notes.size());
        run("select LessonBar/SongList " + std::to_string(song) + "\nclick LessonBar/PlaySongButton\n");
        play_through(song, static_cast<size_t>(length));
        run("wait 1.7\n");
        EXPECT_EQ(get("@DropList", "DropList.say"), song <= 30 ? 500 : length);
        EXPECT_EQ(pressable().size(), 17u);
    }
}

TEST_F(LessonTest, Song43OpensOnTwoKeysAndEitherMovesItOn)
{
    run("select LessonBar/SongList 43\nclick LessonBar/PlaySongButton\n");
    EXPECT_EQ(pressable(), (std::vector<std::string>{"D3", "F3"}));
    run("tap Keyboard/F3\n");
    EXPECT_EQ(pressable(), (std::vector<std::string>{"C3", "F3"}));
    // A moment later (at the same instant it would be the first note's other key).
    run("frames 3\ntap Keyboard/C3\n");
    EXPECT_EQ(pressable(), (std::vector<std::string>{"E3", "C3_1"}));
}

// The keys a lesson lets through glow (as the screen draws it: glow on a pressable, enabled
// button), and none glow once the keyboard is free again.
TEST_F(LessonTest, OnlyTheKeysALessonLetsThroughGlow)
{
    auto glowing = [&] {
        std::vector<std::string> keys;
        for (const char* k : kKeyNames) {
            const Button& b = happ.app().scene()->find_path(std::string("Keyboard/") + k)->require<Button>();
            if (b.glow && b.pressable && b.enabled())
                keys.emplace_back(k);
        }
        return keys;
    };
    EXPECT_TRUE(glowing().empty());
    run("select LessonBar/SongList 43\nclick LessonBar/PlaySongButton\n");
    EXPECT_EQ(glowing(), (std::vector<std::string>{"D3", "F3"}));
    run("tap Keyboard/F3\n");
    EXPECT_EQ(glowing(), (std::vector<std::string>{"C3", "F3"}));
    run("click LessonBar/EraserButton\n");
    EXPECT_TRUE(glowing().empty());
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
    const Step steps[] = {{"NoteEraser", false, true}, {"NoteWrite", true, false}, {"NoteWrite", false, false},
                          {"NoteWrite", true, false}, {"NoteEraser", false, true}, {"NoteEraser", false, false}};
    for (const Step& s : steps) {
        run(std::string("call Lesson noteeraser.") + s.button + "\n");
        for (const char* k : {"C3", "E4", "D4_1"}) {
            EXPECT_EQ(get(std::string("Keyboard/") + k + "/Letter", "Text.enabled"), s.letters) << s.button << " " << k;
            EXPECT_EQ(get(std::string("Keyboard/") + k + "/DoReMi", "Text.enabled"), s.doremi) << s.button << " " << k;
        }
    }
}

// A lesson rewards: the key it waits for pulses, and pulses more after a pause; a right press
// sparkles; the bar fills note by note.
TEST_F(LessonTest, TheNextKeyPulsesAHintFollowsAPauseAndRightPressesSparkle)
{
    run("select LessonBar/SongList 22\ntap LessonBar/PlaySongButton\n");
    Scene& scene = *happ.app().scene();
    const Button& c3 = *scene.find_path("Keyboard/C3")->get<Button>();
    auto widest = [&](int frames) {
        float most = 0;
        for (int f = 0; f < frames; ++f) {
            run("frames 1\n");
            most = std::max(most, c3.glow_scale);
        }
        return most;
    };
    const float gentle = widest(60);
    EXPECT_GT(gentle, 1.2f);
    EXPECT_LE(gentle, 1.36f);
    run("wait 3.5\n");
    EXPECT_GT(widest(60), 1.6f) << "after a pause the lit key pulses as a hint";

    const ParticleEffect& sparkle = *scene.find_path("Keyboard/C3")->get<ParticleEffect>();
    const uint64_t before = sparkle.plays();
    run("tap Keyboard/E4\n");  // not the lit key: no sparkle, no step
    EXPECT_EQ(sparkle.plays(), before);
    run("tap Keyboard/C3\n");
    EXPECT_EQ(sparkle.plays(), before + 1);
    EXPECT_NEAR(get("LessonBar/Progress", "Image.fill").get<float>(), 1.0f / 42, 1e-4);
    EXPECT_LE(widest(30), 1.36f) << "a press ends the hint";
}

// The song picker: pages of cards from easy to hard, the easiest first on a first visit and
// the chosen song's page after; a card
// opens its lesson, as picking it in the dropdown and pressing Play would, even after Next
// ran past the end.
TEST_F(LessonTest, ASongPickerCardOpensItsSongsLessonFromAnyPage)
{
    const std::vector<int32_t> order = easy_to_hard(book().songs());
    ASSERT_EQ(order.size(), 64u);
    const auto place_of = [&](int32_t song) {
        return static_cast<int32_t>(std::find(order.begin(), order.end(), song) - order.begin());
    };
    // Before any song is chosen, the easiest songs first, whatever song the lesson began on
    // (Ode to Joy, on page 3); once its card is picked, its own page.
    ASSERT_GE(place_of(0), 12);
    run("tap LessonBar/PickSongButton\n");
    EXPECT_EQ(get("SongPicker/Card/Page", "Text.text"), "1 / 6") << "a first visit";
    for (int p = 0; p < place_of(0) / 12; ++p)
        run("tap SongPicker/Card/NextPage\n");
    run("tap SongPicker/Card/Song" + std::to_string(place_of(0) % 12 + 1) + "\ntap LessonBar/PickSongButton\n");
    EXPECT_EQ(get("SongPicker/Card/Page", "Text.text"), std::to_string(place_of(0) / 12 + 1) + " / 6");
    run("key back\nframes 1\n");
    const int32_t lamb = place_of(27);  // Mary Had a Little Lamb: a long title
    const std::string card = "SongPicker/Card/Song" + std::to_string(lamb % 12 + 1);
    run("select LessonBar/SongList 27\ntap LessonBar/PickSongButton\n");
    EXPECT_EQ(get("#SongPicker", "Object.active"), true);
    EXPECT_EQ(get("SongPicker/Card/Page", "Text.text"), std::to_string(lamb / 12 + 1) + " / 6") << "the chosen song's page";
    EXPECT_TRUE(happ.app().scene()->find_path(card)->get<Button>()->glow) << "the chosen song stands out";
    // A long title goes on two lines of the card, a short one on its own line; its picture above.
    EXPECT_EQ(get(card + "/Line1", "Text.text").get<std::string>() + " " + get(card + "/Line2", "Text.text").get<std::string>(),
              book().songs()[27].title);
    EXPECT_EQ(get(card + "/Title", "Text.text"), "");
    EXPECT_EQ(get(card + "/Picture", "Image.sprite"), "lamb");
    // The pages wrap, and the last shows only the songs there are (64 = 5 pages of 12 and 4).
    run("tap LessonBar/PickSongButton\n");
    for (int p = lamb / 12 + 1; p < 6; ++p)
        run("tap SongPicker/Card/NextPage\n");
    EXPECT_EQ(get("SongPicker/Card/Page", "Text.text"), "6 / 6");
    EXPECT_EQ(get("SongPicker/Card/Song4", "Object.active"), true);
    EXPECT_EQ(get("SongPicker/Card/Song5", "Object.active"), false);
    run("tap SongPicker/Card/NextPage\n");
    EXPECT_EQ(get("SongPicker/Card/Page", "Text.text"), "1 / 6");
    run("tap SongPicker/Card/PreviousPage\ntap SongPicker/Card/Song4\n");  // the hardest song
    const int32_t hardest = order.back();
    EXPECT_EQ(get("#SongPicker", "Object.active"), false);
    EXPECT_EQ(get("LessonBar/SongList", "Dropdown.selected"), hardest);
    EXPECT_EQ(get("@DropList", "DropList.say"), 1);
    // Next runs past the end of the list (from the last song, 63); the card still opens its song.
    run("select LessonBar/SongList 63\nclick LessonBar/NextButton\n");
    EXPECT_EQ(get("@DropList", "DropList.IndexNo"), 64);
    const int32_t last = place_of(63);
    run("tap LessonBar/PickSongButton\n");  // on the page of the song the list still shows
    run("tap SongPicker/Card/Song" + std::to_string(last % 12 + 1) + "\n");
    EXPECT_EQ(get("@DropList", "DropList.IndexNo"), 63);
    EXPECT_EQ(get("@DropList", "DropList.say"), 1);
}

// A song's end, its celebration over, offers two pictures: the song again, or the next song
// from easy to hard. Both open their lesson at note 1; anything else started hides them.
TEST_F(LessonTest, ASongsEndOffersItAgainOrTheNextSong)
{
    const std::vector<int32_t> order = easy_to_hard(book().songs());
    const int32_t first = order[0], second = order[1];
    const auto finish = [&](int32_t song) {
        run("select LessonBar/SongList " + std::to_string(song) + "\ntap LessonBar/PlaySongButton\n");
        for (const SongNote& n : book().songs()[static_cast<size_t>(song)].notes)
            run(std::string("tap Keyboard/") + kKeyNames[n[0]] + "\nframes 3\n");
    };
    finish(first);
    EXPECT_EQ(get("#EndChoices", "Object.active"), false) << "not during the celebration";
    run("wait 2\n");
    EXPECT_EQ(get("#EndChoices", "Object.active"), true);
    run("tap EndChoices/AgainButton\n");
    EXPECT_EQ(get("#EndChoices", "Object.active"), false);
    EXPECT_EQ(get("@DropList", "DropList.IndexNo"), first);
    EXPECT_EQ(get("@DropList", "DropList.say"), 1);
    finish(first);
    run("wait 2\ntap EndChoices/NextSongButton\n");
    EXPECT_EQ(get("#EndChoices", "Object.active"), false);
    EXPECT_EQ(get("@DropList", "DropList.IndexNo"), second);
    EXPECT_EQ(get("LessonBar/SongList", "Dropdown.selected"), second);
    EXPECT_EQ(get("@DropList", "DropList.say"), 1);
    const std::string key = kKeyNames[book().songs()[static_cast<size_t>(second)].notes[0][0]];
    EXPECT_EQ(get("Keyboard/" + key, "Button.pressable"), true);
    // Shown again at the next end, and hidden by the lesson bar's End.
    finish(second);
    run("wait 2\n");
    EXPECT_EQ(get("#EndChoices", "Object.active"), true);
    run("tap LessonBar/EraserButton\n");
    EXPECT_EQ(get("#EndChoices", "Object.active"), false);
}

// The picker's cards for a child who cannot read: every song a picture that exists, page 1
// all songs of white keys only, the dots rising from page to page, never falling.
TEST_F(LessonTest, ThePickersCardsGoFromEasyToHardEachWithAPicture)
{
    const std::vector<int32_t> order = easy_to_hard(book().songs());
    run("tap LessonBar/PickSongButton\n");
    int last_level = 0;
    for (int p = 0; p < 6; ++p) {
        if (p > 0)
            run("tap SongPicker/Card/NextPage\n");
        else
            while (get("SongPicker/Card/Page", "Text.text") != "1 / 6")
                run("tap SongPicker/Card/NextPage\n");
        for (int c = 0; c < 12 && p * 12 + c < 64; ++c) {
            const std::string card = "SongPicker/Card/Song" + std::to_string(c + 1);
            const Song& song = book().songs()[static_cast<size_t>(order[static_cast<size_t>(p * 12 + c)])];
            SCOPED_TRACE(song.title);
            const std::string picture = get(card + "/Picture", "Image.sprite").get<std::string>();
            EXPECT_NE(picture_shapes(picture), nullptr) << "a picture that is drawn: " << picture;
            int dots = 0;
            for (int d = 1; d <= 3; ++d)
                dots += get(card + "/Dot" + std::to_string(d), "Object.active").get<bool>();
            EXPECT_EQ(dots, song_level(song));
            EXPECT_GE(dots, last_level) << "easy to hard";
            last_level = dots;
            if (p == 0) {
                EXPECT_EQ(dots, 1) << "page 1: white keys only, short";
                for (const SongNote& n : song.notes)
                    for (uint8_t k : n)
                        EXPECT_EQ(keys::kLessonOrder[k].size(), 2u) << "a black key on page 1";
            }
        }
    }
}

// States that tell the truth: with no song chosen Play does not look ready and the list says
// so; the mode panel marks the mode the child is in.
TEST(TruthfulStates, PlayAndTheListShowWhenNoSongIsChosenAndTheModePanelMarksTheMode)
{
    for (const char* scene : {"Song_Mode", "Record_Mode"}) {
        const bool songs = std::string(scene) == "Song_Mode";
        std::string script = "tap #MenuButton\nget ModePanel/PuzzleButton/Here Image.enabled\n"
                             "get ModePanel/RealPianoButton/Here Image.enabled\ntap #ExitButton\n"
                             "get ModePanel/" + std::string(songs ? "PuzzleButton" : "RealPianoButton") +
                             "/Here Image.enabled\n";
        if (songs)
            script += "frames 1\nget LessonBar/PlaySongButton Button.enabled\n"
                      "select LessonBar/SongList 63\nclick LessonBar/NextButton\nframes 1\n"
                      "get LessonBar/PlaySongButton Button.enabled\nget LessonBar/SongList Dropdown.placeholder\n"
                      "click LessonBar/PreviewButton\nframes 1\n"
                      "get LessonBar/PlaySongButton Button.enabled\nget LessonBar/SongList Dropdown.placeholder\n";
        const ScriptResult r = run_script(script, scene);
        const std::string want =
            songs ? "value true\nerror no object ModePanel/RealPianoButton/Here\nvalue false\n"
                    "value true\nvalue false\nvalue \"Pick a song\"\nvalue true\nvalue \"\"\n"
                  : "error no object ModePanel/PuzzleButton/Here\nvalue true\nvalue false\n";
        std::string values;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("value") || line.starts_with("error"))
                values += line + "\n";
        EXPECT_EQ(values, want) << scene;
    }
}

// How a card shows a title: short ones whole, long ones on two lines of about equal length,
// composers above their pieces.
TEST(SongPickerTitles, LongTitlesGoOnTwoLines)
{
    const struct {
        std::string title, first, second;
    } cases[] = {
        {"Greensleeves", "Greensleeves", ""},
        {"Twinkle, Twinkle", "Twinkle,", "Twinkle"},  // 16 letters: just too long for one
        {"Mary Had a Little Lamb", "Mary Had a", "Little Lamb"},
        {"Grieg - Morning Mood", "Grieg", "Morning Mood"},
        {"Dvořák - Largo from the New World Symphony", "Dvořák - Largo from", "the New World Symphony"},
        {"Supercalifragilistic", "Supercalifragilistic", ""},  // no space to split at
        {"Dvořák Humoresque", "Dvořák", "Humoresque"},  // counted in letters, not bytes
    };
    for (const auto& c : cases) {
        const auto [first, second] = title_lines(c.title);
        EXPECT_EQ(first, c.first) << c.title;
        EXPECT_EQ(second, c.second) << c.title;
    }
    EXPECT_EQ(title_lines("Dvořák Rondo ok").second, "") << "15 letters in 17 bytes fit one line";
}

}  // namespace
}  // namespace lk::test
