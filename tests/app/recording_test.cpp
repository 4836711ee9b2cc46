// The take recorder: capturing presses with their timing and playing them back on the
// virtual clock, with stops that take effect at once.
#include "app/playing/keys.h"
#include "app/playing/pad.h"
#include "app/recording/record_script.h"
#include "platform/audio/audio_player.h"
#include <sstream>

#include "support/fixture.h"

namespace lk::test {
namespace {

std::string take_key(const std::string& name)
{
    return R"({"name": ")" + name +
           R"(", "components": [{"kind": "AudioPlayer", "clip": "t/0.25.wav"}, {"kind": "Image"}, {"kind": "Pad"}]})";
}

// A scene with a recorder over the given keys.
std::string recorder_scene(const std::string& name, const std::vector<std::string>& keys)
{
    std::string objects;
    for (const auto& k : keys)
        objects += take_key(k) + ",";
    return R"({"scene": ")" + name + R"(", "objects": [)" + objects + R"(
    {"name": "Rec", "components": [{"kind": "Image"}, {"kind": "Button", "on_click": [{"target": "Recorder", "call": "RecordScript.RecordButton"}]}]},
    {"name": "Play", "components": [{"kind": "Image"}, {"kind": "Button", "on_click": [{"target": "Recorder", "call": "RecordScript.PlayButton"}]}]},
    {"name": "Recorder", "components": [{"kind": "RecordScript", "recordButton": "Rec", "playButton": "Play",
        "recordPlaySprite": "rec", "recordPauseSprite": "rec-stop", "playSprite": "play", "pauseSprite": "pause",
        "recordPlayColor": [1, 0, 0, 1], "recordPauseColor": [0.5, 0, 0, 1], "playColor": [0, 1, 0, 1], "pauseColor": [0, 0.5, 0, 1]}]},
    {"name": "Record_2", "active": false}, {"name": "Record_3", "active": false}]})";
}

// The keyboard's keys in the lessons' order, as the shipped scenes list them.
const std::vector<std::string> kKeys(keys::kLessonOrder.begin(), keys::kLessonOrder.end());

class RecordingTest : public AppFixture {
protected:
    void SetUp() override
    {
        scene(recorder_scene("Record_Mode", kKeys));
        scene(R"({"scene": "Song_Mode", "objects": []})");
        scene(recorder_scene("Other_Keys", {"X1", "X2"}));
        start();
    }
    RecordShared& rec() { return app->shared<RecordShared>(); }
    Button& rec_button() { return get<Button>("Rec"); }
    Button& play_button() { return get<Button>("Play"); }
    void press(const std::string& k) { app->pointer_enter(obj(k)); }
    void visit(const char* name)
    {
        app->request_load(name);
        frames(1);
    }
    uint64_t starts(const std::string& k) { return get<AudioPlayer>(k).starts(); }
    // Runs frames until `k` is started again; returns the frame it started in, or 0.
    uint64_t frame_of_next_start(const std::string& k, int limit)
    {
        const uint64_t before = starts(k);
        for (int i = 0; i < limit; ++i) {
            frames(1);
            if (starts(k) != before)
                return frame_count;
        }
        return 0;
    }
    bool idle_look()
    {
        const Image& img = get<Image>("Play");
        return img.sprite.name == "play" && img.color == (Color{0, 1, 0, 1});
    }
    void record_take()  // C3 at 0.5 s, D3 0.5 s later
    {
        rec_button().click();
        frames(30);
        press("C3");
        frames(30);
        press("D3");
        rec_button().click();
    }
};

TEST_F(RecordingTest, StartUpAndAnEmptyTakeLeaveThePlayButtonOff)
{
    EXPECT_EQ(get<Image>("Rec").color, (Color{1, 0, 0, 1}));
    EXPECT_FALSE(play_button().enabled());
    rec_button().click();
    EXPECT_TRUE(rec().record);
    EXPECT_EQ(get<Image>("Rec").sprite.name, "rec-stop");
    host.lines.clear();
    rec_button().click();
    EXPECT_FALSE(rec().record);
    EXPECT_TRUE(rec().kitList.empty());
    EXPECT_FALSE(play_button().enabled());
    EXPECT_EQ(host.lines, (std::vector<std::string>{"log burada girildi", "log burada girildi..."}));
}

