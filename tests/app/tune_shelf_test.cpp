// The shelf of the child's tunes: every recording kept in the store with the settings, played
// again from its card in a later run, at most twelve of them with the grown-ups' marks
// deciding which go, and a damaged tune in the store costing only itself.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/shell/state/parent_state.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/clip.h"
#include "platform/fx/effects.h"
#include "platform/scene/json.h"
#include "platform/services/user_files.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

Tune tune_of(int64_t id, bool keep = false)
{
    Tune t;
    t.id = id;
    t.keep = keep;
    t.presses = {{0.5f, "Keyboard/C3", -1}, {0.25f, "LoopPads/Drums", 1}, {1.0f, "Keyboard/C3", -1}};
    return t;
}

std::vector<int64_t> ids(const ParentSettings& s)
{
    std::vector<int64_t> out;
    for (const Tune& t : s.tunes)
        out.push_back(t.id);
    return out;
}

TEST(TuneStore, TunesGoThroughTheStoreWholeAndADamagedOneCostsOnlyItself)
{
    ParentSettings s;
    s.key_names = KeyNames::doremi;
    s.tunes = {tune_of(7), tune_of(9, true)};
    s.tunes[1].instrument = 5;
    s.tunes[1].loops_at_end = {"LoopPads/Drums"};
    std::string problem;
    EXPECT_EQ(parse_settings(settings_text(s), &problem), s);
    EXPECT_EQ(problem, "");

    // One good tune beside each kind of damage: the good one and the other settings stay.
    const std::string good = R"({"id": 3, "instrument": 1, "keys": ["Keyboard/C3"], "presses": [[500, 0]]})";
    struct Case {
        const char* tune;
        const char* fault;
    };
    const Case cases[] = {
        {R"("x")", "expected a tune"},
        {R"({"instrument": 1, "keys": ["K"], "presses": [[1, 0]]})", "id: expected a whole number"},
        {R"({"id": 0, "instrument": 1, "keys": ["K"], "presses": [[1, 0]]})", "id: expected a whole number"},
        {R"({"id": 9007199254740993, "instrument": 1, "keys": ["K"], "presses": [[1, 0]]})", "id: expected"},
        {R"({"id": 4, "instrument": -1, "keys": ["K"], "presses": [[1, 0]]})", "instrument: expected"},
        {R"({"id": 4, "instrument": 1, "keep": 1, "keys": ["K"], "presses": [[1, 0]]})", "keep: expected true or false"},
        {R"({"id": 4, "instrument": 1, "keys": [""], "presses": [[1, 0]]})", "keys: expected paths"},
        {R"({"id": 4, "instrument": 1, "keys": ["K"], "presses": [[1, 1]]})", "is not [milliseconds, key]"},
        {R"({"id": 4, "instrument": 1, "keys": ["K"], "presses": [[-1, 0]]})", "is not [milliseconds, key]"},
        {R"({"id": 4, "instrument": 1, "keys": ["K"], "presses": [[1, 0, 2]]})", "is not [milliseconds, key]"},
        {R"({"id": 4, "instrument": 1, "keys": ["K"], "presses": [[1.5, 0]]})", "is not [milliseconds, key]"},
        {R"({"id": 4, "instrument": 1, "keys": ["K"], "presses": []})", "a tune has at least one"},
        {R"({"id": 4, "instrument": 1, "keys": ["K"], "presses": [[1, 0]], "loops_at_end": [3]})", "loops_at_end"},
        {R"({"id": 3, "instrument": 1, "keys": ["K"], "presses": [[1, 0]]})", "a second tune of id 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tune);
        const std::string text =
            std::string(R"({"key_names": "none", "tunes": [)") + good + ", " + c.tune + "]}";
        const ParentSettings got = parse_settings(text, &problem);
        EXPECT_EQ(got.key_names, KeyNames::none);
        ASSERT_EQ(ids(got), std::vector<int64_t>{3});
        EXPECT_EQ(got.tunes[0].presses, (std::vector<TunePress>{{0.5f, "Keyboard/C3", -1}}));
        EXPECT_NE(problem.find("tunes[1]: "), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.fault), std::string::npos) << problem;
    }
    // A press of a tune too long for the store is refused with its tune.
    std::string presses;
    for (size_t i = 0; i <= Tune::kMaxPresses; ++i)
        presses += std::string(i ? "," : "") + "[1, 0]";
    parse_settings(R"({"tunes": [{"id": 4, "instrument": 1, "keys": ["K"], "presses": [)" + presses + "]}]}", &problem);
    EXPECT_NE(problem.find("tunes[0]: presses: expected a list of at most 2000"), std::string::npos) << problem;
    EXPECT_EQ(parse_settings(R"({"tunes": 3, "midi": true})", &problem).midi, true);
    EXPECT_EQ(problem, "tunes: expected a list of tunes");
}

