// The demo lights the keys it plays, in time with its clip, from the notes written beside it.
#include <fstream>
#include <sstream>

#include "app/autoplay/demo_lights.h"
#include "platform/scene/json.h"
#include "platform/scene/json_file.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

TEST(DemoNotes, AreReadOrRefusedByNameAndPlace)
{
    const auto notes = demo_notes(Json::parse(R"({"notes": [["C3", 0, 0.5], ["D4_1", 0.5, 0.5]]})"), "x.json");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].key, "D4_1");
    EXPECT_EQ(notes[1].off, 0.5);
    const std::pair<const char*, const char*> bad[] = {
        {R"([1])", "x.json: -: expected"},
        {R"({"notes": [["H3", 0, 1]]})", "x.json: notes[0]: expected a key name"},
        {R"({"notes": [["C3", 0, 1], ["C3", 2, 1]]})", "x.json: notes[1]: expected 0 <= attack <= release"},
        {R"({"notes": [["C3", -1, 1]]})", "x.json: notes[0]: expected 0 <= attack"},
        {R"({"notes": [["C3", 0]]})", "x.json: notes[0]: expected [key name, attack seconds, release seconds]"},
    };
    for (const auto& [text, want] : bad) {
        try {
            demo_notes(Json::parse(text), "x.json");
            ADD_FAILURE() << text;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
        }
    }
}

TEST(DemoLightsTest, TheKeysOfTheScoreLightAtTheClipsOwnTimeAndGoOutAfter)
{
    const Json score = read_json_file(std::string(LK_SOURCE_DIR) + "/assets/demo/twinkle_1.json");
    const std::vector<DemoNote> notes = demo_notes(score, "twinkle_1.json");
    std::ostringstream out, diag;
    HeadlessApp happ(LK_SOURCE_DIR, out, diag);
    happ.start("Song_Mode");
    auto run = [&](const std::string& line) {
        out.str("");
        std::istringstream in(line + "\n");
        happ.run_script(in);
        return out.str();
    };
    run("select LessonBar/SongList 0\nframes 2\ntap #AutoBTN");
    int lit_frames = 0;
    std::set<std::string> seen;
    for (int f = 0; f < 60 * 6; ++f) {
        run("frames 1");
        const std::string pos = run("get Demo/Twinkle1 AudioPlayer.position");
        const std::string playing = run("get Demo/Twinkle1 AudioPlayer.playing");
        const Json lit = Json::parse(run("get @DemoLights DemoLights.lit").substr(6));
        if (playing != "value true\n")
            continue;
        const double t = std::stod(pos.substr(6));
        std::vector<std::string> want;
        for (const DemoNote& n : notes)
            if (t >= n.on && t < n.off)
                want.push_back(n.key);
        ASSERT_EQ(lit.get<std::vector<std::string>>(), want) << "at " << t << " s";
        for (const std::string& k : want) {
            EXPECT_EQ(run("get Keyboard/" + k + " Pad.lit"), "value true\n") << k << " at " << t;
            seen.insert(k);
        }
        lit_frames += want.empty() ? 0 : 1;
    }
    EXPECT_GT(lit_frames, 100) << diag.str();
    EXPECT_EQ(seen, (std::set<std::string>{"C3", "G3", "A3"})) << "the first line of the tune: C C G G A A G";
    // After the chain, or a stop, nothing stays lit.
    run("tap #AutoStopButton\nframes 3");
    EXPECT_EQ(run("get @DemoLights DemoLights.lit"), "value []\n");
    for (const char* k : {"C3", "G3", "A3"})
        EXPECT_EQ(run(std::string("get Keyboard/") + k + " Pad.lit"), "value false\n") << k;
    EXPECT_EQ(diag.str(), "");
}

}  // namespace
}  // namespace lk::test