TEST_F(RecordingTest, ATakePlaysBackAtItsRecordedDelaysAndReturnsToIdle)
{
    record_take();
    ASSERT_EQ(rec().kitList.size(), 4u);
    EXPECT_TRUE(play_button().enabled());
    EXPECT_TRUE(obj("Record_2").active_self());

    const uint64_t pressed_at = frame_count;
    play_button().click();
    EXPECT_TRUE(rec().play);
    EXPECT_EQ(get<Image>("Play").sprite.name, "pause");
    EXPECT_EQ(frame_of_next_start("C3", 60), pressed_at + 30);
    EXPECT_EQ(frame_of_next_start("D3", 60), pressed_at + 60);
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(idle_look());
    EXPECT_EQ(rec().i, 3);
    EXPECT_EQ(rec().kitList.size(), 4u) << "playback records nothing";
    EXPECT_TRUE(play_button().enabled());
}

TEST_F(RecordingTest, PlayOrRecordDuringPlaybackStopsItAndThePendingKeyStaysSilent)
{
    record_take();
    play_button().click();
    frames(10);
    play_button().click();  // stop
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(idle_look());
    EXPECT_EQ(frame_of_next_start("C3", 120), 0u);

    play_button().click();
    frames(40);  // C3 has sounded, D3 is pending
    const uint64_t d3 = starts("D3");
    rec_button().click();
    EXPECT_TRUE(rec().record);
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(rec().kitList.empty());
    EXPECT_FALSE(play_button().enabled());
    frames(60);
    EXPECT_EQ(starts("D3"), d3);
}

TEST_F(RecordingTest, KeysPressedDuringPlaybackSoundButAreNotRecorded)
{
    record_take();
    play_button().click();
    frames(5);
    press("D3");
    EXPECT_TRUE(get<AudioPlayer>("D3").playing());
    EXPECT_EQ(rec().kitList.size(), 4u);
}

// Play, Stop and Play again within one wait: the take plays from its start on the second
// Play's own timing, once; nothing of the stopped playback sounds.
TEST_F(RecordingTest, PlayStopPlayPlaysTheTakeFromItsStartOnItsOwnTiming)
{
    record_take();
    play_button().click();
    frames(10);
    play_button().click();  // stop: the first playback's wait is still pending
    frames(5);
    const uint64_t again = frame_count;
    play_button().click();
    const uint64_t c3_before = starts("C3"), d3_before = starts("D3");
    EXPECT_EQ(frame_of_next_start("C3", 60), again + 30);
    EXPECT_EQ(frame_of_next_start("D3", 60), again + 60);
    frames(60);
    EXPECT_EQ(starts("C3") - c3_before, 1u);
    EXPECT_EQ(starts("D3") - d3_before, 1u);
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(idle_look());
}

// The silence before the first press plays back as a second at most, and the rest of the
// take keeps its time.
TEST_F(RecordingTest, ALongSilenceBeforeTheFirstKeyPlaysBackAsOneSecond)
{
    rec_button().click();
    frames(300);  // 5 s of waiting before the first key
    press("C3");
    frames(30);
    press("D3");
    rec_button().click();
    const uint64_t pressed_at = frame_count;
    play_button().click();
    EXPECT_EQ(frame_of_next_start("C3", 120), pressed_at + 60);
    EXPECT_EQ(frame_of_next_start("D3", 60), pressed_at + 90);
}

// A take is the child's tune: it outlives the scene its keys belonged to and plays on the
// same keys of a later visit; recording and playback end with their scene.
TEST_F(RecordingTest, ATakePlaysAgainAfterAVisitToAnotherScene)
{
    record_take();
    visit("Song_Mode");
    visit("Record_Mode");
    ASSERT_EQ(rec().kitList.size(), 4u);
    EXPECT_TRUE(std::get<TakeKey>(rec().kitList[1]).object.ended());
    EXPECT_TRUE(play_button().enabled()) << "the kept take can be played at once";
    const uint64_t pressed_at = frame_count;
    play_button().click();
    EXPECT_EQ(frame_of_next_start("C3", 60), pressed_at + 30);
    EXPECT_EQ(frame_of_next_start("D3", 60), pressed_at + 60);
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(idle_look());
    EXPECT_EQ(rec().i, 3);
}

