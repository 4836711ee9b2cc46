// The grown-ups' corner: the gate (a hold, three digits, a rest after two wrong answers), the choices and what they do to the scene and the
// sound, the back key, and the settings kept between runs in a file that is replaced whole.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

#include "app/lessons/song_book.h"
#include "app/shell/state/parent_state.h"
#include "platform/audio/audio_engine.h"
#include "platform/scene/json.h"
#include "platform/services/settings_file.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// How many entries a folder holds.
size_t files_in(const std::string& dir)
{
    const std::filesystem::directory_iterator all(dir);
    return static_cast<size_t>(std::distance(std::filesystem::begin(all), std::filesystem::end(all)));
}

std::string temp_path(const std::string& tag)
{
    return ::testing::TempDir() + "/lk_parents_" + tag + "_" + std::to_string(::getpid());
}

// Settings with no stars.
ParentSettings settings(float cap, KeyNames names, bool back_quits, bool midi = false)
{
    ParentSettings s;
    s.volume_cap = cap;
    s.key_names = names;
    s.back_quits = back_quits;
    s.midi = midi;
    return s;
}

TEST(ParentSettingsText, KeepsWhatIsGoodAndSaysWhatIsNot)
{
    struct Case {
        const char* text;
        ParentSettings want;
        const char* problem;  // every fault, in order
    };
    const ParentSettings d;
    const Case cases[] = {
        {"", d, ""},
        {"  \n", d, ""},
        {R"({"volume_cap": 0.5, "key_names": "doremi", "back_quits": true})", settings(0.5f, KeyNames::doremi, true), ""},
        {R"({"key_names": "none"})", settings(1, KeyNames::none, false), ""},
        // A cap outside 0.1 to 1 is kept at the nearer end (never muted), and said so.
        {R"({"volume_cap": 0})", settings(ParentSettings::kMinVolumeCap, KeyNames::letters, false),
         "volume_cap: 0 is less than 0.1, kept as 0.1"},
        {R"({"volume_cap": -5})", settings(ParentSettings::kMinVolumeCap, KeyNames::letters, false),
         "volume_cap: -5 is less than 0.1, kept as 0.1"},
        {R"({"volume_cap": 7})", settings(1, KeyNames::letters, false), "volume_cap: 7 is more than 1, kept as 1.0"},
        {R"({"volume_cap": 1e300})", settings(1, KeyNames::letters, false), "volume_cap: 1e+300 is more than 1, kept as 1.0"},
        {R"({"volume_cap": "loud", "back_quits": true})", settings(1, KeyNames::letters, true), "volume_cap: expected a number"},
        {R"({"key_names": "solfa", "volume_cap": 0.3})", settings(0.3f, KeyNames::letters, false),
         "key_names: expected letters, doremi or none"},
        {R"({"volume_cap": "loud", "key_names": 3, "back_quits": 1, "midi": "yes"})", d,
         "volume_cap: expected a number; key_names: expected letters, doremi or none; back_quits: expected true or "
         "false; midi: expected true or false"},
        {"[1, 2]", d, "not a JSON object"},
        {"{\"volume_cap\": 0.5", d, "not a JSON object"},  // cut short by a full disk, say
    };
    for (const Case& c : cases) {
        std::string problem;
        const ParentSettings got = parse_settings(c.text, &problem);
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
    // Stored as a grown-up set them, read back the same.
    for (const ParentSettings& s : {settings(0.35f, KeyNames::none, true), settings(0.3f, KeyNames::doremi, false)}) {
        const std::string text = settings_text(s);
        std::string problem;
        EXPECT_EQ(parse_settings(text, &problem), s) << text;
        EXPECT_EQ(problem, "");
        EXPECT_EQ(text.find("0000"), std::string::npos) << "no float noise: " << text;
    }
    const std::string plain = settings_text(settings(0.3f, KeyNames::letters, false));
    EXPECT_NE(plain.find("\"volume_cap\":0.3}"), std::string::npos) << plain;
    // The finished songs: a bad entry is named and left out, the good ones kept, sorted, once.
    ParentSettings starred;
    starred.stars = {3, 22};
    const Case stars[] = {
        {R"({"stars": [22, 3, 22]})", starred, ""},
        {R"({"stars": [22, "x", -1, 3, 2.5], "key_names": "none"})", [&] {
             ParentSettings s = starred;
             s.key_names = KeyNames::none;
             return s;
         }(), "stars: \"x\" is no song number; stars: -1 is no song number; stars: 2.5 is no song number"},
        {R"({"stars": 7})", d, "stars: expected a list of song numbers"},
    };
    for (const Case& c : stars) {
        std::string problem;
        EXPECT_EQ(parse_settings(c.text, &problem), c.want) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
    std::string problem;
    EXPECT_EQ(parse_settings(settings_text(starred), &problem), starred);
}

TEST(SettingsFileTest, WritesWholeFilesAndRefusesWhatIsNotSettings)
{
    const std::string dir = temp_path("file");
    std::filesystem::remove_all(dir);
    // A file named by the user: its folder is not made, anywhere.
    std::string error;
    EXPECT_FALSE(SettingsFile(dir + "/deeper/settings.json").write("{}", &error));
    EXPECT_NE(error.find("its folder " + dir + "/deeper is not there"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir)) << "no folder made";
    // The standard file's folder is made.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_xdg = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const SettingsFile f = SettingsFile::standard("deeper");
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(f.path(), dir + "/deeper/settings.json");
    EXPECT_EQ(f.read(), "") << "no file yet: no settings";
    ASSERT_TRUE(f.write("{\"a\": 1}\n", &error)) << error;
    ASSERT_TRUE(f.write("{\"a\": 2}\n", &error)) << error;
    EXPECT_EQ(f.read(), "{\"a\": 2}\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/deeper/settings.json.new")) << "the file beside it is gone";

    // Too large to be settings: left alone, read as none, and said why.
    std::ofstream(dir + "/big.json") << std::string(SettingsFile::kMaxBytes + 1, ' ');
    error.clear();
    EXPECT_EQ(SettingsFile(dir + "/big.json").read(&error), "");
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    // A folder where the file should be, and a folder that cannot be made.
    std::filesystem::create_directories(dir + "/folder.json");
    error.clear();
    EXPECT_EQ(SettingsFile(dir + "/folder.json").read(&error), "");
    EXPECT_NE(error, "");
    std::ofstream(dir + "/plain") << "x";
    EXPECT_FALSE(SettingsFile(dir + "/plain/settings.json").write("{}", &error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// Two copies of the app, each changing what it changed over what the store holds now.
TEST(ParentSettingsText, AMergeKeepsTheStoresChangesAndThisCopysOwn)
{
    const ParentSettings read = settings(1, KeyNames::letters, false);
    struct Case {
        const char* what;
        ParentSettings mine, stored, want;
    };
    ParentSettings a = settings(0.3f, KeyNames::letters, false), b = settings(1, KeyNames::doremi, false);
    ParentSettings both = settings(0.3f, KeyNames::doremi, false);
    ParentSettings starred_mine = read, starred_there = b, starred_both = b;
    starred_mine.stars = {4, 9};
    starred_there.stars = {2};
    starred_both.stars = {2, 4, 9};
    const Case cases[] = {
        {"the cap here, the names there", a, b, both},
        {"nothing changed here: the store's as it is", read, b, b},
        {"the same setting changed in both: the later write's", settings(0.5f, KeyNames::letters, false),
         settings(0.7f, KeyNames::letters, false), settings(0.5f, KeyNames::letters, false)},
        {"stars added on both sides", starred_mine, starred_there, starred_both},
    };
    for (const Case& c : cases)
        EXPECT_EQ(merge_settings(read, c.mine, c.stored), c.want) << c.what;
    // A star taken away here goes there too; one added there stays.
    ParentSettings had = read, now = read, there = read;
    had.stars = {1, 2};
    now.stars = {2};
    there.stars = {1, 2, 3};
    EXPECT_EQ(merge_settings(had, now, there).stars, (std::vector<int32_t>{2, 3}));
}

TEST(SettingsFileTest, AWriteGoesThroughALinkAndLeavesNoFileOfItsOwnBeside)
{
    const std::string dir = temp_path("link");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/real");
    std::ofstream(dir + "/real/settings.json") << "{}\n";
    std::filesystem::create_symlink("real/settings.json", dir + "/settings.json");
    std::string error;
    ASSERT_TRUE(SettingsFile(dir + "/settings.json").write("{\"a\": 1}\n", &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/settings.json")) << "the link stays a link";
    std::ifstream in(dir + "/real/settings.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "{\"a\": 1}\n");
    EXPECT_EQ(files_in(dir + "/real"), 1u) << "no temporary file left beside it";
    std::filesystem::remove_all(dir);
}

// A disk that fills mid-write (here a file-size limit, which fails a write as a full disk
// does): the write says so, and the store keeps its last settings, tunes and all, whole.
TEST(SettingsFileTest, ADiskThatFillsMidWriteLeavesTheLastStoreWhole)
{
    const std::string dir = temp_path("full");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const SettingsFile file(dir + "/settings.json");
    ParentSettings kept;
    kept.key_names = KeyNames::doremi;
    Tune tune;
    tune.id = 5;
    tune.presses = {{0.5f, "Keyboard/C3", -1}};
    kept.tunes = {tune};
    ASSERT_TRUE(file.write(settings_text(kept)));
    ParentSettings bigger = kept;
    for (int64_t id = 6; id < 18; ++id) {
        tune.id = id;
        tune.presses.assign(Tune::kMaxPresses, {0.25f, "Keyboard/E3", -1});
        add_tune(bigger, tune);
    }
    const std::string text = settings_text(bigger);
    ASSERT_GT(text.size(), 4096u);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool wrote = file.write(text, &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(wrote);
    EXPECT_NE(error.find("write failed"), std::string::npos) << error;
    std::string problem;
    EXPECT_EQ(parse_settings(file.read(), &problem), kept);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(files_in(dir), 1u) << "the failed write's part is gone";
    std::filesystem::remove_all(dir);
}

// A writer killed mid-write leaves its part beside the file: the next write takes away the ones
// older than a minute, never a fresh one (another copy's write under way) or another file.
TEST(SettingsFileTest, AWriteTakesAwayPartsThatKilledWritersLeft)
{
    const std::string dir = temp_path("parts");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    const char* old_parts[] = {"settings.json.123.part", "settings.json.9.part"};
    const char* kept[] = {"settings.json.77.part", "settings.json.old.part", "other.json.5.part", "settings.json.5"};
    for (const char* n : old_parts) {
        std::ofstream(dir + "/" + n) << "{";
        std::filesystem::last_write_time(dir + "/" + n, old);
    }
    for (const char* n : kept) {
        std::ofstream(dir + "/" + n) << "{";
        if (n != kept[0])
            std::filesystem::last_write_time(dir + "/" + n, old);
    }
    ASSERT_TRUE(SettingsFile(dir + "/settings.json").write("{}\n"));
    for (const char* n : old_parts)
        EXPECT_FALSE(std::filesystem::exists(dir + "/" + n)) << n;
    for (const char* n : kept)
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + n)) << n;
    std::filesystem::remove_all(dir);
}

TEST(SettingsFileTest, LivesInTheUsersConfigurationFolder)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const std::string saved_xdg = xdg ? xdg : "", saved_home = home ? home : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(SettingsFile::default_path("app"), "/cfg/app/settings.json");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the standard says
    EXPECT_EQ(SettingsFile::default_path("app"), "/home/u/.config/app/settings.json");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_EQ(SettingsFile::default_path("app"), "");
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    if (home)
        setenv("HOME", saved_home.c_str(), 1);
}

class ParentCornerTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(settings_); }
    void TearDown() override { std::filesystem::remove(settings_); }

public:

    // A run of the app with the settings file, in `scene`.
    void start(const std::string& scene = "Song_Mode")
    {
        happ = std::make_unique<HeadlessApp>(LK_SOURCE_DIR, out, diag);
        happ->driver().set_settings_file(settings_);
        happ->start(scene);
    }
    void run(const std::string& script)
    {
        std::istringstream in(script);
        happ->run_script(in);
    }
    Json get(const std::string& target, const std::string& property) { return driver_get(*happ, out, target, property); }
    // Through the gate as a grown-up does: the padlock held, the digits asked tapped in.
    void open_corner()
    {
        run("hold #ParentButton 1.5\n");
        for (char d : get("@ParentGate", "ParentGate.asked").get<std::string>())
            run(std::string("tap ParentGate/Card/Digit") + d + "\n");
    }
    // A wrong answer: each digit one more than asked.
    void answer_wrong()
    {
        for (char d : get("@ParentGate", "ParentGate.asked").get<std::string>())
            run(std::string("tap ParentGate/Card/Digit") + static_cast<char>('0' + (d - '0' + 1) % 10) + "\n");
    }
    bool open(const char* panel) { return get(panel, "Object.active").get<bool>(); }
    // Two wrong answers in a row: the padlock rests.
    void two_wrong()
    {
        for (int i = 0; i < 2; ++i) {
            run("hold #ParentButton 1.5\n");
            answer_wrong();
        }
    }

    const std::string settings_ = temp_path("settings.json");
    std::ostringstream out, diag;
    std::unique_ptr<HeadlessApp> happ;
};

// A song played to its end puts a star on its card, and the next run of the app shows it.
TEST_F(ParentCornerTest, AFinishedSongsStarIsKeptForTheNextRun)
{
    const SongBook book = SongBook::load(std::string(LK_SOURCE_DIR) + "/app/lessons/songs.json");
    const std::vector<int32_t> order = easy_to_hard(book.songs());
    constexpr int32_t kRow = 50;  // Row, Row, Row Your Boat: the shortest song, on page 1
    const auto place = std::find(order.begin(), order.end(), kRow) - order.begin();
    ASSERT_LT(place, 12);
    const std::string card = "SongPicker/Card/Song" + std::to_string(place + 1);
    const std::string other = "SongPicker/Card/Song" + std::to_string((place + 1) % 12 + 1);
    start();
    run("select LessonBar/SongList 50\ntap LessonBar/PlaySongButton\n");
    for (const SongNote& n : book.songs()[kRow].notes)
        run(std::string("tap Keyboard/") + kKeyNames[n[0]] + "\nframes 3\n");
    EXPECT_EQ(get("@DropList", "DropList.celebrating"), true) << "played to the end";
    run("tap LessonBar/PickSongButton\n");
    EXPECT_EQ(get(card + "/Star", "Object.active"), true);
    EXPECT_EQ(get(other + "/Star", "Object.active"), false);
    happ.reset();
    std::ifstream kept(settings_);
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"stars\":[50]"), std::string::npos) << text;
    // The next run: the star is there from the start, on the same card.
    start();
    run("tap LessonBar/PickSongButton\n");
    while (get("SongPicker/Card/Page", "Text.text") != "1 / 6")
        run("tap SongPicker/Card/NextPage\n");
    EXPECT_EQ(get(card + "/Star", "Object.active"), true);
    EXPECT_EQ(get(other + "/Star", "Object.active"), false);
}

// Two windows of the app on one settings file: each grown-up's change is kept, neither undoes
// the other's (one sets the cap, the other do-re-mi).
TEST_F(ParentCornerTest, TwoCopiesOfTheAppNeverUndoEachOthersChanges)
{
    start();
    std::ostringstream other_out, other_diag;
    HeadlessApp other(LK_SOURCE_DIR, other_out, other_diag);
    other.driver().set_settings_file(settings_);
    other.start("Song_Mode");
    run("call @ParentCorner ParentCorner.CapChange 0.3\nwait 0.5\n");
    std::istringstream b("call @ParentCorner ParentCorner.KeyNamesChange 1\n");
    other.run_script(b);
    std::ifstream in(settings_);
    std::string problem;
    const ParentSettings kept =
        parse_settings(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), &problem);
    EXPECT_EQ(problem, "");
    EXPECT_FLOAT_EQ(kept.volume_cap, 0.3f);
    EXPECT_EQ(kept.key_names, KeyNames::doremi);
}

