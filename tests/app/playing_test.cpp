// The playing surface: keys, loop pads and the backing track, the volume slider, the touch
// decorations, the instrument selector and the advertising adapter.
#include "app/autoplay/state/autoplay_state.h"
#include "app/playing/music_list.h"
#include "app/shell/state/parent_state.h"
#include "app/playing/pad.h"
#include "app/recording/state/record_state.h"
#include "platform/audio/audio_player.h"
#include "platform/fx/effects.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// Builds the JSON for one key: a player, a vertically filled image and a pad that is white when
// idle and red when pressed. The name and clip are spliced in unescaped, so a quote or backslash
// in either would break the scene text. The default clip lasts 0.5 s, which the timing checks
// below rely on.
std::string key(const std::string& name, const std::string& clip = "t/0.5.wav")
{
    return R"({"name": ")" + name + R"(", "components": [{"kind": "AudioPlayer", "clip": ")" + clip +
           R"("}, {"kind": "Image", "fill_method": "vertical"}, {"kind": "Pad", "UpColor": [1, 1, 1, 1], "DownColor": [1, 0, 0, 1]}]})";
}

// The accessors look their object up again on each call instead of caching it, so a test can keep
// using them after a scene is loaded again.
class PlayingTest : public AppFixture {
protected:
    Pad& pad(const std::string& path) { return get<Pad>(path); }
    AudioPlayer& player(const std::string& path) { return get<AudioPlayer>(path); }
    RecordShared& rec() { return app->shared<RecordShared>(); }
    PadShared& loops() { return app->shared<PadShared>(); }
    // Picks the advertising lines out of the host's log in order and cuts the three characters of
    // the "ad " prefix. The log keeps growing, so a test that cares about one step clears
    // host.lines just before it.
    std::vector<std::string> ad_lines()
    {
        std::vector<std::string> out;
        for (const auto& l : host.lines)
            if (l.starts_with("ad "))
                out.push_back(l.substr(3));
        return out;
    }
};

TEST_F(PlayingTest, AKeySoundsFromTheStartShowsItsProgressAndReturnsToIdle)
{
    scene(R"({"scene": "S", "objects": [)" + key("C3") + "]}");
    start();
    auto& image = get<Image>("C3");
    EXPECT_EQ(image.color, (Color{1, 1, 1, 1}));
    app->pointer_enter(obj("C3"));
    frames(15);  // 0.25 s into a 0.5 s clip
    EXPECT_EQ(image.color, (Color{1, 0, 0, 1}));
    // Fill is the share of the clip already played: 0.25 s of 0.5 s gives 0.5.
    EXPECT_NEAR(image.fill, 0.5f, 1e-4);

    app->pointer_enter(obj("C3"));  // a touch while it sounds restarts it
    frames(6);
    // Six frames are 0.1 s. Without the restart the position would be 21 frames in, at 0.35 s.
    EXPECT_NEAR(player("C3").position(), 0.1f, 1e-4);
    EXPECT_NEAR(image.fill, 0.2f, 1e-4);
    // Together with the 6 frames above this makes 30 since the restart, exactly the 0.5 s of the
    // clip.
    frames(24);  // the frame the clip ends in
    EXPECT_FALSE(player("C3").playing());
    EXPECT_EQ(image.color, (Color{1, 1, 1, 1}));
    // An idle key is drawn whole, so the fill goes back to 1 and not to 0.
    EXPECT_EQ(image.fill, 1.0f);
    EXPECT_EQ(player("C3").starts(), 2u);
}

TEST_F(PlayingTest, TheAutoPlayLockSilencesKeysButNotLoopPads)
{
    scene(R"({"scene": "S", "objects": [)" + key("C3") + R"(, {"name": "Loops", "children": [
        {"name": "L", "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}, {"kind": "Image"},
                                     {"kind": "Pad", "Loop": true}]}]}]})");
    start();
    // Recording is switched on so that the take also shows which touches got through: each
    // accepted press adds two entries, a delay and a key.
    rec().record = true;
    app->shared<AutoPlayShared>().locked = true;
    app->pointer_enter(obj("C3"));
    app->pointer_enter(obj("Loops/L"));
    EXPECT_FALSE(player("C3").playing());
    EXPECT_TRUE(player("Loops/L").playing());
    EXPECT_EQ(rec().kitList.size(), 2u);  // the loop start only
    // The same touch that was ignored above now sounds and is recorded, taking the list from 2
    // entries to 4.
    app->shared<AutoPlayShared>().locked = false;
    app->pointer_enter(obj("C3"));
    EXPECT_TRUE(player("C3").playing());
    EXPECT_EQ(rec().kitList.size(), 4u);
}

