// littlekeys: the app. Until the desktop window exists it runs headless, driven by commands.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/desktop.h"
#include "app/register.h"
#include "app/runtime.h"

namespace {

const char* kUsage =
    "Usage: littlekeys [--scene NAME] [--window WxH] [--fullscreen] [--data DIR]\n"
    "       littlekeys --headless [--scene NAME] [--fps N] [--script FILE|-] [--data DIR]\n"
    "                  [--audio-out FILE.wav]\n"
    "       littlekeys --check FILE\n"
    "       littlekeys --help\n"
    "\n"
    "Little Keys, a piano for young children.\n"
    "\n"
    "  (no --headless)  open the app in a window: touch, mouse, or the keys A W S E D F T G Y H U\n"
    "                   J K O L P ; for C3 to E4; Escape is the back key\n"
    "  --window WxH     the window's size (default 1280x720)\n"
    "  --fullscreen     fill the screen\n"
    "  --headless       run without a window on a virtual clock, reading driver commands\n"
    "                   (one a line) from the script or standard input\n"
    "  --scene NAME     start in this scene (Song_Mode or Record_Mode; default Song_Mode)\n"
    "  --fps N          frames a second of the virtual clock (default 60)\n"
    "  --script FILE|-  read commands from FILE, or standard input for -\n"
    "  --data DIR       the folder holding app/ and assets/ (default: the source tree)\n"
    "  --audio-out FILE write the mixed sound (48 kHz stereo WAV) of a headless run\n"
    "  --check FILE     check one scene file; prints its first fault and exits 1, or exits 0\n"
    "  --help           show this text\n"
    "\n"
    "Driver commands: frames N, wait SECONDS, tap T, slide T T..., click T, select T INDEX,\n"
    "set T VALUE, key back, call T OPERATION [ARG], load NAME|INDEX, get T PROPERTY,\n"
    "expect T PROPERTY JSON. See README.md.\n";

int usage_error(const std::string& what)
{
    std::cerr << "littlekeys: " << what << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string scene, script = "-", data = lk::default_data_dir(), check, audio_out;
    double fps = 60;
    bool headless = false, fullscreen = false;
    int width = 1280, height = 720;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc)
                return nullptr;
            (void)name;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--fullscreen") {
            fullscreen = true;
        } else if (a == "--window") {
            const char* v = value(a.c_str());
            if (!v || std::sscanf(v, "%dx%d", &width, &height) != 2 || width < 200 || height < 150 || width > 16384 ||
                height > 16384)
                return usage_error("--window needs a size such as 1280x720");
        } else if (a == "--scene" || a == "--script" || a == "--data" || a == "--check" || a == "--fps" ||
                   a == "--audio-out") {
            const char* v = value(a.c_str());
            if (!v)
                return usage_error(a + " needs a value");
            if (a == "--scene")
                scene = v;
            else if (a == "--script")
                script = v;
            else if (a == "--data")
                data = v;
            else if (a == "--check")
                check = v;
            else if (a == "--audio-out")
                audio_out = v;
            else {
                char* end = nullptr;
                fps = std::strtod(v, &end);
                if (!end || *end || !(fps >= 1 && fps <= 1000))
                    return usage_error("--fps needs a number from 1 to 1000");
            }
        } else {
            return usage_error("unknown option '" + a + "'");
        }
    }

    if (!check.empty()) {
        lk::Registry registry;
        lk::register_all_types(registry);
        lk::ClipLibrary clips(data + "/assets");
        const std::string fault = lk::check_scene_file(check, registry, clips);
        if (fault.empty())
            return 0;
        std::cout << fault << "\n";
        return 1;
    }

    if (!headless) {
        try {
            return lk::run_desktop({data, scene, width, height, fullscreen});
        } catch (const lk::LoadError& e) {
            std::cerr << "littlekeys: " << e.what() << "\n";
            return 2;
        }
    }

    std::ifstream file;
    if (script != "-") {
        // A folder opens as a stream that reads as empty: it would pass as a script doing nothing.
        std::error_code ec;
        if (std::filesystem::is_directory(script, ec))
            return usage_error("the script " + script + " is a folder, not a file");
        file.open(script);
        if (!file)
            return usage_error("cannot read the script " + script);
    }
    std::istream& in = script == "-" ? std::cin : file;
    try {
        lk::HeadlessApp app(data, std::cout, std::cerr, fps, audio_out);
        app.start(scene);
        return app.run_script(in);
    } catch (const lk::LoadError& e) {
        std::cerr << "littlekeys: " << e.what() << "\n";
        return 2;
    }
}
