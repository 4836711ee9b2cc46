#pragma once
#include <string>

namespace lk {

struct DesktopOptions {
    std::string data_dir;
    std::string scene;
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string settings_path;  // empty: the user's configuration folder
    bool test_ads = false;      // the advertising service's test network
};

// Runs the app in a window until it quits. Returns the exit status; 3 when there is no
// display to open a window on.
int run_desktop(const DesktopOptions& options);

}  // namespace lk
