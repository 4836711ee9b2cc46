// Auto-play chains with the keys locked, and the note sequencer.
#include "app/autoplay/autoplay.h"
#include "app/playing/music_list.h"
#include "app/recording/state/record_state.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

std::string element(const std::string& name, const std::string& clip, const std::string& links)
{
    return R"({"name": ")" + name + R"(", "components": [{"kind": "AudioPlayer", "clip": ")" + clip +
           R"("}, {"kind": "AutoPlay", "ml": "Keys")" + links + "}]}";
}

std::string button(const std::string& name) { return R"({"name": ")" + name + R"(", "components": [{"kind": "Button"}]})"; }

// A table of seven instruments, as the scene generator writes one: the product's six and a
// seventh added as one more row.
const char* const kSeven = R"("labels": ["Piano", "Accordion", "Guitar", "Glockenspiel", "Marimba", "Cat Piano", "Harp"],
    "demos": ["dn1", "dn2", "dn1", "dn3", "dn1", "dn1", "dn3"], "music": [[], [], [], [], [], [], []])";

class AutoPlayTest : public AppFixture {
protected:
    // Chains, by variant: A -> B -> C under dn1 (nextPlay); A -> D -> B under dn2 (NewPlay2 over
    // NewPlay, then NewPlay); A -> B under dn3 (A has NewPlay2, B has none). B's clip ends
    // between two frames.
    void SetUp() override
    {
        scene(R"({"scene": "S", "objects": [{"name": "Label", "components": [{"kind": "Text"}]},
            {"name": "AdsPanel", "components": [{"kind": "AdsAdapter"}]},
            {"name": "Keys", "components": [{"kind": "MusicList", "text": "Label", )" + std::string(kSeven) + R"(}]},
            {"name": "C3", "components": [{"kind": "AudioPlayer", "clip": "t/0.25.wav"}, {"kind": "Image"}, {"kind": "Pad"}]},
            {"name": "Sequencer", "components": [{"kind": "MusicNotesManagerScript", "buttonobjects": ["B", "C", "C3"]}]},
            {"name": "Empty", "components": [{"kind": "MusicNotesManagerScript"}]},)" +
              button("AutoBTN") + "," + button("AutoStopButton") + "," + button("Changing") + "," +
              element("A", "t/0.5.wav", R"(, "nextPlay": "B", "NewPlay": "C", "NewPlay2": "D")") + "," +
              element("B", "t/0.255.wav", R"(, "nextPlay": "C")") + "," +
              element("C", "t/0.25.wav", "") + "," + element("D", "t/0.25.wav", R"(, "nextPlay": "C", "NewPlay": "B")") +
              "," + element("Self", "t/0.25.wav", R"(, "nextPlay": "Self")") + "]}");
        scene(R"({"scene": "Other", "objects": []})");
        start();
        frames(1);
    }
    AutoPlay& el(const std::string& n) { return get<AutoPlay>(n); }
    AutoPlayShared& shared() { return app->shared<AutoPlayShared>(); }
    void instrument(int32_t n) { get<MusicList>("Keys").currentInstrument = n; }
    uint64_t starts(const std::string& n) { return get<AudioPlayer>(n).starts(); }
    int finished_lines() { return static_cast<int>(std::count(host.lines.begin(), host.lines.end(), "log Oto oynatma Bitti")); }
    bool buttons_enabled() { return get<Button>("AutoBTN").enabled() && get<Button>("Changing").enabled(); }
    // Frame numbers at which each element's clip started, over the next `n` frames.
    std::map<std::string, std::vector<uint64_t>> run(int n)
    {
        std::map<std::string, std::vector<uint64_t>> out;
        std::map<std::string, uint64_t> seen;
        for (const char* e : {"A", "B", "C", "D"})
            seen[e] = starts(e);
        for (int i = 0; i < n; ++i) {
            frames(1);
            for (auto& [e, s] : seen)
                if (starts(e) != s) {
                    out[e].push_back(frame_count);
                    s = starts(e);
                }
        }
        return out;
    }
};

