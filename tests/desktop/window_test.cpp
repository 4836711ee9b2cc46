// The desktop app in a real window under Xvfb, driven by a real mouse (xdotool) and heard in
// what SDL's disk audio driver writes: clicks and drags sound their keys in order, a loop
// that joins the backing track between frames comes in step to the sample, and the back key
// quits cleanly.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "app/playing/keys.h"
#include "platform/audio/audio_player.h"
#include "platform/input/note_inbox.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/ui/screen.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

int sh(const std::string& command) { return std::system(command.c_str()); }

std::string out_of(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One run of the app in a window of its own on a private X server, in Record_Mode at
// 1000 x 600.
class WindowRun {
public:
    static constexpr int kWidth = 1000, kHeight = 600;

    // `touched`: the objects the test will touch, whose points are worked out before the
    // app starts (loading a headless copy takes a while under the sanitizers).
    WindowRun(const std::string& tag, const std::vector<std::string>& touched)
        : points_(points_of(touched)), dir_(::testing::TempDir() + "/lk_window_" + tag + "_" + std::to_string(::getpid())),
          display_(":" + std::to_string(90 + (::getpid() * 7 + static_cast<int>(tag.size())) % 800))
    {
        sh("mkdir -p " + dir_);
        sh("Xvfb " + display_ + " -screen 0 1280x800x24 -nolisten tcp >" + dir_ + "/xvfb.log 2>&1 & echo $! >" +
           dir_ + "/xvfb.pid");
        for (int i = 0; i < 50 && sh("DISPLAY=" + display_ + " xdotool getmouselocation >/dev/null 2>&1") != 0; ++i)
            sleep_ms(100);
        const std::string env = "DISPLAY=" + display_ + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir_ +
                                "/out.raw ASAN_OPTIONS=detect_leaks=0 ";
        // Settings of its own, never the user's; a grown-up's choice lets the back key quit.
        sh("echo '{\"back_quits\": true}' >" + dir_ + "/settings.json");
        sh(env + "\"" LK_PROGRAM "\" --data \"" LK_SOURCE_DIR "\" --scene Record_Mode --settings " + dir_ + "/settings.json --window " +
           std::to_string(kWidth) + "x" + std::to_string(kHeight) + " >" + dir_ + "/app.out 2>" + dir_ +
           "/app.err & echo $! >" + dir_ + "/app.pid");
        const std::string wid = out_of("DISPLAY=" + display_ +
                                       " timeout 20 xdotool search --sync --onlyvisible --name 'Little Keys' | head -1");
        window_ = wid.substr(0, wid.find('\n'));
        // Under the sanitizers the clips take seconds to decode before the scene is up.
        for (int i = 0; i < 300 && !(ready_ = output().find("scene Record_Mode") != std::string::npos); ++i)
            sleep_ms(100);
        sleep_ms(1200);  // past the fade-in
    }
    ~WindowRun()
    {
        sh("kill $(cat " + dir_ + "/app.pid) $(cat " + dir_ + "/xvfb.pid) 2>/dev/null");
        if (!std::getenv("LK_KEEP"))  // LK_KEEP=1 keeps the run's folder for a look
            sh("rm -rf " + dir_);
    }

    bool opened() const { return !window_.empty() && ready_; }
    std::string errors() const { return out_of("cat " + dir_ + "/app.err"); }
    std::string output() const { return out_of("cat " + dir_ + "/app.out"); }

    // xdotool commands against the window.
    int x(const std::string& commands) const { return sh("DISPLAY=" + display_ + " xdotool " + commands); }
    // " mousemove" to where a finger lands on the object: its centre, low on keys.
    std::string at(const std::string& name) const
    {
        const auto [px, py] = points_.at(name);
        return " mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py);
    }

    // A key of the computer keyboard, pressed and released (xdotool's key name).
    int key(const std::string& name) const { return x("key --window " + window_ + " " + name); }

    // Escape (the back key); true when the app has ended by itself, with status 0.
    bool quit()
    {
        x("key --window " + window_ + " Escape");
        for (int i = 0; i < 50 && sh("kill -0 $(cat " + dir_ + "/app.pid) 2>/dev/null") == 0; ++i)
            sleep_ms(100);
        return sh("kill -0 $(cat " + dir_ + "/app.pid) 2>/dev/null") != 0 &&
               out_of("cat " + dir_ + "/app.out").find("quit") != std::string::npos;
    }

    // Everything the app played, float stereo at 48 kHz.
    std::vector<float> audio() const
    {
        std::ifstream raw(dir_ + "/out.raw", std::ios::binary);
        std::vector<float> out;
        float s;
        while (raw.read(reinterpret_cast<char*>(&s), sizeof s))
            out.push_back(s);
        return out;
    }

private:
    using Points = std::map<std::string, std::pair<int, int>>;
    static Points points_of(const std::vector<std::string>& names)
    {
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag);
        happ.start("Record_Mode");
        Points points;
        for (const std::string& name : names)
            if (const SceneObject* o = happ.app().scene()->find(name)) {
                const PixelRect r = screen_rect(*o, kWidth, kHeight);
                const bool key = o->parent() && o->parent()->name() == "Keyboard";
                points[name] = {static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h * (key ? 0.85f : 0.5f))};
            }
        return points;
    }

    Points points_;
    std::string dir_, display_, window_;
    bool ready_ = false;
};

