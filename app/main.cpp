// littlekeys: the app in a window, or headless and driven by commands; the entry point that
// picks the backend and finds the data folder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_app.h"
#include "app/register.h"
#if LK_WITH_WINDOW
#include "app/desktop.h"
#endif

namespace {

const char* kUsage =
    "Usage: littlekeys [--scene NAME] [--window WxH] [--fullscreen] [--data DIR] [--settings FILE] [--ads test]\n"
    "       littlekeys --headless [--scene NAME] [--fps N] [--script FILE|-] [--data DIR]\n"
    "                  [--audio-out FILE.wav] [--settings FILE] [--share-dir DIR] [--ads test]\n"
    "       littlekeys --check FILE\n"
    "       littlekeys --help\n"
    "\n"
    "Little Keys, a piano for young children.\n"
    "\n"
    "  (no --headless)  open the app in a window: touch, mouse, or the keys A W S E D F T G Y H U\n"
    "                   J K O L P ; for C3 to E4; Escape is the back key; a MIDI keyboard plays\n"
    "                   the keys too (C3 to E4, other notes by octaves)\n"
    "  --window WxH     the window's size (default 1280x720)\n"
    "  --fullscreen     fill the screen\n"
    "  --headless       run without a window on a virtual clock, reading driver commands\n"
    "                   (one a line) from the script or standard input\n"
    "  --scene NAME     start in this scene (Song_Mode or Record_Mode; default Song_Mode)\n"
    "  --fps N          frames a second of the virtual clock (default 60)\n"
    "  --script FILE|-  read commands from FILE, or standard input for -\n"
    "  --data DIR       the folder holding app/ and assets/ (default: the one above the\n"
    "                   program's folder when it holds them, else the installed one)\n"
    "  --audio-out FILE write the mixed sound (48 kHz stereo WAV) of a headless run\n"
    "  --settings FILE  keep the grown-ups' settings in FILE (default: in the window,\n"
    "                   ~/.config/littlekeys/settings.json; headless, none kept)\n"
    "  --share-dir DIR  headless: where a tune the grown-ups save goes (default: kept in memory;\n"
    "                   the window saves into the music folder, under Little Keys)\n"
    "  --ads test       the advertising service's test network: test ads are shown and, headless,\n"
    "                   printed as ad lines (by default there is no network and no ad is shown)\n"
    "  --check FILE     check one scene file; prints its first fault and exits 1, or exits 0\n"
    "  --help           show this text\n";

// The options, then the driver's commands as the driver itself lists them.
std::string usage() { return std::string(kUsage) + "\n" + lk::Driver::command_help(); }

int usage_error(const std::string& what)
{
    std::cerr << "littlekeys: " << what << "\n" << usage();
    return 2;
}

bool holds_data(const std::filesystem::path& dir)
{
    std::error_code ec;
    return std::filesystem::is_directory(dir / "app", ec) && std::filesystem::is_directory(dir / "assets", ec);
}

// The data folder when --data names none: the one above the program's folder (a build folder
// inside the source tree), else the one installed with it. Empty, with the places looked in,
// when neither holds app/ and assets/.
std::string find_data_dir(const char* argv0, std::vector<std::string>& looked)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::weakly_canonical(argv0, ec);
    if (!exe.empty()) {
        const std::filesystem::path above = exe.parent_path().parent_path();
        if (holds_data(above))
            return above.string();
        looked.push_back(above.string());
    }
    if (holds_data(LK_INSTALL_DATA_DIR))
        return LK_INSTALL_DATA_DIR;
    looked.push_back(LK_INSTALL_DATA_DIR);
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string scene, script = "-", data, check, audio_out, settings, share_dir;
    double fps = 60;
    bool headless = false, fullscreen = false, test_ads = false;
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
            std::cout << usage();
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
                   a == "--audio-out" || a == "--settings" || a == "--ads" || a == "--share-dir") {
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
            else if (a == "--settings")
                settings = v;
            else if (a == "--share-dir")
                share_dir = v;
            else if (a == "--ads") {
                if (std::string(v) != "test" && std::string(v) != "none")
                    return usage_error("--ads takes test (the test network) or none");
                test_ads = std::string(v) == "test";
            } else {
                char* end = nullptr;
                fps = std::strtod(v, &end);
                if (!end || *end || !(fps >= 1 && fps <= 1000))
                    return usage_error("--fps needs a number from 1 to 1000");
            }
        } else {
            return usage_error("unknown option '" + a + "'");
        }
    }

    if (data.empty()) {
        std::vector<std::string> looked;
        data = find_data_dir(argv[0], looked);
        if (data.empty()) {
            std::cerr << "littlekeys: no data folder (one holding app/ and assets/) in";
            for (const std::string& dir : looked)
                std::cerr << " " << dir;
            std::cerr << "; --data DIR names it\n";
            return 2;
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
#if LK_WITH_WINDOW
        try {
            return lk::run_desktop({data, scene, width, height, fullscreen, settings, test_ads});
        } catch (const lk::LoadError& e) {
            std::cerr << "littlekeys: " << e.what() << "\n";
            return 2;
        }
#else
        (void)fullscreen;
        std::cerr << "littlekeys: this build has no window (built with LK_BACKEND=none); --headless runs the "
                     "scripted driver\n";
        return 3;
#endif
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
        if (!settings.empty())
            app.driver().set_settings_file(settings);
        if (!share_dir.empty())
            app.driver().set_share_folder(share_dir);
        if (test_ads)
            app.use_test_ads();
        app.start(scene);
        const int status = app.run_script(in);
        // A recording that could not be written whole is a failure, never a quiet success.
        std::string error;
        if (!app.finish(&error)) {
            std::cerr << "littlekeys: " << error << "\n";
            return 2;
        }
        return status;
    } catch (const lk::LoadError& e) {
        std::cerr << "littlekeys: " << e.what() << "\n";
        return 2;
    }
}