// A drag of the volume slider is heard at once and kept once the slider rests, not at every
// step; a quit before it rests still keeps it.
TEST_F(ParentCornerTest, TheCapIsKeptOnceTheSliderRests)
{
    const auto stored = [&] {
        std::ifstream in(settings_);
        std::string problem;
        return parse_settings(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                              &problem)
            .volume_cap;
    };
    start();
    open_corner();
    std::string drag;
    for (int step = 0; step <= 40; ++step)
        drag += "set ParentCorner/Card/VolumeCap " + std::to_string(1.0 - step * 0.01) + "\nframes 1\n";
    run(drag);
    EXPECT_FLOAT_EQ(happ->audio().master(), 0.6f) << "heard at once";
    EXPECT_FLOAT_EQ(stored(), 1.0f) << "not kept while it moves";
    run("wait 0.5\n");
    EXPECT_FLOAT_EQ(stored(), 0.6f);
    run("set ParentCorner/Card/VolumeCap 0.4\n");
    happ.reset();  // the app quits at once
    EXPECT_FLOAT_EQ(stored(), 0.4f);
}

TEST_F(ParentCornerTest, TheGateOpensOnAHoldAndOnlyTheAskedDigitsPassIt)
{
    struct Case {
        const char* what;
        std::function<void(ParentCornerTest&)> steps;
        bool gate, corner, padlock_ready;
    };
    const std::vector<Case> cases = {
        {"a tap on the padlock", [](ParentCornerTest& t) { t.run("tap #ParentButton\n"); }, false, false, true},
        {"a hold too short", [](ParentCornerTest& t) { t.run("hold #ParentButton 1.2\n"); }, false, false, true},
        {"a palm held on it", [](ParentCornerTest& t) { t.run("palm #ParentButton #C3 #D3\n"); }, false, false, true},
        {"a hold", [](ParentCornerTest& t) { t.run("hold #ParentButton 1.5\n"); }, true, false, true},
        {"the digits asked", [](ParentCornerTest& t) { t.open_corner(); }, false, true, true},
        {"one wrong answer",
         [](ParentCornerTest& t) {
             t.run("hold #ParentButton 1.5\n");
             t.answer_wrong();
         },
         false, false, true},
        {"two wrong answers: the padlock rests",
         [](ParentCornerTest& t) {
             t.two_wrong();
             t.run("hold #ParentButton 1.5\n");
         },
         false, false, false},
        {"the rest outlives a mode change",
         [](ParentCornerTest& t) {
             t.two_wrong();
             t.run("load Record_Mode\nframes 2\nwait 30\nhold #ParentButton 1.5\n");
         },
         false, false, false},
        {"after a minute's rest the padlock opens again",
         [](ParentCornerTest& t) {
             t.two_wrong();
             t.run("wait 60\n");
             t.open_corner();
         },
         false, true, true},
        {"a wrong answer, then the right one",
         [](ParentCornerTest& t) {
             t.run("hold #ParentButton 1.5\n");
             t.answer_wrong();
             t.open_corner();
         },
         false, true, true},
    };
    for (const Case& c : cases) {
        start();
        c.steps(*this);
        EXPECT_EQ(open("#ParentGate"), c.gate) << c.what;
        EXPECT_EQ(open("#ParentCorner"), c.corner) << c.what;
        EXPECT_EQ(get("#ParentButton", "Button.pressable"), c.padlock_ready) << c.what;
        // A resting padlock shows it: greyed, and filling back up as the minute goes.
        const float fill = get("#ParentButton", "Image.fill").get<float>();
        if (c.padlock_ready)
            EXPECT_EQ(fill, 1.0f) << c.what;
        else
            EXPECT_TRUE(fill > 0 && fill < 1) << c.what << ": fill " << fill;
        happ.reset();
    }
}

