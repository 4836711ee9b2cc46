#pragma once
// The app put together: types, clips, scene files, the song catalogue, the mixer and the
// advertising service around one App, on whatever host the entry point gives it. No backend
// is reached from here: the entry points (main, the desktop window, the headless app) pick one.
#include <memory>
#include <string>

#include "app/lessons/song_book.h"
#include "app/shell/shell.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/clip.h"
#include "platform/scene/loader.h"
#include "platform/services/ads.h"
#include "platform/ui/screen.h"
#include "platform/ui/theme.h"

namespace lk {

class AppParts {
public:
    // Reads the song catalogue and every scene file; throws LoadError on the first fault.
    explicit AppParts(const std::string& data_dir);
    ~AppParts();

    // Makes the app around `host` and checks every scene of the build order. Without
    // audio the players run silent, their positions following the clock.
    void make_app(Host& host, bool with_audio);
    // Loads the first scene, or the one named; LoadError for a name the build order lacks.
    void start(const std::string& scene = "");

    // What the screen shows at width x height pixels: the scene, then what the advertising
    // service has over it. Every painter (a window, a screenshot) takes its frame from here.
    void draw_frame(int width, int height, DrawList& list) const;

    Registry registry;
    ClipLibrary clips;
    AudioEngine audio;
    SongBook songs;
    Theme theme;  // the product's colours for what the engine draws itself
    std::unique_ptr<SceneFiles> scenes;
    std::unique_ptr<App> app;  // after the services it uses, so it ends first
    std::unique_ptr<AdsService> ads;
};

}  // namespace lk