TEST_F(RecordingTest, RecordingAndPlaybackStopWithTheirSceneAndKeepTheTake)
{
    rec_button().click();
    frames(30);
    press("C3");
    visit("Song_Mode");  // left while recording
    EXPECT_FALSE(rec().record);
    EXPECT_EQ(rec().kitList.size(), 2u);
    visit("Record_Mode");
    EXPECT_EQ(get<Image>("Rec").color, (Color{1, 0, 0, 1}));
    rec_button().click();  // a new take, not the end of the old one
    EXPECT_TRUE(rec().record);
    EXPECT_TRUE(rec().kitList.empty());
    frames(30);
    press("C3");
    rec_button().click();

    play_button().click();
    frames(10);
    visit("Song_Mode");  // left while playing
    EXPECT_FALSE(rec().play);
    visit("Record_Mode");
    EXPECT_TRUE(play_button().enabled());
    EXPECT_EQ(get<Image>("Play").color, (Color{0, 1, 0, 1}));
    play_button().click();  // one press plays: nothing to stop first
    EXPECT_TRUE(rec().play);
    EXPECT_NE(frame_of_next_start("C3", 60), 0u);
}

TEST_F(RecordingTest, ATakeWhoseKeysAreNotInThisSceneEndsIdle)
{
    record_take();
    visit("Other_Keys");
    play_button().click();
    frames(90);
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(idle_look());
    EXPECT_EQ(get<AudioPlayer>("X1").starts(), 0u);
    EXPECT_EQ(rec().kitList.size(), 4u);
}

// Presses sound at the start of playback plus the delays before them, however late a frame
// comes: no drift over a long take, and presses of one frame sound in one frame.
TEST_F(RecordingTest, PlaybackKeepsTheTakesTimeAndChords)
{
    rec_button().click();
    for (size_t k = 0; k < 16; ++k) {
        frames(15);
        press(kKeys[k]);
    }
    frames(10);
    press("C3");  // a chord of three in one frame
    press("E3");
    press("G3");
    rec_button().click();

    const uint64_t pressed_at = frame_count;
    play_button().click();
    std::vector<uint64_t> at;
    for (size_t k = 0; k < 16; ++k)
        at.push_back(frame_of_next_start(kKeys[k], 60));
    EXPECT_EQ(at.front(), pressed_at + 15);
    EXPECT_EQ(at.back() - at.front(), 225u) << "3.75 s from the first press to the last";
    const uint64_t c3 = starts("C3"), e3 = starts("E3"), g3 = starts("G3");
    frames(9);
    EXPECT_EQ(starts("C3"), c3);
    frames(1);
    EXPECT_EQ(starts("C3"), c3 + 1);
    EXPECT_EQ(starts("E3"), e3 + 1);
    EXPECT_EQ(starts("G3"), g3 + 1);
    frames(1);
    EXPECT_FALSE(rec().play);
}

}  // namespace
}  // namespace lk::test

namespace lk::test {
namespace {

TEST(RecordingSound, ATakeSoundsItsKeysAtTheRecordedDelays)
{
    const std::string wav = ::testing::TempDir() + "/lk_take_" + std::to_string(::getpid()) + ".wav";
    {
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60, wav);
        happ.start("Record_Mode");
        std::istringstream script(
            "frames 30\ntap RecorderBar/RecordButton\nframes 30\ntap #C3\nframes 30\ntap #E3\n"
            "tap RecorderBar/RecordButton\nexpect - RecordScript::i -1\nwait 3\n"
            // Playback starts at frame 270: 4.5 s.
            "tap RecorderBar/PlayTakeButton\nwait 3\nexpect - RecordScript::i 3\n"
            "expect RecorderBar/PlayTakeButton Image.sprite \"play\"\n");
        EXPECT_EQ(happ.run_script(script), 0) << out.str();
        EXPECT_EQ(Json::parse(
                      "[0.5, \"Keyboard/C3\", 0.5, \"Keyboard/E3\"]"),
                  happ.registry().type("RecordScript")->class_field("kitList")->read(happ.app()));
    }
    const Clip audio = decode_wav(wav);
    std::vector<float> after;  // from the moment play was pressed
    for (size_t i = 4.5 * 48000; i < audio.frames(); ++i) {
        after.push_back(audio.samples[2 * i] / 32768.0f);
        after.push_back(audio.samples[2 * i + 1] / 32768.0f);
    }
    size_t first = 0;
    while (first < after.size() / 2 && std::fabs(after[2 * first]) < 0.01f)
        ++first;
    EXPECT_NEAR(first / 48000.0, 0.5, 256 / 48000.0) << "the first key sounds its delay after play";
    EXPECT_NEAR(first_heard(after, 48000, 164.81), 1.0, 0.06) << "E3 follows 0.5 s later";
}

}  // namespace
}  // namespace lk::test