TEST_F(ParentCornerTest, EachOpeningAsksThreeNewDigitsAsWords)
{
    const std::vector<std::string> words = {"zero", "one", "two", "three", "four",
                                            "five", "six", "seven", "eight", "nine"};
    start();
    std::set<std::string> asked;
    std::array<int, 10> seen{};
    for (int i = 0; i < 40; ++i) {
        run("hold #ParentButton 1.5\n");
        const std::string digits = get("@ParentGate", "ParentGate.asked").get<std::string>();
        ASSERT_EQ(digits.size(), 3u);
        std::string said;
        for (char d : digits) {
            said += (said.empty() ? "" : ", ") + words[static_cast<size_t>(d - '0')];
            ++seen[static_cast<size_t>(d - '0')];
        }
        EXPECT_EQ(get("ParentGate/Card/Question", "Text.text"), said);
        EXPECT_EQ(get("ParentGate/Card/Entry", "Text.text"), "_ _ _");
        asked.insert(digits);
        run("tap ParentGate/Card/CloseButton\n");
    }
    EXPECT_GT(asked.size(), 35u) << "a new question at each opening";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0) << "every digit comes up";
    // Another run on a device starts elsewhere: the host gives the seed.
    const std::string first = *asked.begin();
    happ.reset();
    start();
    happ->driver().set_random_seed(987654321);
    run("hold #ParentButton 1.5\n");
    EXPECT_EQ(asked.count(get("@ParentGate", "ParentGate.asked").get<std::string>()), 0u);
}

