// MIDI notes as fingers: which key a note plays (folded by octaves), which messages are
// note-ons, a note tapping its key through the pointer router, and the inbox that carries
// notes from a MIDI library's threads to the main thread.
#include "platform/input/note_inbox.h"
#include "platform/input/note_keys.h"
#include "platform/input/input_router.h"

#include <atomic>
#include <thread>

#include "platform/audio/audio_player.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

constexpr int kNone = -1;

TEST(NoteKey, NotesFoldIntoTheKeysByOctaves)
{
    // Seventeen keys from note 48, as the app has them.
    const struct {
        int note, key;
    } cases[] = {
        {48, 0},   {60, 12},  {64, 16},  // on the keys: themselves
        {47, 11},  {36, 0},   {35, 11},  {39, 3},  {0, 0},  // below: up by octaves to the first fit
        {65, 5},   {72, 12},  {76, 16},  {77, 5},  {127, 7},  // above: down to the highest fit
        {-1, kNone}, {128, kNone}, {1000, kNone},  // no MIDI notes
    };
    for (const auto& c : cases) {
        const std::optional<size_t> k = note_key(c.note, 48, 17);
        EXPECT_EQ(k ? static_cast<int>(*k) : kNone, c.key) << "note " << c.note;
    }
}

TEST(NoteKey, KeysThatLackAPitchLeaveItsNotesSilent)
{
    const struct {
        int note, lowest;
        size_t count;
        int key;
    } cases[] = {
        {65, 60, 5, kNone}, {59, 60, 5, kNone}, {72, 60, 5, 0}, {52, 60, 5, 4},  // five keys: E to G# missing
        {49, 50, 12, 11},   {73, 50, 12, 11},  // one octave holds every pitch
        {60, 60, 0, kNone},
    };
    for (const auto& c : cases) {
        const std::optional<size_t> k = note_key(c.note, c.lowest, c.count);
        EXPECT_EQ(k ? static_cast<int>(*k) : kNone, c.key) << "note " << c.note << " on " << c.count << " keys from "
                                                           << c.lowest;
    }
}

TEST(NoteOn, OnlyNoteOnsWithAVelocityCount)
{
    const struct {
        std::vector<unsigned char> bytes;
        int note, velocity;  // kNone: not a note-on
    } cases[] = {
        {{0x90, 60, 100}, 60, 100},
        {{0x9F, 0, 1}, 0, 1},           // channel 16, lowest note and velocity
        {{0x93, 127, 127}, 127, 127},
        {{0x90, 60, 0}, kNone, 0},      // a note-off in note-on's clothes
        {{0x80, 60, 64}, kNone, 0},     // a note-off
        {{0xA0, 60, 64}, kNone, 0},     // aftertouch
        {{0xB0, 64, 127}, kNone, 0},    // the sustain pedal
        {{0x90, 60}, kNone, 0},         // cut short
        {{0x90, 0x80, 64}, kNone, 0},   // a status byte where a note belongs
        {{0x90, 60, 0xF8}, kNone, 0},
    };
    for (const auto& c : cases) {
        const std::optional<NoteOn> n = note_on_of(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(n.has_value(), c.note != kNone) << "status " << int(c.bytes[0]) << ", " << c.bytes.size() << " bytes";
        if (n) {
            EXPECT_EQ(n->note, c.note);
            EXPECT_EQ(n->velocity, c.velocity);
        }
    }
}

std::string key(const std::string& name, const std::string& rect, bool active = true)
{
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") + R"(, "rect": )" + rect +
           R"(, "components": [{"kind": "AudioPlayer", "clip": "t/1.wav"}, {"kind": "Image"}, {"kind": "Button"},
                               {"kind": "Pad"}]})";
}

// Three keys from note 60 on a 400 x 200 screen: a white one, a black one over its top right
// (as on a piano, where the middle of a white key may be under a black one), and one that is
// not shown.
class NoteKeysTest : public AppFixture {
protected:
    void SetUp() override
    {
        const std::string objects = key("Low", "[0, 0, 0.4, 1]") + "," + key("Black", "[0.15, 0, 0.2, 0.6]") + "," +
                                    key("High", "[0.4, 0, 0.4, 1]", false);
        scene(R"({"scene": "A", "objects": [)" + objects + "]}");
        scene(R"({"scene": "B", "objects": [)" + key("Low", "[0.5, 0, 0.5, 1]") + "]}");
        start();
        router = std::make_unique<PointerRouter>(*app);
        router->set_screen(400, 200);
        notes.set({60, {"Low", "Black", "High"}});
        get<Button>("Low").on_click.listen([this] { ++clicks; });
    }
    bool play(int note, int velocity = 100) { return notes.play(*app, *router, note, velocity, 400, 200); }
    uint64_t starts(const char* k) { return get<AudioPlayer>(k).starts(); }

    std::unique_ptr<PointerRouter> router;
    NoteKeys notes;
    int clicks = 0;
};

TEST_F(NoteKeysTest, ANoteTapsItsKeyAsAFingerDoes)
{
    EXPECT_TRUE(play(60));
    EXPECT_EQ(starts("Low"), 1u);
    EXPECT_EQ(starts("Black"), 0u) << "the white key's finger lands below the black key";
    EXPECT_EQ(clicks, 1) << "a tap: down and up at once, so its button clicks";
    EXPECT_EQ(router->fingers(), 0u);
    EXPECT_TRUE(play(73, 1));  // an octave up, at the softest velocity
    EXPECT_EQ(starts("Black"), 1u);
    EXPECT_EQ(starts("Low"), 1u);
}