TEST_F(PlayingTest, RecordingAppendsADelayAndTheKeyPerPressAndShowsTheMarkers)
{
    scene(R"({"scene": "S", "objects": [)" + key("C3") + "," + key("D3") +
          R"(, {"name": "Record_2", "active": false}, {"name": "Record_3", "active": false}]})");
    start();
    pad("C3").music_play(0);  // not recording: nothing changes
    EXPECT_TRUE(rec().kitList.empty());
    EXPECT_EQ(rec().starttime, 0.0f);

    // These frames move the clock away from zero before recording begins. A first delay measured
    // from the start of the app would then be 0.5 s and not the expected 0.3 s.
    frames(12);
    rec().record = true;
    // The first delay of a take is counted from starttime, so it has to be set together with the
    // record flag.
    rec().starttime = app->realtime();
    frames(18);
    app->pointer_enter(obj("C3"));
    frames(30);
    app->pointer_enter(obj("D3"));
    const auto& take = rec().kitList;
    // An assertion that ends the test, because the lines below index the list up to 3.
    ASSERT_EQ(take.size(), 4u);
    // Even entries hold delays and odd entries hold keys; std::get throws if that order is broken.
    // Here 18 frames give 0.3 s.
    EXPECT_NEAR(std::get<float>(take[0]), 0.3f, 1e-5);
    EXPECT_EQ(std::get<TakeKey>(take[1]).object.get(), &obj("C3"));
    EXPECT_EQ(std::get<TakeKey>(take[1]).path, "C3");
    // Each delay runs from the previous press: 30 frames are 0.5 s, whereas counting from the
    // start of the recording would give 0.8 s.
    EXPECT_NEAR(std::get<float>(take[2]), 0.5f, 1e-5);
    EXPECT_EQ(std::get<TakeKey>(take[3]).object.get(), &obj("D3"));
    // Both markers are inactive in the scene, so the recorded presses must have switched them on.
    EXPECT_TRUE(obj("Record_2").active_self());
    EXPECT_TRUE(obj("Record_3").active_self());
}

// Sets up loops that cover the grouping cases: A and B share group 1, C is alone in group 2, and D
// and E have group 0. Beside them sit Plain, which has no pad, and Key, a pad of group 1 that does
// not loop. Same holds two loops with one name and one group, and Backing is a 2 s looping track.
class LoopTest : public PlayingTest {
protected:
    void SetUp() override
    {
        auto loop = [](const std::string& name, int group) {
            return R"({"name": ")" + name +
                   R"(", "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}, {"kind": "Image"}, {"kind": "Pad", "Loop": true, "GruoupNo": )" +
                   std::to_string(group) + "}]}";
        };
        scene(R"({"scene": "S", "objects": [{"name": "Loops", "children": [)" + loop("A", 1) + "," + loop("B", 1) +
              "," + loop("C", 2) + "," + loop("D", 0) + "," + loop("E", 0) + R"(, {"name": "Plain", "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}]},
              {"name": "Key", "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}, {"kind": "Image"}, {"kind": "Pad", "GruoupNo": 1}]}]},
              {"name": "Same", "children": [)" + loop("X", 3) + "," + loop("X", 3) + R"(]},
              {"name": "Backing", "components": [{"kind": "AudioPlayer", "clip": "t/2.wav", "loop": true}, {"kind": "BackingTrack"}]}]})");
        start();
    }
    // Goes through pointer entry, which toggles a loop. Tests that call music_play directly take
    // the path without the toggle.
    void touch(const std::string& path) { app->pointer_enter(obj(path)); }
    bool on(const std::string& path) { return player(path).playing(); }
    AudioPlayer& backing() { return player("Backing"); }
};