TEST_F(ParentCornerTest, TheBackKeyClosesWhateverIsOpenAndLeavesOnlyFromTheBareScreenWhereChosen)
{
    // (what is open, how it was opened, the object or image that shows it)
    struct Panel {
        const char* scene;
        const char* what;
        std::function<void(ParentCornerTest&)> open;
        const char* target;
        const char* property;
    };
    const std::vector<Panel> panels = {
        {"Song_Mode", "the gate", [](ParentCornerTest& t) { t.run("hold #ParentButton 1.5\n"); }, "#ParentGate",
         "Object.active"},
        {"Song_Mode", "the corner", [](ParentCornerTest& t) { t.open_corner(); }, "#ParentCorner", "Object.active"},
        {"Song_Mode", "the mode panel", [](ParentCornerTest& t) { t.run("tap #MenuButton\n"); }, "#ModePanel",
         "Image.enabled"},
        {"Song_Mode", "the song picker", [](ParentCornerTest& t) { t.run("tap #PickSongButton\n"); }, "#SongPicker",
         "Object.active"},
        {"Record_Mode", "the mode panel", [](ParentCornerTest& t) { t.run("tap #MenuButton\n"); }, "#ModePanel",
         "Image.enabled"},
    };
    for (bool quits : {false, true}) {
        std::ofstream(settings_) << (quits ? "{\"back_quits\": true}" : "{}");
        for (const Panel& p : panels) {
            start(p.scene);
            p.open(*this);
            ASSERT_EQ(get(p.target, p.property), true) << p.what;
            out.str("");
            run("key back\nframes 1\n");
            EXPECT_EQ(out.str().find("quit"), std::string::npos) << p.what << ": Back closes it first";
            EXPECT_EQ(get(p.target, p.property), false) << p.what;
            out.str("");
            run("key back\nframes 1\n");
            EXPECT_EQ(out.str().find("quit") != std::string::npos, quits)
                << p.what << ": from the bare screen Back leaves only where chosen";
            happ.reset();
        }
    }
}