TEST_F(AutoPlayTest, AChainPlaysInTurnWithTheKeysLockedAndEndsOnce)
{
    instrument(0);
    const uint64_t f0 = frame_count;
    const Color up = get<Image>("C3").color;
    EXPECT_FALSE(get<Button>("AutoStopButton").enabled()) << "nothing to stop yet";
    el("A").firstPlay();
    EXPECT_TRUE(shared().locked);
    EXPECT_FALSE(get<Button>("AutoBTN").enabled());
    EXPECT_FALSE(get<Button>("Changing").enabled());
    EXPECT_TRUE(get<Button>("AutoStopButton").enabled());
    frames(1);
    EXPECT_NE(get<Image>("C3").color, up) << "a locked key looks locked";

    // Locked: a key touch neither sounds nor records.
    app->shared<RecordShared>().record = true;
    app->pointer_enter(obj("C3"));
    EXPECT_FALSE(get<AudioPlayer>("C3").playing());
    EXPECT_TRUE(app->shared<RecordShared>().kitList.empty());
    app->shared<RecordShared>().record = false;

    const auto started = run(120);
    // Each starts in the frame in which the previous clip reached its length - 0.008 s: B's
    // 0.255 s reach 0.247 s in its 15th frame, its end only in the 16th.
    EXPECT_EQ(started.at("B"), std::vector<uint64_t>{f0 + 30});
    EXPECT_EQ(started.at("C"), std::vector<uint64_t>{f0 + 45});
    EXPECT_EQ(finished_lines(), 1);
    EXPECT_FALSE(shared().locked);
    EXPECT_TRUE(buttons_enabled());
    EXPECT_FALSE(get<Button>("AutoStopButton").enabled()) << "nothing plays: Stop is not lit";
    EXPECT_EQ(get<Image>("C3").color, up);
    EXPECT_EQ(shared().currentAuto.get(), &el("C"));
}

TEST_F(AutoPlayTest, AStopEndsTheRunAtTheElementsNextFrame)
{
    instrument(0);
    el("A").firstPlay();
    frames(35);  // B is playing
    ASSERT_TRUE(get<AudioPlayer>("B").playing());
    get<Button>("AutoStopButton").click();
    EXPECT_TRUE(shared().locked);
    frames(1);
    EXPECT_FALSE(get<AudioPlayer>("B").playing());
    EXPECT_FALSE(shared().locked);
    EXPECT_EQ(finished_lines(), 1);
    EXPECT_TRUE(run(60).empty()) << "C never plays";
}

TEST_F(AutoPlayTest, TheInstrumentsRowPicksTheVariant)
{
    struct Case {
        int32_t instrument;
        std::vector<std::string> order;  // elements started after A
    };
    const Case cases[] = {
        {0, {"B", "C"}},  // dn1: nextPlay until it is empty
        {1, {"D", "B"}},  // dn2: NewPlay2 wins over NewPlay; B has neither: the run ends
        {2, {"B", "C"}},
        {3, {"B"}},       // dn3: A has NewPlay2, so it passes to nextPlay; B has none and ends it
        {4, {"B", "C"}},
        {5, {"B", "C"}},
        {6, {"B"}},       // the seventh row's own variant, dn3
        {9, {"B", "C"}},  // a number outside the table follows the main chain, and it ends
    };
    for (const Case& c : cases) {
        instrument(c.instrument);
        const int ended = finished_lines();
        el("A").firstPlay();
        const auto started = run(120);
        std::vector<std::pair<uint64_t, std::string>> by_frame;
        for (const auto& [e, fs] : started)
            for (uint64_t f : fs)
                by_frame.emplace_back(f, e);
        std::sort(by_frame.begin(), by_frame.end());
        std::vector<std::string> order;
        for (const auto& [f, e] : by_frame)
            order.push_back(e);
        EXPECT_EQ(order, c.order) << "instrument " << c.instrument;
        EXPECT_EQ(finished_lines(), ended + 1) << "instrument " << c.instrument;
        EXPECT_FALSE(shared().locked);
    }
}

TEST_F(AutoPlayTest, ADemoVariantNoInstrumentRowCanRunIsALoadError)
{
    const std::string chain = R"(, {"name": "AutoBTN", "components": [{"kind": "Button"}]},
        {"name": "AutoStopButton", "components": [{"kind": "Button"}]}, {"name": "Changing", "components": [{"kind": "Button"}]},
        {"name": "A", "components": [{"kind": "AudioPlayer"}, {"kind": "AutoPlay", "ml": "Keys"}]}]})";
    auto keys = [&](const std::string& table) {
        return R"({"scene": "S", "objects": [{"name": "Label", "components": [{"kind": "Text"}]},
            {"name": "AdsPanel", "components": [{"kind": "AdsAdapter"}]},
            {"name": "Keys", "components": [{"kind": "MusicList", "text": "Label", )" + table + "}]}" + chain;
    };
    struct Case {
        std::string table, message;
    };
    const Case cases[] = {
        {kSeven, ""},
        {R"("labels": ["Piano", "Harp"], "demos": ["dn1", "dn4"], "music": [[], []])",
         "t.json: A: AutoPlay: ml 'Keys': demos[1] 'dn4' is no variant AutoPlay runs (dn1, dn2, dn3)"},
        {R"("labels": ["Piano", "Harp"], "music": [[], []])",
         "t.json: A: AutoPlay: ml 'Keys': its MusicList names no demo variant (give demos, one of dn1, dn2, dn3 per "
         "instrument)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(fault(keys(c.table)), c.message);
    }
}

TEST_F(AutoPlayTest, UnderTheThirdVariantARunEndsWhereNewPlay2IsEmpty)
{
    instrument(3);
    el("C").firstPlay();  // C has neither successor
    run(30);
    EXPECT_FALSE(shared().locked);
    // D's NewPlay2 is empty: it ends the run although its nextPlay is set.
    el("D").firstPlay();
    EXPECT_TRUE(run(60).empty());
    EXPECT_FALSE(shared().locked);
}