TEST(TuneStore, AFullShelfLetsTheOldestUnmarkedTuneGo)
{
    struct Case {
        const char* what;
        std::vector<bool> kept;  // the twelve on the shelf, oldest first
        int64_t gone;            // the id that goes when tune 100 comes
    };
    std::vector<bool> none(12, false), first_two(12, false), all(12, true);
    first_two[0] = first_two[1] = true;
    const Case cases[] = {
        {"nothing marked: the oldest goes", none, 1},
        {"the two oldest marked: the third goes", first_two, 3},
        {"every one marked: the new one goes", all, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParentSettings s;
        for (int64_t id = 1; id <= 12; ++id)
            add_tune(s, tune_of(id, c.kept[static_cast<size_t>(id - 1)]));
        ASSERT_EQ(s.tunes.size(), 12u);
        add_tune(s, tune_of(100));
        EXPECT_EQ(s.tunes.size(), 12u);
        EXPECT_EQ(find_tune(s, c.gone), nullptr);
        for (int64_t id : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{12}, int64_t{100}}) {
            if (id != c.gone) {
                EXPECT_NE(find_tune(s, id), nullptr) << id;
            }
        }
    }
}

TEST(TuneStore, TwoCopiesKeepEachOthersTunesDeletionsAndMarks)
{
    ParentSettings as_read;
    as_read.tunes = {tune_of(1), tune_of(2), tune_of(3)};
    // This copy recorded tune 10, deleted tune 1 and marked tune 2; the other copy meanwhile
    // recorded tune 20 and deleted tune 3.
    ParentSettings mine = as_read;
    add_tune(mine, tune_of(10));
    mine.tunes.erase(mine.tunes.begin());
    find_tune(mine, 2)->keep = true;
    ParentSettings stored = as_read;
    stored.tunes.erase(stored.tunes.begin() + 2);
    add_tune(stored, tune_of(20));
    const ParentSettings out = merge_settings(as_read, mine, stored);
    EXPECT_EQ(ids(out), (std::vector<int64_t>{2, 20, 10}));
    EXPECT_TRUE(out.tunes[0].keep);
    EXPECT_FALSE(out.tunes[1].keep);
    // Two copies filling the shelf at once still keep at most twelve.
    ParentSettings full = as_read, other = as_read;
    for (int64_t id = 30; id < 40; ++id)
        add_tune(full, tune_of(id));
    for (int64_t id = 50; id < 55; ++id)
        add_tune(other, tune_of(id));
    EXPECT_EQ(merge_settings(as_read, full, other).tunes.size(), 12u);
}

std::string tune_temp_path()
{
    return ::testing::TempDir() + "/lk_tunes_" + std::to_string(::getpid()) + ".json";
}

class TuneShelfTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(settings_); }
    void TearDown() override { std::filesystem::remove(settings_); }

    void start()
    {
        happ = std::make_unique<HeadlessApp>(LK_SOURCE_DIR, out, diag);
        happ->driver().set_settings_file(settings_);
        happ->start("Record_Mode");
    }
    void run(const std::string& script)
    {
        std::istringstream in(script);
        EXPECT_EQ(happ->run_script(in), 0) << out.str();
    }
    Json get(const std::string& target, const std::string& property) { return driver_get(*happ, out, target, property); }
    Button& button(const std::string& path) { return happ->app().scene()->find_path(path)->require<Button>(); }
    AudioPlayer& player(const std::string& path)
    {
        return happ->app().scene()->find_path(path)->require<AudioPlayer>();
    }
    // A take of two keys: C3 `first` seconds after Record, E3 0.5 s later.
    void record(double first = 0.5)
    {
        run("tap RecorderBar/RecordButton\nwait " + std::to_string(first) + "\ntap #C3\nwait 0.5\ntap #E3\nwait 0.2\n"
            "tap RecorderBar/RecordButton\nframes 1\n");
    }
    // Frames until the key's player starts again; the frame count, or 0.
    int frames_to_start(const std::string& key, int limit)
    {
        const uint64_t before = player(key).starts();
        for (int f = 1; f <= limit; ++f) {
            run("frames 1\n");
            if (player(key).starts() != before)
                return f;
        }
        return 0;
    }
    std::string stored() const
    {
        std::ifstream in(settings_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const std::string settings_ = tune_temp_path();
    std::ostringstream out, diag;
    std::unique_ptr<HeadlessApp> happ;
};

// A tune recorded in one run plays from its card in the next, on the instrument it was made on.
TEST_F(TuneShelfTest, ATuneRecordedInOneRunPlaysFromItsCardInTheNext)
{
    start();
    EXPECT_EQ(get("RecorderBar/TunesButton", "Button.enabled"), false) << "no tune yet: the shelf is greyed";
    run("frames 5\ntap TopBar/Changing\n");  // the second instrument
    const Json instrument = get("Keyboard", "MusicList.currentInstrument");
    EXPECT_EQ(instrument, 1);
    record();
    EXPECT_EQ(get("RecorderBar/TunesButton", "Button.enabled"), true);
    EXPECT_NE(stored().find("\"instrument\":1"), std::string::npos) << stored();
    happ.reset();

    start();
    EXPECT_EQ(get("Keyboard", "MusicList.currentInstrument"), 0) << "a new run starts on the first instrument";
    EXPECT_EQ(get("RecorderBar/TunesButton", "Button.enabled"), true);
    EXPECT_EQ(get("RecorderBar/PlayTakeButton", "Button.enabled"), false) << "no take in this run yet";
    run("tap RecorderBar/TunesButton\n");
    EXPECT_EQ(get("TuneShelf", "Object.active"), true);
    EXPECT_EQ(get("TuneShelf/Card/Tune1", "Object.active"), true);
    EXPECT_EQ(get("TuneShelf/Card/Tune2", "Object.active"), false);
    EXPECT_EQ(get("TuneShelf/Card/Tune1/Picture", "Image.sprite"), "accordion") << "the instrument it was made on";
    run("tap TuneShelf/Card/Tune1\n");
    EXPECT_EQ(get("TuneShelf", "Object.active"), false);
    EXPECT_EQ(get("Keyboard", "MusicList.currentInstrument"), 1) << "the tune's own instrument";
    EXPECT_EQ(get("TopBar/Changing", "Image.sprite"), "accordion");
    const int c3 = frames_to_start("Keyboard/C3", 120);
    EXPECT_EQ(c3, 30) << "C3 0.5 s after the tap";
    EXPECT_EQ(frames_to_start("Keyboard/E3", 120), 30) << "E3 0.5 s after C3";
}

// Thirteen recordings leave twelve cards, newest first; a tune a grown-up marked stays, and
// one deleted in the corner leaves the shelf and the store.
TEST_F(TuneShelfTest, TheShelfKeepsTwelveAndTheGrownUpsMarksAndDeletions)
{
    start();
    for (int i = 0; i < 12; ++i)
        record(0.1 + 0.05 * i);  // each first press a little later, so each tune is told apart
    run("tap RecorderBar/TunesButton\n");
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(get("TuneShelf/Card/Tune" + std::to_string(i), "Object.active"), true) << i;
    run("key back\nframes 1\n");
    EXPECT_EQ(get("TuneShelf", "Object.active"), false) << "the back key closes the shelf";
    // The oldest (card 12) marked to keep, through the corner.
    run("call TuneKeeper TuneCorner.Open\ncall TuneKeeper TuneCorner.Choose 11\n");
    EXPECT_EQ(get("TuneCorner/Card/KeepButton/Label", "Text.text"), "Keep");
    run("tap TuneCorner/Card/KeepButton\n");
    EXPECT_EQ(get("TuneCorner/Card/KeepButton/Label", "Text.text"), "Kept");
    EXPECT_EQ(get("TuneCorner/Card/Tune12/Kept", "Object.active"), true);
    run("key back\nframes 1\n");
    EXPECT_EQ(get("TuneCorner", "Object.active"), false);
    record(2);
    ParentSettings kept = parse_settings(stored(), nullptr);
    ASSERT_EQ(kept.tunes.size(), 12u);
    EXPECT_TRUE(kept.tunes[0].keep) << "the marked tune stays, the oldest";
    EXPECT_NEAR(kept.tunes[0].presses[0].delay, 0.1, 0.02);
    EXPECT_NEAR(kept.tunes[1].presses[0].delay, 0.2, 0.02) << "the second oldest (0.15 s) went";
    EXPECT_NEAR(kept.tunes[11].presses[0].delay, 2.0, 0.02) << "the newest is last";
    // Deleting the newest in the corner: card 1 is the next newest.
    run("call TuneKeeper TuneCorner.Open\ntap TuneCorner/Card/Tune1\ntap TuneCorner/Card/DeleteButton\n");
    EXPECT_EQ(get("TuneCorner/Card/DeleteButton", "Button.enabled"), false) << "nothing chosen after a delete";
    EXPECT_EQ(get("TuneCorner/Card/Tune12", "Object.active"), false);
    kept = parse_settings(stored(), nullptr);
    ASSERT_EQ(kept.tunes.size(), 11u);
    EXPECT_NEAR(kept.tunes.back().presses[0].delay, 0.65, 0.02);
}

// A tune as a lesson: its keys light one step at a time, keys pressed together one step, a
// wrong key moves nothing, and the end frees every key with stars and a chime.
TEST_F(TuneShelfTest, ATuneBecomesALessonThatLightsItsKeysOneStepAtATime)
{
    start();
    run("frames 5\ntap RecorderBar/RecordButton\nwait 0.3\ntap #C3\nwait 0.3\ntap #E3\ntap #G3\nwait 0.3\ntap #G3\n"
        "wait 0.3\ntap LoopPads/Drums\nwait 0.2\ntap LoopPads/Drums\nwait 0.2\ntap #C4\nwait 0.2\ntap RecorderBar/RecordButton\n"
        "frames 1\ntap RecorderBar/TunesButton\n");
    EXPECT_TRUE(button("TuneShelf/Card/PlayWay").glow) << "a card plays its tune unless asked";
    run("tap TuneShelf/Card/LearnWay\n");
    EXPECT_TRUE(button("TuneShelf/Card/LearnWay").glow);
    EXPECT_FALSE(button("TuneShelf/Card/PlayWay").glow);
    run("tap TuneShelf/Card/Tune1\nframes 1\n");
    EXPECT_EQ(get("TuneShelf", "Object.active"), false);
    EXPECT_EQ(get("-", "RecordScript::play"), false) << "nothing plays";
    auto pressable = [&] {
        std::string on;
        for (const char* k : {"C3", "D3", "E3", "F3", "G3", "A3", "B3", "C4", "D4", "E4"})
            if (get(std::string("Keyboard/") + k, "Button.pressable") == true)
                on += std::string(on.empty() ? "" : " ") + k;
        return on;
    };
    EXPECT_EQ(pressable(), "C3");
    run("tap #D3\nframes 3\n");
    EXPECT_EQ(pressable(), "C3") << "a wrong key moves nothing";
    run("tap #C3\nframes 3\n");
    EXPECT_EQ(pressable(), "E3 G3") << "the chord is one step, the loop pad none";
    run("tap #E3\ntap #G3\nframes 3\n");
    EXPECT_EQ(pressable(), "G3") << "both keys of the chord are one step, though the next is one of them";
    run("tap #G3\nframes 3\n");
    EXPECT_EQ(pressable(), "C4");
    run("tap #C4\nframes 1\n");
    EXPECT_EQ(pressable(), "C3 D3 E3 F3 G3 A3 B3 C4 D4 E4") << "the end frees every key";
    EXPECT_FALSE(button("Keyboard/C3").glow);
    EXPECT_EQ(get("Celebration", "AudioPlayer.playing"), true) << "a chime and stars at the end";
    for (const char* stars : {"Celebration", "Celebration/Stars1"})
        EXPECT_EQ(happ->app().scene()->find_path(stars)->require<ParticleEffect>().plays(), 1u) << stars << ": one burst";
    // A lesson ends when a recording starts.
    run("tap RecorderBar/TunesButton\ntap TuneShelf/Card/Tune1\nframes 1\n");
    EXPECT_EQ(pressable(), "C3");
    run("tap RecorderBar/RecordButton\nframes 1\n");
    EXPECT_EQ(pressable(), "C3 D3 E3 F3 G3 A3 B3 C4 D4 E4");
}

// A tune saved from the corner is the app's own sound of it: the same samples as the mixer
// gives when the tune plays from its card, with a tail that fades to silence.
TEST(TuneExport, ASavedTuneIsTheMixersSoundOfItPlayedFromItsCard)
{
    const std::string wav = ::testing::TempDir() + "/lk_tune_played_" + std::to_string(::getpid()) + ".wav";
    std::vector<uint8_t> saved;
    uint64_t tapped_at = 0;  // the frame the card was tapped after
    {
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60, wav);
        happ.start("Record_Mode");
        auto run = [&](const std::string& lines) {
            std::istringstream in(lines);
            EXPECT_EQ(happ.run_script(in), 0) << out.str();
        };
        run("frames 10\ntap TopBar/Changing\nframes 2\ntap RecorderBar/RecordButton\nframes 20\ntap #C3\nframes 24\n"
            "tap #G3\ntap #E3\nframes 30\ntap #C4\nframes 6\ntap RecorderBar/RecordButton\nframes 2\n"
            "call TuneKeeper TuneCorner.Open\ntap TuneCorner/Card/Tune1\ntap TuneCorner/Card/SaveButton\n"
            "call TuneKeeper TuneCorner.Close\nwait 4\ntap RecorderBar/TunesButton\n");
        tapped_at = happ.runner().frames();
        run("tap TuneShelf/Card/Tune1\nwait 4\n");
        EXPECT_NE(out.str().find("shared Little Keys tune "), std::string::npos) << out.str();
        ASSERT_EQ(happ.driver().shared_files().size(), 1u);
        saved = happ.driver().shared_files().begin()->second;
        std::string error;
        ASSERT_TRUE(happ.finish(&error)) << error;
    }
    const Clip file = decode_wav_bytes(saved, "saved");
    const Clip played = decode_wav(wav);
    std::filesystem::remove(wav);
    ASSERT_EQ(file.channels, 2);
    ASSERT_EQ(file.sample_rate, 48000);
    // The tune: its first press 20 frames in, its last 74, then the tail of 1.5 s.
    const size_t frame = 48000 / 60;
    EXPECT_NEAR(static_cast<double>(file.frames()), (1 + 74 + 1.5 * 60) * frame, 3 * frame);
    size_t first = 0;
    while (first < file.frames() && file.samples[2 * first] == 0)
        ++first;
    EXPECT_EQ((first + frame - 1) / frame, 21u) << "the first press 20 frames after the first";
    // Sample for sample as the card played it, up to the tail's fade.
    const size_t fade = static_cast<size_t>(0.3 * 48000);
    size_t differ = 0, compared = 0;
    for (size_t i = frame; i + fade < file.frames(); ++i) {
        const size_t at = static_cast<size_t>(tapped_at) * frame + (i - frame);
        ASSERT_LT(at, played.frames());
        for (int c = 0; c < 2; ++c) {
            differ += std::abs(file.samples[2 * i + c] - played.samples[2 * at + c]) > 1;
            ++compared;
        }
    }
    EXPECT_EQ(differ, 0u) << "of " << compared << " samples";
    // The end fades to silence: no click.
    int16_t last = 0;
    for (size_t i = file.frames() - 48; i < file.frames(); ++i)
        last = std::max<int16_t>(last, static_cast<int16_t>(std::abs(file.samples[2 * i])));
    EXPECT_LT(last, 60);
}

