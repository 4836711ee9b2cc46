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

TEST_F(RecordingTest, ARestartWithinAWaitLeavesTwoChainsOnTheSameIndex)
{
    record_take();
    play_button().click();
    frames(10);
    play_button().click();  // stop: the first chain's wait goes on
    frames(5);
    play_button().click();  // i = 0 again, a second chain
    // The first chain wakes at +30 from its start, finds i = 0 and plays C3, so i = 2.
    // It waits D3's delay; the second chain wakes 15 frames later and plays D3 (i = 2 + 1),
    // leaving i at 4, past the end: the take finishes early.
    uint64_t c3_before = starts("C3"), d3_before = starts("D3");
    frames(90);
    EXPECT_EQ(starts("C3") - c3_before, 1u);
    EXPECT_GE(starts("D3") - d3_before, 1u);
    EXPECT_FALSE(rec().play);
    EXPECT_TRUE(idle_look());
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
