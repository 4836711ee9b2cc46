#pragma once
// The app put together: types, clips, scene files, the song catalogue, the mixer and the
// advertising service around one App. The headless driver, the desktop window and the tests
// all start the app through this.
#include <iosfwd>
#include <memory>
#include <string>

#include "app/lessons/song_book.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/clip.h"
#include "platform/automation/driver.h"
#include "platform/backends/headless/headless.h"
#include "platform/scene/loader.h"
#include "platform/services/ads.h"

namespace lk {

// The folder holding app/ and assets/, fixed at build time.
std::string default_data_dir();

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

    Registry registry;
    ClipLibrary clips;
    AudioEngine audio;
    SongBook songs;
    std::unique_ptr<SceneFiles> scenes;
    std::unique_ptr<App> app;  // after the services it uses, so it ends first
    std::unique_ptr<AdsService> ads;
};

class HeadlessApp {
public:
    // With `audio_out`, the mixed sound (48 kHz stereo) is written there as WAV.
    HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps = 60,
                const std::string& audio_out = "");
    ~HeadlessApp();

    void start(const std::string& scene = "") { parts_.start(scene); }

    Registry& registry() { return parts_.registry; }
    App& app() { return *parts_.app; }
    AudioEngine& audio() { return parts_.audio; }
    Driver& driver() { return driver_; }
    HeadlessRunner& runner() { return *runner_; }
    int run_script(std::istream& script) { return driver_.run(script); }

private:
    AppParts parts_;
    Driver driver_;
    std::unique_ptr<HeadlessRunner> runner_;
};

}  // namespace lk