TEST_F(LoopTest, TheFirstLoopJoinsTheBackingTrackAndStartsIt)
{
    // Nothing has been touched yet, so the track must have registered itself in the shared state
    // while the scene started.
    EXPECT_EQ(loops().playbackSource.get(), &backing());
    touch("Loops/A");
    EXPECT_EQ(loops().LoopMusicCount, 1);
    EXPECT_TRUE(loops().playback_kilit);
    EXPECT_TRUE(on("Loops/A"));
    EXPECT_TRUE(backing().playing());
    frames(90);  // both wrap together: a 1 s loop over a 2 s track
    // After 90 frames, or 1.5 s, the 1 s loop has wrapped once and stands at 0.5 s, while the 2 s
    // track is still in its first pass.
    EXPECT_NEAR(player("Loops/A").position(), 0.5f, 1e-4);
    EXPECT_NEAR(backing().position(), 1.5f, 1e-4);

    touch("Loops/C");  // starts at the track's position, keeping the phase
    EXPECT_NEAR(player("Loops/C").position(), 0.5f, 1e-4);  // wrapped into its own length
}

TEST_F(LoopTest, GroupsCountAndTheLatchDriveTheBackingTrack)
{
    // One touch and the full state expected after it. The steps build on each other, so their
    // order matters and one cannot be moved or removed alone.
    struct Step {
        const char* touch;
        int count;
        bool latch, backing;
        std::vector<const char*> playing;
    };
    const Step steps[] = {
        {"Loops/A", 1, true, true, {"Loops/A"}},
        {"Loops/C", 2, true, true, {"Loops/A", "Loops/C"}},
        {"Loops/B", 2, true, true, {"Loops/B", "Loops/C"}},  // A is B's group mate
        {"Loops/D", 3, true, true, {"Loops/B", "Loops/C", "Loops/D"}},
        {"Loops/E", 4, true, true, {"Loops/B", "Loops/C", "Loops/D", "Loops/E"}},  // group 0 has no mates
        {"Loops/E", 3, true, true, {"Loops/B", "Loops/C", "Loops/D"}},
        {"Loops/B", 2, true, true, {"Loops/C", "Loops/D"}},
        {"Loops/C", 1, true, true, {"Loops/D"}},
        {"Loops/D", 0, false, false, {}},
    };
    // No frame runs between a touch and its checks, so the count, the latch and the players must
    // all change within the touch itself. In the third step B replaces its mate A: one loop stops
    // and one starts, so the count stays at 2.
    for (const Step& s : steps) {
        touch(s.touch);
        EXPECT_EQ(loops().LoopMusicCount, s.count) << s.touch;
        EXPECT_EQ(loops().playback_kilit, s.latch) << s.touch;
        EXPECT_EQ(backing().playing(), s.backing) << s.touch;
        for (const char* p : {"Loops/A", "Loops/B", "Loops/C", "Loops/D", "Loops/E"}) {
            // The std::string makes the search compare characters; two const char pointers would
            // be compared by address.
            const bool want = std::find(s.playing.begin(), s.playing.end(), std::string(p)) != s.playing.end();
            EXPECT_EQ(on(p), want) << "after " << s.touch << ", " << p;
        }
    }
}

// However a loop starts or stops (a touch, take playback, a group mate, its scene ending),
// the count is the number of loops sounding and the backing track runs while it is above 0.
TEST_F(LoopTest, TheCountFollowsTheLoopsThatSoundHoweverTheyStartOrStop)
{
    pad("Loops/A").music_play(0);  // as take playback does
    EXPECT_EQ(loops().LoopMusicCount, 1);
    EXPECT_TRUE(loops().playback_kilit);
    EXPECT_TRUE(backing().playing());
    touch("Loops/A");  // stopped by hand: back to 0, never below
    EXPECT_EQ(loops().LoopMusicCount, 0);
    EXPECT_FALSE(on("Loops/A"));
    EXPECT_FALSE(loops().playback_kilit);
    EXPECT_FALSE(backing().playing());

    // A plain key of the same group is silenced by a loop but was never counted.
    pad("Loops/Key").music_play(0);
    touch("Loops/B");
    // Key shares group 1 with B and is stopped by it. Since Key never added to the count, stopping
    // it must not subtract either: the count goes from 0 to 1.
    EXPECT_FALSE(on("Loops/Key"));
    EXPECT_EQ(loops().LoopMusicCount, 1);
    touch("Loops/B");
    EXPECT_EQ(loops().LoopMusicCount, 0);

    // Playback restarting a loop that is already on counts it once.
    touch("Loops/C");
    // A direct music_play restarts a sounding loop where a touch would switch it off, and the
    // count must stay at 1.
    pad("Loops/C").music_play(0);
    EXPECT_EQ(loops().LoopMusicCount, 1);
    // Stopping the pad directly also takes it off the count, and as it was the last loop the track
    // stops with it.
    pad("Loops/C").music_stop();
    EXPECT_EQ(loops().LoopMusicCount, 0);
    EXPECT_FALSE(backing().playing());
}

