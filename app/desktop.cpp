#include "app/desktop.h"

#include <iostream>
#include <string_view>

#include "app/playing/keys.h"
#include "app/runtime.h"
#include "platform/backends/sdl/sdl_backend.h"

namespace lk {

namespace {

// Each computer key as a finger tapping its key.
KeyMap piano_keys()
{
    KeyMap map;
    for (size_t i = 0; i < keys::kCount; ++i)
        map.push_back({keys::kComputerKeys[i], std::string(keys::kNames[i])});
    return map;
}

}  // namespace

int run_desktop(const DesktopOptions& o)
{
    SdlBackend sdl;
    SdlOptions so;
    so.title = "Little Keys";
    so.program = "littlekeys";
    so.width = o.width;
    so.height = o.height;
    so.fullscreen = o.fullscreen;
    so.font_path = o.data_dir + "/assets/fonts/Andika-Regular.ttf";
    std::string error;
    if (!sdl.open_window(so, &error)) {
        std::cerr << "littlekeys: " << error << " (without a display, --headless runs the scripted driver)\n";
        return 3;
    }
    sdl.set_key_map(piano_keys());
    SdlHost host(so.program);
    // The first frame comes before the clips: they decode on a worker, the shown keyboard's
    // notes first, and a key played before its clip is ready sounds as soon as it is.
    AppParts parts(o.data_dir, ClipLoading::background);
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
    sdl.run(*parts.app, [&parts](int width, int height, DrawList& list) { parts.draw_frame(width, height, list); });
    return 0;
}

}  // namespace lk