// The desktop keeps a saved tune in the music folder the user's XDG directories name.
TEST(TuneExport, TheDesktopKeepsSavedFilesInTheUsersMusicFolder)
{
    const std::string dir = ::testing::TempDir() + "/lk_music_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/cfg");
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_home = home ? home : "", saved_xdg = xdg ? xdg : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    struct Case {
        const char* dirs;  // user-dirs.dirs, or null for none
        const char* folder;
    };
    const Case cases[] = {
        {nullptr, "/home/u/Music"},
        {"XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", "/home/u/Tunes"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/srv/music\"\n", "/srv/music"},
        {"XDG_MUSIC_DIR=\"relative\"\n", "/home/u/Music"},
        {"XDG_MUSIC_DIR=\"$OTHER/x\"\n", "/home/u/Music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs ? c.dirs : "no user-dirs.dirs");
        std::filesystem::remove(dir + "/cfg/user-dirs.dirs");
        if (c.dirs)
            std::ofstream(dir + "/cfg/user-dirs.dirs") << c.dirs;
        EXPECT_EQ(music_folder(), c.folder);
    }
    const std::vector<uint8_t> bytes = {1, 2, 3};
    std::string said;
    EXPECT_TRUE(keep_user_file(dir + "/Music/Little Keys", "tune 1.wav", bytes, &said)) << said;
    EXPECT_EQ(said, dir + "/Music/Little Keys/tune 1.wav");
    EXPECT_EQ(std::filesystem::file_size(said), 3u);
    for (const char* bad : {"../x.wav", ".hidden.wav", "a/b.wav", ""}) {
        EXPECT_FALSE(keep_user_file(dir + "/Music", bad, bytes, &said)) << bad;
        EXPECT_NE(said.find("not a file name"), std::string::npos) << said;
    }
    home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");
    xdg ? setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lk::test
