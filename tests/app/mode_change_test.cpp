// What a child chose and made stays through a change of mode: the lesson in progress, the
// volume, the instrument, the take's marks; the tile of the mode the child is in changes
// nothing. On the shipped scenes, through the driver, as a finger would.
#include <sstream>

#include "support/fixture.h"

namespace lk::test {
namespace {

class ModeChange : public ::testing::Test {
protected:
    void start(const std::string& scene)
    {
        happ = std::make_unique<HeadlessApp>(LK_SOURCE_DIR, out, diag);
        happ->start(scene);
    }
    std::string run(const std::string& script)
    {
        out.str("");
        std::istringstream in(script);
        EXPECT_EQ(happ->run_script(in), 0) << out.str();
        return out.str();
    }
    // The other mode and back, through the mode panel's tiles.
    void away_and_back(const std::string& from)
    {
        const bool songs = from == "Song_Mode";
        run(std::string("tap #MenuButton\ntap ") + (songs ? "#RealPianoButton" : "#PuzzleButton") +
            "\nframes 2\ntap #MenuButton\ntap " + (songs ? "#PuzzleButton" : "#RealPianoButton") + "\nframes 2\n");
    }
    // The keys a lesson lets through.
    std::vector<std::string> pressable_keys()
    {
        std::vector<std::string> names;
        happ->app().scene()->for_each_object([&](SceneObject& o) {
            if (auto* b = o.get<Button>(); b && o.parent() && o.parent()->name() == "Keyboard" && b->pressable)
                names.push_back(o.name());
        });
        return names;
    }
    std::ostringstream out, diag;
    std::unique_ptr<HeadlessApp> happ;
};

TEST_F(ModeChange, TheCurrentModesTileClosesThePanelAndChangesNothing)
{
    for (const char* scene : {"Song_Mode", "Record_Mode"}) {
        start(scene);
        const bool songs = std::string(scene) == "Song_Mode";
        if (songs) {
            run("select LessonBar/SongList 22\nclick LessonBar/PlaySongButton\n");
            run("tap #" + pressable_keys().at(0) + "\n");
        } else {
            run("tap #Drums\ntap RecorderBar/RecordButton\ntap #C3\n");
        }
        const std::string said = run(std::string("tap #MenuButton\ntap ") + (songs ? "#PuzzleButton" : "#RealPianoButton") +
                                     "\nframes 3\nexpect #ModePanel Image.enabled false\n" +
                                     (songs ? "expect @DropList DropList.say 2\n"
                                            : "expect #Drums AudioPlayer.playing true\nexpect - RecordScript::record true\n"));
        EXPECT_EQ(said.find("scene "), std::string::npos) << scene << ": no scene reloads\n" << said;
        EXPECT_EQ(said.find("fail"), std::string::npos) << said;
        happ.reset();
    }
}

TEST_F(ModeChange, ALessonGoesOnWhereItWasAfterAVisitToFreePlay)
{
    start("Song_Mode");
    // Song 22, three right presses in: it waits for its fourth note.
    run("select LessonBar/SongList 22\nclick LessonBar/PlaySongButton\n");
    for (int i = 0; i < 3; ++i)
        run("tap #" + pressable_keys().at(0) + "\nframes 2\n");
    EXPECT_EQ(run("get @DropList DropList.say\n"), "value 4\n");
    const std::vector<std::string> lit = pressable_keys();
    ASSERT_LT(lit.size(), 3u);
    away_and_back("Song_Mode");
    EXPECT_EQ(run("get @DropList DropList.say\n"), "value 4\n");
    EXPECT_EQ(run("get LessonBar/SongList Dropdown.selected\n"), "value 22\n");
    EXPECT_EQ(pressable_keys(), lit) << "the same key waits";
    EXPECT_EQ(run("get LessonBar/Progress Object.active\n"), "value true\n");
    // A lesson ended before leaving is not brought back.
    run("click LessonBar/EraserButton\n");
    away_and_back("Song_Mode");
    EXPECT_EQ(run("get @DropList DropList.say\n"), "value 500\n");
}

TEST_F(ModeChange, TheVolumeTheInstrumentAndTheTakesMarksStay)
{
    start("Record_Mode");
    run("set #VolumeSlider 0.3\ntap #Changing\ntap #Changing\n"
        "tap RecorderBar/RecordButton\ntap #C3\nframes 10\ntap RecorderBar/RecordButton\nframes 2\n");
    for (const char* scene : {"Song_Mode", "Record_Mode", "Song_Mode"}) {
        away_and_back(std::string(scene) == "Song_Mode" ? "Record_Mode" : "Song_Mode");
        (void)scene;
        const std::string said = run("expect #VolumeSlider Slider.value 0.3\nexpect #C3 AudioPlayer.volume 0.3\n"
                                     "expect #Keyboard MusicList.currentInstrument 2\n"
                                     "expect TopBar/Changing/Label Text.text \"Guitar\"\n"
                                     "expect #C3 AudioPlayer.clip \"instruments/guitar/C3.ogg\"\n"
                                     "expect #Record_2 Object.active true\nexpect #Record_3 Object.active true\n");
        EXPECT_EQ(said.find("fail"), std::string::npos) << said;
    }
    EXPECT_FLOAT_EQ(happ->audio().listener_volume(), 0.3f) << "every other sound follows the child's volume";
}

}  // namespace
}  // namespace lk::test