// Each key (name, fundamental in Hz) sounds in the mix, after the one before it.
template <size_t N>
void expect_heard_in_order(const std::vector<float>& audio, const std::pair<const char*, double> (&keys)[N])
{
    double previous = -1;
    for (const auto& [name, freq] : keys) {
        const double t = first_heard(audio, 48000, freq);
        EXPECT_GE(t, 0) << name << " never sounded";
        EXPECT_GT(t, previous) << name << " sounded out of order";
        previous = t;
    }
}

bool have_tools() { return sh("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") == 0; }

TEST(DesktopWindow, AMouseClickAndADragAcrossThreeKeysSoundThem)
{
    ASSERT_TRUE(have_tools()) << "needs Xvfb and xdotool (scripts/test installs them)";
    WindowRun run("keys", {"C3", "D3", "E3", "F3", "Changing"});
    ASSERT_TRUE(run.opened()) << "no window with its scene: " << run.errors();
    // Round the six instruments back to the piano, once an interstitial would have loaded: no
    // advertisement covers the keys (there is no ad network), so every click changes one.
    sleep_ms(1200);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(run.x(run.at("Changing") + " click 1"), 0);
        sleep_ms(150);
    }
    EXPECT_EQ(run.x(run.at("C3") + " click 1"), 0);
    sleep_ms(700);
    EXPECT_EQ(run.x(run.at("D3") + " mousedown 1 sleep 0.25" + run.at("E3") + " sleep 0.25" + run.at("F3") +
                    " sleep 0.1 mouseup 1"),
              0);
    sleep_ms(900);
    EXPECT_TRUE(run.quit()) << "Escape quits the app";
    EXPECT_EQ(run.errors().find("Sanitizer"), std::string::npos) << run.errors();

    const std::vector<float> audio = run.audio();
    ASSERT_GT(audio.size(), 48000u * 2) << "the disk audio driver wrote the mix";
    // The click sounds C3; the drag D3, E3 and F3, in that order.
    const std::pair<const char*, double> keys[] = {{"C3", 130.81}, {"D3", 146.83}, {"E3", 164.81}, {"F3", 174.61}};
    expect_heard_in_order(audio, keys);
}

// The app's key map: each computer key taps its piano key, in the scene it finds them in.
TEST(DesktopWindow, ComputerKeysPlayTheirPianoKeys)
{
    ASSERT_TRUE(have_tools()) << "needs Xvfb and xdotool (scripts/test installs them)";
    WindowRun run("computer_keys", {});
    ASSERT_TRUE(run.opened()) << "no window with its scene: " << run.errors();
    for (const char* key : {"a", "e", "semicolon"}) {
        EXPECT_EQ(run.key(key), 0);
        sleep_ms(600);
    }
    sleep_ms(300);
    EXPECT_TRUE(run.quit()) << "Escape quits the app";
    EXPECT_EQ(run.errors().find("Sanitizer"), std::string::npos) << run.errors();

    // Without an ALSA sequencer (as on the build machines) the app says so once and plays on.
    const std::string err = run.errors();
    size_t no_midi = 0;
    for (size_t at = err.find("littlekeys: no MIDI: "); at != std::string::npos; at = err.find("littlekeys: no MIDI: ", at + 1))
        ++no_midi;
    if (sh("test -e /dev/snd/seq") != 0)
        EXPECT_EQ(no_midi, 1u) << err;
    else
        EXPECT_LE(no_midi, 1u) << err;

    const std::vector<float> audio = run.audio();
    ASSERT_GT(audio.size(), 48000u * 2) << "the disk audio driver wrote the mix";
    // A is C3, E is D#3 (the second black key), ; is E4, the last key.
    const std::pair<const char*, double> keys[] = {{"C3", 130.81}, {"D3_1", 155.56}, {"E4", 329.63}};
    expect_heard_in_order(audio, keys);
}