TEST_F(ParentCornerTest, TheBackKeyChoiceIsMadeInTheCorner)
{
    start();
    open_corner();
    run("tap ParentCorner/Card/BackKeyChoice\n");
    EXPECT_EQ(get("ParentCorner/Card/BackKeyChoice/Label", "Text.text"), "Yes");
    out.str("");
    run("key back\nframes 1\n");
    EXPECT_EQ(out.str().find("quit"), std::string::npos) << "the corner closes first";
    run("key back\nframes 1\n");
    EXPECT_NE(out.str().find("quit"), std::string::npos);
}

TEST_F(ParentCornerTest, ChoicesShowInTheSceneAndLastIntoTheNextRun)
{
    start();
    EXPECT_EQ(get("Keyboard/C3/Letter", "Text.enabled"), true);
    open_corner();
    run("tap ParentCorner/Card/DoReMiChoice\nset ParentCorner/Card/VolumeCap 0.5\n");
    EXPECT_EQ(get("Keyboard/C3/Letter", "Text.enabled"), false);
    EXPECT_EQ(get("Keyboard/C3/DoReMi", "Text.enabled"), true);
    EXPECT_FLOAT_EQ(happ->audio().master(), 0.5f);
    happ.reset();

    start("Record_Mode");
    EXPECT_FLOAT_EQ(happ->audio().master(), 0.5f) << "the cap holds in the other scene and the next run";
    run("load Song_Mode\nframes 2\n");
    EXPECT_EQ(get("Keyboard/E4/DoReMi", "Text.enabled"), true);
    EXPECT_EQ(get("Keyboard/E4/Letter", "Text.enabled"), false);
    open_corner();
    EXPECT_FLOAT_EQ(get("ParentCorner/Card/VolumeCap", "Slider.value").get<float>(), 0.5f);
    run("tap ParentCorner/Card/NoNamesChoice\n");
    EXPECT_EQ(get("Keyboard/E4/DoReMi", "Text.enabled"), false);
    EXPECT_EQ(get("Keyboard/E4/Letter", "Text.enabled"), false);
    happ.reset();
    std::string problem;
    std::ifstream in(settings_);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(parse_settings(text, &problem), settings(0.5f, KeyNames::none, false, false)) << text;
}