TEST_F(LoopTest, LoopsLeftOnWhenTheSceneEndsLeaveTheCountAndTheNextLoopStartsTheTrack)
{
    touch("Loops/A");
    touch("Loops/C");
    // Without two loops counted here, the zero after the reload would prove nothing.
    ASSERT_EQ(loops().LoopMusicCount, 2);
    app->request_load("S");
    // The requested load is carried out as the frame runs, so the new scene can be checked only
    // after it.
    frames(1);
    EXPECT_EQ(loops().LoopMusicCount, 0);
    EXPECT_FALSE(loops().playback_kilit);
    EXPECT_EQ(loops().playbackSource.get(), &backing()) << "the new scene's track";
    // A stale count or latch from the old scene would show here, as the first loop of the new
    // scene must count as 1 and start the track.
    touch("Loops/D");
    EXPECT_EQ(loops().LoopMusicCount, 1);
    EXPECT_TRUE(backing().playing());
}

TEST_F(LoopTest, SiblingsWithoutAPadOrWithTheSameNameAreNeverStopped)
{
    // Started on the player itself, as this object has no pad to touch.
    player("Loops/Plain").play();
    touch("Loops/A");
    EXPECT_TRUE(on("Loops/Plain"));
    touch("Same/X");
    // Both children are called X, so a path cannot tell them apart and the second is reached by
    // its index.
    auto& second = obj("Same").child(1);
    app->pointer_enter(second);
    EXPECT_TRUE(on("Same/X"));
    EXPECT_TRUE(second.require<AudioPlayer>().playing());
    // A and the two X loops make three. Plain is sounding too, but it has no pad and is not
    // counted.
    EXPECT_EQ(loops().LoopMusicCount, 3);
}

TEST_F(LoopTest, WithoutABackingTrackLoopsStillToggleFromTheTop)
{
    // With no track there is no position to join, so the loop starts at 0, yet the latch and the
    // count work as usual.
    loops().playbackSource.reset();
    touch("Loops/A");
    EXPECT_TRUE(on("Loops/A"));
    EXPECT_EQ(player("Loops/A").position(), 0.0f);
    EXPECT_TRUE(loops().playback_kilit);
    touch("Loops/A");
    EXPECT_FALSE(on("Loops/A"));
    EXPECT_EQ(loops().LoopMusicCount, 0);
}

TEST_F(PlayingTest, TheSliderSetsTheVolumeOfEveryDirectChild)
{
    // Label has no player of its own, and Deep sits one level below it, so Deep shows whether the
    // volume reaches past direct children.
    scene(R"({"scene": "S", "objects": [{"name": "Keys", "components": [{"kind": "Sliders"}], "children": [)" +
          key("C3") + "," + key("D3") +
          R"(, {"name": "Label", "children": [{"name": "Deep", "components": [{"kind": "AudioPlayer", "volume": 0.3}]}]}]},
          {"name": "Volume", "components": [{"kind": "Slider", "value": 1, "on_change": [{"target": "Keys", "call": "Sliders.VolumeChange"}]}]}]})");
    start();
    app->pointer_enter(obj("Keys/C3"));
    // Setting the value fires the slider's on_change, which calls Sliders.VolumeChange on Keys.
    get<Slider>("Volume").set_value(0.25f);
    EXPECT_EQ(player("Keys/C3").volume(), 0.25f);
    EXPECT_EQ(player("Keys/D3").volume(), 0.25f);
    // C3 was sounding before the change, and a new volume must not interrupt it.
    EXPECT_TRUE(player("Keys/C3").playing());
    EXPECT_EQ(player("Keys/Label/Deep").volume(), 0.3f);
}