namespace lk::test {
namespace {

// The shipped Record_Mode at `fps`, driven by driver lines.
struct TakeRun {
    explicit TakeRun(double fps) : happ(LK_SOURCE_DIR, out, diag, fps) { happ.start("Record_Mode"); }
    void run(const std::string& lines)
    {
        std::istringstream in(lines);
        EXPECT_EQ(happ.run_script(in), 0) << out.str();
    }
    AudioPlayer& player(const std::string& path) { return happ.app().scene()->find_path(path)->require<AudioPlayer>(); }
    std::ostringstream out, diag;
    HeadlessApp happ;
};

// A chord pressed in the first frames of a recording plays back in one frame, at any frame rate.
TEST(TakeTiming, AChordPressedAtOnceAfterRecordPlaysBackInOneFrame)
{
    for (const double fps : {24.0, 48.0, 60.0, 90.0}) {
        for (const int lead : {1, 2, 5, 29}) {
            SCOPED_TRACE("at " + std::to_string(fps) + " fps, the chord " + std::to_string(lead) + " frames after Record");
            TakeRun t(fps);
            t.run("frames 10\ntap RecorderBar/RecordButton\nframes " + std::to_string(lead) +
                  "\ntap #C3\ntap #E3\ntap #G3\nframes 10\ntap RecorderBar/RecordButton\nframes 5\n"
                  "tap RecorderBar/PlayTakeButton\n");
            const char* keys[] = {"Keyboard/C3", "Keyboard/E3", "Keyboard/G3"};
            std::vector<uint64_t> before, started(3, 0);
            for (const char* k : keys)
                before.push_back(t.player(k).starts());
            for (int f = 1; f <= 3 * static_cast<int>(fps); ++f) {
                t.run("frames 1\n");
                for (size_t k = 0; k < 3; ++k)
                    if (!started[k] && t.player(keys[k]).starts() != before[k])
                        started[k] = static_cast<uint64_t>(f);
            }
            EXPECT_NE(started[0], 0u);
            EXPECT_EQ(started[1], started[0]);
            EXPECT_EQ(started[2], started[0]);
        }
    }
}

// Loop pads in a take: their starts and their stops play back, so a take ends with the pads
// as they were when recording stopped.
TEST(TakeTiming, ATakeEndsWithTheLoopPadsAsTheRecordingLeftThem)
{
    struct Case {
        const char* what;
        const char* before;           // before recording
        const char* touches;          // while recording
        std::vector<const char*> on;  // sounding after the take's end
    };
    const Case cases[] = {
        {"Drums, then Claps, then off", "", "tap LoopPads/Drums\nwait 1\ntap LoopPads/Claps\nwait 1\ntap LoopPads/Claps\n", {}},
        {"Bass left on", "", "tap LoopPads/Drums\nwait 1\ntap LoopPads/Bass\nwait 1\ntap LoopPads/Drums\n", {"LoopPads/Bass"}},
        // Sounding from before the recording to its end: the take's end brings it back.
        {"Shaker on throughout", "tap LoopPads/Shaker\n",
         "tap LoopPads/Drums\nwait 1\ntap LoopPads/Bass\nwait 1\ntap LoopPads/Drums\n", {"LoopPads/Bass", "LoopPads/Shaker"}},
    };
    const char* pads[] = {"LoopPads/Drums", "LoopPads/Claps", "LoopPads/Bass", "LoopPads/Shaker"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeRun t(60);
        t.run(std::string("frames 10\n") + c.before + "tap RecorderBar/RecordButton\nwait 0.5\n" + c.touches +
              "wait 0.5\ntap RecorderBar/RecordButton\n");
        // All off before playing it back, as a child might leave them.
        for (const char* p : pads)
            if (t.player(p).playing())
                t.run(std::string("tap ") + p + "\n");
        t.run("tap RecorderBar/PlayTakeButton\nwait 1\n");
        EXPECT_TRUE(t.player("LoopPads/Drums").playing()) << "the take's first touch plays";
        // Its second touch as it was: a pad of the same group silences Drums, one of another not.
        t.run("wait 0.8\n");
        EXPECT_EQ(t.player("LoopPads/Drums").playing(), std::string(c.what) != "Drums, then Claps, then off");
        t.run("wait 20\n");
        EXPECT_EQ(t.happ.registry().type("RecordScript")->class_field("play")->read(t.happ.app()), false);
        for (const char* p : pads) {
            const bool want = std::find(c.on.begin(), c.on.end(), std::string(p)) != c.on.end();
            EXPECT_EQ(t.player(p).playing(), want) << p;
        }
    }
}

}  // namespace
}  // namespace lk::test