TEST_F(AutoPlayTest, FirstPlayOnARunningElementKeepsItsClip)
{
    instrument(0);
    el("A").firstPlay();
    frames(10);
    shared().locked = false;
    get<Button>("AutoBTN").set_enabled(true);
    el("A").firstPlay();
    EXPECT_EQ(starts("A"), 1u);
    EXPECT_NEAR(get<AudioPlayer>("A").position(), 10 / 60.0f, 1e-4);
    EXPECT_TRUE(shared().locked);
    EXPECT_FALSE(get<Button>("AutoBTN").enabled());
}

TEST_F(AutoPlayTest, AStopAfterTheEndRunsTheEndStepAgain)
{
    instrument(0);
    el("C").firstPlay();
    run(30);
    EXPECT_EQ(finished_lines(), 1);
    shared().locked = true;  // as if something had locked the keys again
    AutoPlay::AutoStop(*app);
    frames(1);
    EXPECT_EQ(finished_lines(), 2);
    EXPECT_FALSE(shared().locked);
}

TEST_F(AutoPlayTest, ASelfSuccessorRunsUntilStopped)
{
    instrument(0);
    el("Self").firstPlay();
    frames(120);
    EXPECT_TRUE(shared().locked);
    EXPECT_GE(starts("Self"), 2u);
    AutoPlay::AutoStop(*app);
    frames(1);
    EXPECT_FALSE(shared().locked);
}

TEST_F(AutoPlayTest, EveryStartedElementAddsOneStopListener)
{
    EXPECT_EQ(get<Button>("AutoStopButton").on_click.listener_count(), 5u);
    instrument(0);
    el("A").firstPlay();
    frames(5);
    get<Button>("AutoStopButton").click();  // AutoStop five times: the same as once
    frames(1);
    EXPECT_EQ(finished_lines(), 1);
    EXPECT_FALSE(shared().locked);
}

TEST_F(AutoPlayTest, AStopWithoutALiveElementOnlyFreesTheKeys)
{
    AutoPlay::AutoStop(*app);  // nothing has run yet
    EXPECT_FALSE(shared().locked);
    shared().locked = true;  // a lock with no element holding it
    AutoPlay::AutoStop(*app);
    EXPECT_FALSE(shared().locked);
    EXPECT_EQ(finished_lines(), 0);
}

TEST_F(AutoPlayTest, ARunEndsWithTheSceneOfTheElementHoldingIt)
{
    instrument(0);
    el("A").firstPlay();
    frames(40);  // the run has passed to B
    ASSERT_EQ(shared().currentAuto.get(), &el("B"));
    app->request_load("Other");
    frames(1);
    EXPECT_FALSE(shared().locked) << "the next scene's keys sound";
    EXPECT_EQ(finished_lines(), 1);
    app->request_load("S");
    frames(1);
    EXPECT_TRUE(buttons_enabled());
    app->pointer_enter(obj("C3"));
    EXPECT_TRUE(get<AudioPlayer>("C3").playing());
    // A scene left after its run ended changes nothing.
    el("C").firstPlay();
    frames(20);
    ASSERT_FALSE(shared().locked);
    app->request_load("Other");
    frames(1);
    EXPECT_EQ(finished_lines(), 2);
}

TEST_F(AutoPlayTest, TheSequencerSoundsOneASecondThenAsksAutoPlayToStop)
{
    instrument(0);
    el("Self").firstPlay();  // a run that lasts until it is stopped
    host.lines.clear();
    get<MusicNotesManagerScript>("Sequencer").Playnotes();
    EXPECT_EQ(host.lines, std::vector<std::string>{"log Playnotes()"});
    std::vector<std::pair<uint64_t, std::string>> lines;
    for (int i = 0; i < 200; ++i) {
        const size_t before = host.lines.size();
        frames(1);
        for (size_t l = before; l < host.lines.size(); ++l)
            lines.emplace_back(frame_count, host.lines[l]);
    }
    const uint64_t f = frame_count - 200;  // the frame count when Playnotes was called
    const std::vector<std::pair<uint64_t, std::string>> want = {
        {f + 60, "log IEnumerator"},  {f + 60, "log Playnotes()"}, {f + 120, "log IEnumerator"},
        {f + 120, "log Playnotes()"}, {f + 180, "log IEnumerator"}, {f + 180, "log sayac =0"},
        {f + 181, "log Oto oynatma Bitti"}};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(get<MusicNotesManagerScript>("Sequencer").sayac, 0);
    EXPECT_EQ(starts("C3"), 1u);

    host.lines.clear();
    get<MusicNotesManagerScript>("Empty").Playnotes();
    EXPECT_EQ(host.lines, std::vector<std::string>{"log sayac =0"});
}

}  // namespace
}  // namespace lk::test
