// The desktop app in a real window under Xvfb: a real mouse click on a key and a drag
// across three keys sound them, heard in what SDL's disk audio driver writes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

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

// Where a finger lands on each key in a window of the given size: low on the key, below
// the black keys.
std::map<std::string, std::pair<int, int>> key_points(int w, int h)
{
    std::ostringstream out, diag;
    HeadlessApp happ(LK_SOURCE_DIR, out, diag);
    happ.start("Record_Mode");
    std::map<std::string, std::pair<int, int>> points;
    for (const char* key : {"C3", "D3", "E3", "F3"}) {
        const PixelRect r = screen_rect(*happ.app().scene()->find(key), static_cast<float>(w), static_cast<float>(h));
        points[key] = {static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h * 0.85f)};
    }
    return points;
}

TEST(DesktopWindow, AMouseClickAndADragAcrossThreeKeysSoundThem)
{
    ASSERT_EQ(sh("command -v Xvfb >/dev/null && command -v xdotool >/dev/null"), 0)
        << "needs Xvfb and xdotool (scripts/test installs them)";
    const std::string dir = ::testing::TempDir() + "/lk_window_" + std::to_string(::getpid());
    sh("mkdir -p " + dir);
    const std::string display = ":" + std::to_string(90 + ::getpid() % 800);
    sh("Xvfb " + display + " -screen 0 1280x800x24 -nolisten tcp >" + dir + "/xvfb.log 2>&1 & echo $! >" + dir +
       "/xvfb.pid");
    const std::string env = "DISPLAY=" + display + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir +
                            "/out.raw ASAN_OPTIONS=detect_leaks=0 ";
    // Wait for the server, then start the app at a known size.
    for (int i = 0; i < 50 && sh("DISPLAY=" + display + " xdotool getmouselocation >/dev/null 2>&1") != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sh(env + "\"" LK_PROGRAM "\" --scene Record_Mode --window 1000x600 >" + dir + "/app.out 2>" + dir +
       "/app.err & echo $! >" + dir + "/app.pid");
    const std::string wid =
        out_of("DISPLAY=" + display + " timeout 20 xdotool search --sync --onlyvisible --name 'Little Keys' | head -1");
    ASSERT_FALSE(wid.empty()) << out_of("cat " + dir + "/app.err");
    for (int i = 0; i < 100 && out_of("cat " + dir + "/app.out").find("scene Record_Mode") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string x = "DISPLAY=" + display + " xdotool ";
    const std::string w = wid.substr(0, wid.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // past the fade-in

    const auto points = key_points(1000, 600);
    auto at = [&](const char* key) {
        const auto [px, py] = points.at(key);
        return " mousemove --window " + w + " " + std::to_string(px) + " " + std::to_string(py);
    };
    EXPECT_EQ(sh(x + at("C3") + " click 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(sh(x + at("D3") + " mousedown 1 sleep 0.25" + at("E3") + " sleep 0.25" + at("F3") + " sleep 0.1 mouseup 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    sh(x + "key --window " + w + " Escape");  // the back key quits
    for (int i = 0; i < 50 && sh("kill -0 $(cat " + dir + "/app.pid) 2>/dev/null") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool quit = sh("kill -0 $(cat " + dir + "/app.pid) 2>/dev/null") != 0;
    sh("kill $(cat " + dir + "/app.pid) $(cat " + dir + "/xvfb.pid) 2>/dev/null");
    EXPECT_TRUE(quit) << "Escape quits the app";

    std::ifstream raw(dir + "/out.raw", std::ios::binary);
    std::vector<float> audio;
    float s;
    while (raw.read(reinterpret_cast<char*>(&s), sizeof s))
        audio.push_back(s);
    ASSERT_GT(audio.size(), 48000u * 2) << "the disk audio driver wrote the mix";
    // The click sounds C3; the drag D3, E3 and F3, in that order.
    const std::pair<const char*, double> keys[] = {{"C3", 130.81}, {"D3", 146.83}, {"E3", 164.81}, {"F3", 174.61}};
    double previous = -1;
    for (const auto& [name, freq] : keys) {
        const double t = first_heard(audio, 48000, freq);
        EXPECT_GE(t, 0) << name << " never sounded";
        EXPECT_GT(t, previous) << name << " sounded out of order";
        previous = t;
    }
}

}  // namespace
}  // namespace lk::test