TEST_F(PlayingTest, DecorationsAnswerEveryEntryAlsoWhileLocked)
{
    scene(R"({"scene": "S", "objects": [
        {"name": "Star", "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}, {"kind": "ParticleEffect"}, {"kind": "sound_click"}],
         "children": [{"name": "Glitter", "components": [{"kind": "ParticleEffect"}]}]},
        {"name": "Sun", "components": [{"kind": "Animation", "clip": "Wiggle", "animations": [
            {"name": "Wiggle", "length": 0.5, "tracks": [{"property": "scale", "from": 1.5, "to": 1}]}]}, {"kind": "anim"}]}]})");
    start();
    app->shared<AutoPlayShared>().locked = true;
    app->pointer_enter(obj("Star"));
    // Moves the sound 0.25 s on, so that the position of 0 after the second touch can only come
    // from a restart.
    frames(15);
    app->pointer_enter(obj("Star"));  // restarts the sound
    EXPECT_NEAR(player("Star").position(), 0.0f, 1e-6);
    EXPECT_EQ(get<ParticleEffect>("Star").plays(), 2u);
    // Glitter is never touched itself; its effect plays along with its parent's, once per touch.
    EXPECT_EQ(get<ParticleEffect>("Star/Glitter").plays(), 2u);
    EXPECT_FALSE(get<ParticleEffect>("Star").particles().empty());

    app->pointer_enter(obj("Sun"));
    frames(1);
    EXPECT_TRUE(get<Animation>("Sun").playing());
    // The wiggle runs from 1.5 down to 1 over 30 frames, so after one frame the scale is still
    // close to its start.
    EXPECT_GT(obj("Sun").scale, 1.4f);
    // With the frame above this makes 31, one more than the 0.5 s animation needs, so it has ended
    // and left the scale exactly at 1.
    frames(30);
    EXPECT_FALSE(get<Animation>("Sun").playing());
    EXPECT_EQ(obj("Sun").scale, 1.0f);
}

// The product's instrument labels, and a seventh as a table would add it.
const std::vector<std::string> kLabels = {"Piano", "Accordion", "Guitar", "Glockenspiel", "Marimba", "Cat Piano", "Harp"};

