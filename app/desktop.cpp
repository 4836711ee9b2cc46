#include "app/desktop.h"

#include <iostream>

#include "app/runtime.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/services/system.h"

namespace lk {

namespace {

// Prints what the app does, one tagged line each (as the driver does), and hands web
// addresses to the system's browser.
class DesktopHost final : public Host {
public:
    void log(std::string_view l) override { std::cout << "log " << l << std::endl; }
    void scene_loaded(std::string_view n) override { std::cout << "scene " << n << std::endl; }
    void open_url(std::string_view a) override
    {
        std::cout << "url " << a << std::endl;
        std::string error;
        if (!open_in_system_browser(a, &error))
            std::cerr << "littlekeys: cannot open " << a << ": " << error << std::endl;
    }
    void quit() override { std::cout << "quit" << std::endl; }
    void ad(std::string_view l) override { std::cout << "ad " << l << std::endl; }
    void diagnostic(std::string_view l) override { std::cerr << "littlekeys: " << l << std::endl; }
};

}  // namespace

int run_desktop(const DesktopOptions& o)
{
    SdlBackend sdl;
    SdlOptions so;
    so.width = o.width;
    so.height = o.height;
    so.fullscreen = o.fullscreen;
    so.font_path = o.data_dir + "/assets/fonts/Andika-Regular.ttf";
    std::string error;
    if (!sdl.open_window(so, &error)) {
        std::cerr << "littlekeys: " << error << " (without a display, --headless runs the scripted driver)\n";
        return 3;
    }
    DesktopHost host;
    AppParts parts(o.data_dir);
    // The device goes before the parts its callback reads, however this function ends.
    struct CloseAudio {
        SdlBackend& sdl;
        ~CloseAudio() { sdl.close_audio(); }
    } close_audio{sdl};
    const bool sound = sdl.open_audio(parts.audio, so.audio_buffer, &error);
    if (!sound)
        std::cerr << "littlekeys: no sound: cannot open an audio device (" << error << "); the app runs silent\n";
    parts.make_app(host, sound);
    parts.start(o.scene);
    sdl.run(*parts.app, parts.ads.get());
    return 0;
}

}  // namespace lk