// Another copy of the app (a second tab) changed the stored settings: this one takes them up.
TEST_F(ParentCornerTest, SettingsChangedElsewhereAreTakenUp)
{
    start();
    EXPECT_EQ(get("Keyboard/C3/Letter", "Text.enabled"), true);
    std::ofstream(settings_) << settings_text(settings(0.4f, KeyNames::doremi, false, false));
    run("call Shell ParentCorner.Refresh\n");
    EXPECT_EQ(get("Keyboard/C3/Letter", "Text.enabled"), false);
    EXPECT_EQ(get("Keyboard/C3/DoReMi", "Text.enabled"), true);
    EXPECT_FLOAT_EQ(happ->audio().master(), 0.4f);
    EXPECT_FLOAT_EQ(get("ParentCorner/Card/VolumeCap", "Slider.value").get<float>(), 0.4f);
}

TEST_F(ParentCornerTest, ADamagedFileGivesDefaultsAndIsKeptUntilAChange)
{
    std::ofstream(settings_) << "{\"volume_cap\": 0.4, \"key_names\": 3";
    start();
    EXPECT_NE(diag.str().find("settings"), std::string::npos) << diag.str();
    EXPECT_FLOAT_EQ(happ->audio().master(), 1.0f);
    EXPECT_EQ(get("Keyboard/C3/Letter", "Text.enabled"), true);
    happ.reset();
    std::ifstream in(settings_);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"volume_cap\": 0.4, \"key_names\": 3") << "nothing written without a change";
}