TEST_F(NoteKeysTest, NoteOffsHiddenKeysAndMissingPitchesPlayNothing)
{
    EXPECT_FALSE(play(60, 0)) << "velocity 0 is a note-off";
    EXPECT_FALSE(play(62)) << "its key is not shown";
    EXPECT_FALSE(play(64)) << "three keys have no E";
    EXPECT_EQ(starts("Low") + starts("Black") + starts("High"), 0u);
    EXPECT_EQ(clicks, 0);
}

TEST_F(NoteKeysTest, EachSceneFindsItsOwnKeys)
{
    app->load_now(1);
    EXPECT_TRUE(play(48));
    EXPECT_EQ(starts("Low"), 1u);
    EXPECT_FALSE(play(61)) << "this scene has no such key";
}

// The one router every backend hands its events to: keys and notes of its maps tap their
// objects as a finger does, a lost focus ends fingers without a click, the back key reaches
// the app.
TEST_F(NoteKeysTest, TheInputRouterTakesEveryEventThePathOfAFinger)
{
    InputRouter input(*app, {{{'a', "Low"}, {'s', "Black"}}, {60, {"Low", "Black", "High"}}});
    input.resize(400, 200);
    EXPECT_EQ(input.key_index('s'), std::optional<size_t>(1));
    EXPECT_EQ(input.key_index('z'), std::nullopt);

    input.key(0, true);
    input.key(0, false);
    EXPECT_EQ(starts("Low"), 1u);
    EXPECT_EQ(clicks, 1) << "a key taps: its button clicks once";
    EXPECT_TRUE(input.note(73, 90));
    EXPECT_EQ(starts("Black"), 1u);
    input.key(5, true);  // no such key: nothing
    EXPECT_EQ(starts("Low") + starts("Black"), 2u);

    input.finger_down(7, 20, 180);
    EXPECT_EQ(starts("Low"), 2u) << "a finger landing sounds at once";
    input.hidden();
    EXPECT_EQ(input.pointer().fingers(), 0u);
    input.finger_up(7, 20, 180);
    EXPECT_EQ(clicks, 1) << "a finger ended by a lost focus does not click";

    input.back();
    EXPECT_TRUE(app->input().key_down(Key::back));
}

TEST(Driver, ANoteNeedsTheKeysOfTheApp)
{
    std::ostringstream out, diag;
    HeadlessApp happ(LK_SOURCE_DIR, out, diag);
    happ.start();
    // The app's own keys: middle C taps C4.
    std::istringstream first("note 60\nget #C4 AudioPlayer.starts\n");
    EXPECT_EQ(happ.run_script(first), 0) << out.str();
    EXPECT_NE(out.str().find("value 1\n"), std::string::npos) << out.str();
    // A driver given no keys says so.
    happ.driver().set_input({});
    std::istringstream in("note 60\n");
    EXPECT_EQ(happ.run_script(in), 1);
    EXPECT_NE(out.str().find("error note: this program has no keys for MIDI notes\n"), std::string::npos) << out.str();
}

NoteEvent numbered(int producer, int64_t n)
{
    return {producer, 1, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(n))};
}

TEST(NoteInbox, NotesFromManyThreadsArriveOnceAndInTheOrderEachPostedThem)
{
    NoteInbox inbox;
    constexpr int kThreads = 4;
    constexpr int64_t kEach = 20000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&inbox, &running, t] {
            for (int64_t n = 0; n < kEach;)
                if (inbox.post(numbered(t, n)))
                    ++n;
                else
                    std::this_thread::yield();  // full: the main thread is behind
            running.fetch_sub(1);
        });
    std::vector<int64_t> next(kThreads, 0);
    int64_t got = 0, out_of_order = 0;
    auto take = [&](const NoteEvent& e) {
        const int64_t n = e.at.time_since_epoch().count();
        if (e.note < 0 || e.note >= kThreads || n != next[static_cast<size_t>(e.note)]) {
            ++out_of_order;
            return;
        }
        next[static_cast<size_t>(e.note)] = n + 1;
        ++got;
    };
    while (running.load() > 0)
        inbox.drain(take);
    for (auto& t : threads)
        t.join();
    inbox.drain(take);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(got, kThreads * kEach);
}

TEST(NoteInbox, AFullInboxRefusesNotesUntilDrainedAndABurstWakesOnce)
{
    NoteInbox inbox;
    int wakes = 0;
    inbox.set_wake([&wakes] { ++wakes; });
    for (int round = 0; round < 3; ++round) {  // around the ring more than once
        for (size_t i = 0; i < NoteInbox::kCapacity; ++i)
            ASSERT_TRUE(inbox.post(numbered(0, static_cast<int64_t>(i))));
        EXPECT_FALSE(inbox.post(numbered(0, -1)));
        EXPECT_EQ(wakes, round + 1) << "one wake-up for the whole burst";
        int64_t expected = 0;
        inbox.drain([&](const NoteEvent& e) { EXPECT_EQ(e.at.time_since_epoch().count(), expected++); });
        EXPECT_EQ(expected, static_cast<int64_t>(NoteInbox::kCapacity));
    }
    EXPECT_TRUE(inbox.post(numbered(0, 0)));
    EXPECT_EQ(wakes, 4) << "a post after a drain wakes the loop again";
}

}  // namespace
}  // namespace lk::test