class InstrumentTest : public PlayingTest {
protected:
    // A selector of `rows` instruments over `children` keys: even rows play the short clip.
    void build(int children, size_t rows = 6)
    {
        std::string kids, labels, lists;
        for (int i = 0; i < children; ++i)
            kids += (i ? "," : "") + key("K" + std::to_string(i));
        for (size_t l = 0; l < rows; ++l) {
            labels += (l ? ", \"" : "\"") + kLabels[l] + "\"";
            lists += l ? ", [" : "[";
            for (int i = 0; i < children; ++i)
                lists += std::string(i ? "," : "") + "\"t/" + (l % 2 ? "1" : "0.5") + ".wav\"";
            // Neighbouring rows use clips of different lengths, so a step that fails to swap the
            // clips is noticed.
            lists += "]";
        }
        scene(R"({"scene": "S", "objects": [{"name": "Label", "components": [{"kind": "Text"}]},
            {"name": "AdsPanel", "components": [{"kind": "AdsAdapter"}]},
            {"name": "Keys", "components": [{"kind": "MusicList", "text": "Label", "labels": [)" + labels +
              R"(], "music": [)" + lists + "]}], \"children\": [" + kids + "]}]}");
        // Each call adds another scene, and the newest one is last. Starting that one lets a
        // single test build several selectors in turn.
        start(scenes.scene_count() - 1);
    }
    MusicList& selector() { return get<MusicList>("Keys"); }
    std::string label() { return get<Text>("Label").text; }
};

TEST_F(InstrumentTest, EachChangeStepsThroughTheTableAndBackToItsFirstRow)
{
    // The table's size must come from the data: six rows, seven rows, and a single row that steps
    // back onto itself.
    for (size_t rows : {size_t{6}, size_t{7}, size_t{1}}) {
        SCOPED_TRACE(std::to_string(rows) + " instruments");
        build(3, rows);
        EXPECT_EQ(selector().currentInstrument, 0);
        EXPECT_EQ(label(), "Piano");
        for (size_t i = 1; i <= rows; ++i) {
            selector().changeInstrument();
            // The selector starts on row 0, so after i changes it stands on i modulo rows; with
            // six rows the sixth change returns to Piano.
            const size_t now = i % rows;
            EXPECT_EQ(label(), kLabels[now]);
            EXPECT_EQ(selector().currentInstrument, static_cast<int32_t>(now));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(player("Keys/K" + std::to_string(k)).clip(), selector().music[now][static_cast<size_t>(k)]);
        }
    }
}

TEST_F(InstrumentTest, LeavingPianoAsksOncePerChildToShowThenRequestsANewOne)
{
    build(3);
    frames(61);  // the first interstitial has loaded
    // Drops the lines from starting up, so that only those caused by the change are compared.
    host.lines.clear();
    selector().changeInstrument();
    // Three children mean three rounds of asking. The first shows the loaded interstitial, the
    // other two find it already shown, and a single request for the next one follows at the end.
    const std::vector<std::string> leave = {
        "interstitial is-loaded #1 yes", "interstitial show #1",
        "interstitial is-loaded #1 yes", "interstitial show #1 ignored (already shown)",
        "interstitial is-loaded #1 yes", "interstitial show #1 ignored (already shown)",
        "interstitial create littlekeys-test-interstitial #2", "interstitial load #2 test-device=SIMULATOR child-directed non-personalized max-rating=G"};
    EXPECT_EQ(ad_lines(), leave);
    EXPECT_TRUE(app->overlay_active());
    host.lines.clear();
    // This step goes from Accordion to Guitar, so no show is asked for even though the keys are
    // the same.
    selector().changeInstrument();  // any other step only requests
    EXPECT_EQ(ad_lines(), (std::vector<std::string>{"interstitial create littlekeys-test-interstitial #3",
                                                    "interstitial load #3 test-device=SIMULATOR child-directed non-personalized max-rating=G"}));
}

// The adapter hands the advertising service its own rectangle as the banner's area; the
// area ends with its scene, and the banner then runs along the bottom.
TEST_F(InstrumentTest, TheAdapterGivesTheBannerItsObjectUntilItsSceneEnds)
{
    build(1);
    EXPECT_EQ(ads->banner_area(), &obj("AdsPanel"));
    scene(R"({"scene": "Bare", "objects": []})");
    // The bare scene was added second and so has index 1. Loading it ends the adapter's scene, and
    // the banner area must not keep pointing at an object that is gone.
    app->load_now(1);
    EXPECT_EQ(ads->banner_area(), nullptr);
}

TEST_F(InstrumentTest, WithoutChildrenOrOutOfRangeOnlyTheRequestHappens)
{
    // With no keys there is nothing to ask a show for, even when leaving Piano, but the label and
    // the index still move on.
    build(0);
    host.lines.clear();
    selector().changeInstrument();
    EXPECT_EQ(label(), "Accordion");
    EXPECT_EQ(selector().currentInstrument, 1);
    EXPECT_EQ(ad_lines().size(), 2u);  // create and load, no show request
    // Six rows have indices 0 to 5. From 6 the selector neither wraps nor reads the table: label
    // and index stay as they are, and only the advertising request is made.
    selector().currentInstrument = 6;  // one past the table
    host.lines.clear();
    selector().changeInstrument();
    EXPECT_EQ(label(), "Accordion");
    EXPECT_EQ(selector().currentInstrument, 6);
    EXPECT_EQ(ad_lines().size(), 2u);
}

TEST_F(InstrumentTest, TheAdapterStartsTheServiceAndTheBackKeyQuitsWhereChosen)
{
    build(1);
    // The order is part of the check: the service is initialized first, then the banner is created
    // and loaded, then the interstitial.
    EXPECT_EQ(ad_lines(), (std::vector<std::string>{"initialize littlekeys-test-app",
                                                    "banner create littlekeys-test-banner full-width bottom",
                                                    "banner load littlekeys-test-banner test-device=SIMULATOR child-directed non-personalized max-rating=G",
                                                    "interstitial create littlekeys-test-interstitial #1",
                                                    "interstitial load #1 test-device=SIMULATOR child-directed non-personalized max-rating=G"}));
    frames(2);
    // A palm on Back does not leave the app, unless a grown-up chose that it should.
    app->input().press(Key::back);
    // The key press is only acted on when a frame runs, so each press is followed by one before
    // the check.
    frames(1);
    EXPECT_FALSE(app->quit_requested());
    // The setting is read at the time of the press, so it takes effect without loading the scene
    // again.
    parent_settings(*app).back_quits = true;
    app->input().press(Key::back);
    frames(1);
    EXPECT_TRUE(app->quit_requested());
    EXPECT_EQ(host.lines.back(), "quit");
}

}  // namespace
}  // namespace lk::test