TEST(ParentVolumeCap, ScalesEverythingTheAppPlaysEvenWhileItSounds)
{
    // A key and a loop pad, with the cap at 1, at 0.5 from the start, and lowered to 0.5 a
    // second in, while the loop sounds: the mix halves (it is far below the limiter, so
    // nothing else bends it).
    auto mix = [](const std::string& tag, const std::string& before, const std::string& after) {
        const std::string wav = temp_path("cap_" + tag + ".wav");
        {
            std::ostringstream out, diag;
            HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60, wav);
            happ.start("Record_Mode");
            std::istringstream in(before + "frames 2\ntap #C3\ntap #Drums\nframes 60\n" + after + "frames 60\n");
            happ.run_script(in);
            happ.runner().finish();
        }
        Clip m = decode_wav(wav);
        std::remove(wav.c_str());
        return m;
    };
    auto peak = [](const Clip& m, double from_s, double to_s) {
        int most = 0;
        for (size_t i = static_cast<size_t>(from_s * m.sample_rate) * 2;
             i < std::min(m.samples.size(), static_cast<size_t>(to_s * m.sample_rate) * 2); ++i)
            most = std::max(most, std::abs(static_cast<int>(m.samples[i])));
        return most;
    };
    const Clip full = mix("full", "", ""), half = mix("half", "call Shell ParentCorner.CapChange 0.5\n", "");
    const Clip lowered = mix("lowered", "", "call Shell ParentCorner.CapChange 0.5\n");
    ASSERT_GT(peak(full, 0, 1), 1000);
    EXPECT_NEAR(static_cast<double>(peak(half, 0, 2)) / peak(full, 0, 2), 0.5, 0.02);
    EXPECT_NEAR(static_cast<double>(peak(lowered, 0, 1)) / peak(full, 0, 1), 1.0, 0.02);
    EXPECT_NEAR(static_cast<double>(peak(lowered, 1.1, 2)) / peak(full, 1.1, 2), 0.5, 0.02);
}

}  // namespace
}  // namespace lk::test