// Touches arrive between frames while the device keeps mixing: the loop must still start
// at the backing track's position of the moment the mixer starts it.
TEST(DesktopWindow, ALoopTouchedBetweenFramesJoinsTheBackingTrackInStep)
{
    ASSERT_TRUE(have_tools()) << "needs Xvfb and xdotool (scripts/test installs them)";
    WindowRun run("loops", {"Drums", "Bass"});
    ASSERT_TRUE(run.opened()) << "no window with its scene: " << run.errors();
    EXPECT_EQ(run.x(run.at("Drums") + " click 1"), 0);
    sleep_ms(1337);
    EXPECT_EQ(run.x(run.at("Bass") + " click 1"), 0);
    sleep_ms(1100);
    EXPECT_TRUE(run.quit()) << "Escape quits the app";
    EXPECT_EQ(run.errors().find("Sanitizer"), std::string::npos) << run.errors();

    const std::string loops = std::string(LK_SOURCE_DIR) + "/assets/loops/";
    const Clip backing = decode_ogg(loops + "backing.ogg"), drums = decode_ogg(loops + "drums.ogg"),
               bass = decode_ogg(loops + "bass.ogg");
    // Everything plays under the child's volume, where the slider starts: taken out here.
    std::vector<float> audio = run.audio();
    const float child = 0.8f;
    for (float& v : audio)
        v /= child;
    // Once the bass joins, the two pads share the room: each at 1/sqrt(2).
    const double share = std::sqrt(0.5);
    const LoopJoin j = loop_join(audio, {&backing, &drums}, bass, 2400, {1, share}, share);
    ASSERT_GE(j.joined, 0) << "both loops were heard: " << audio.size() / 2 << " frames, the first loop from "
                           << j.start << "\n" << run.output();
    EXPECT_EQ(j.offset, 0) << "frames out of step";
    EXPECT_LT(j.error, 1e-8);
    EXPECT_GT(j.runner_up, 100 * j.error + 1e-7) << "error " << j.error << ", next best " << j.runner_up;
}

// A MIDI library posts note-ons from threads of its own: a post wakes the window's loop and
// the note taps its key there, as a finger would. The app runs in this process, so the note
// comes from a thread as RtMidi's would, with no MIDI system needed.
TEST(DesktopWindow, ANotePostedFromAnotherThreadTapsItsKeyInTheWindow)
{
    ASSERT_TRUE(have_tools()) << "needs Xvfb and xdotool (scripts/test installs them)";
    const std::string dir = ::testing::TempDir() + "/lk_window_notes_" + std::to_string(::getpid());
    const std::string display = ":" + std::to_string(890 + ::getpid() % 100);
    sh("mkdir -p " + dir + " && (Xvfb " + display + " -screen 0 1024x768x24 -nolisten tcp >" + dir +
       "/xvfb.log 2>&1 & echo $! >" + dir + "/xvfb.pid)");
    for (int i = 0; i < 50 && sh("DISPLAY=" + display + " xdotool getmouselocation >/dev/null 2>&1") != 0; ++i)
        sleep_ms(100);
    ::setenv("DISPLAY", display.c_str(), 1);
    uint64_t c4 = 0, d4 = 0;
    {
        AppParts parts(LK_SOURCE_DIR, ClipLoading::exact);
        RecordingHost host;
        parts.make_app(host, false);
        SdlBackend sdl;
        SdlOptions so;
        so.title = "notes";
        so.program = "test";
        so.width = 800;
        so.height = 450;
        std::string error;
        ASSERT_TRUE(sdl.open_window(so, &error)) << error;
        sdl.set_font(parts.font);
        NoteInbox inbox;
        sdl.set_input(parts.input);
        sdl.set_note_inbox(inbox);
        parts.start("Record_Mode");
        std::atomic<int> frames{0};
        std::thread device([&] {
            for (int i = 0; i < 500 && frames.load() < 5; ++i)
                sleep_ms(10);
            inbox.post({60, 100, std::chrono::steady_clock::now()});
            inbox.post({62, 0, std::chrono::steady_clock::now()});  // a note-off: nothing
        });
        int after = -1;
        sdl.run(*parts.app, [&](int w, int h, DrawList& list) {
            parts.draw_frame(w, h, list);
            ++frames;
            if (after < 0 && parts.app->scene()->find("C4")->require<AudioPlayer>().starts() > 0)
                after = frames.load();
            if ((after >= 0 && frames.load() > after + 2) || frames.load() > 600)
                parts.app->quit();
        });
        device.join();
        c4 = parts.app->scene()->find("C4")->require<AudioPlayer>().starts();
        d4 = parts.app->scene()->find("D4")->require<AudioPlayer>().starts();
    }
    sh("kill $(cat " + dir + "/xvfb.pid) 2>/dev/null; rm -rf " + dir);
    EXPECT_EQ(c4, 1u);
    EXPECT_EQ(d4, 0u);
}

}  // namespace
}  // namespace lk::test
