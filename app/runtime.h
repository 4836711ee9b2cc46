#pragma once
// The headless app put together: types, clips, scene files, the driver and the virtual
// clock. The program and the tests both start the app through this.
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/audio/clip.h"
#include "platform/automation/driver.h"
#include "platform/backends/headless/headless.h"
#include "platform/scene/loader.h"
#include "platform/services/ads.h"

namespace lk {

// The folder holding app/ and assets/, fixed at build time.
std::string default_data_dir();

class HeadlessApp {
public:
    // Reads and checks every scene of the build order; throws LoadError on the first fault.
    // With `audio_out`, the mixed sound (48 kHz stereo) is written there as WAV.
    HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps = 60,
                const std::string& audio_out = "");
    ~HeadlessApp();

    // Loads the first scene; `scene` names another one of the build order.
    // Throws LoadError for a name the build order lacks.
    void start(const std::string& scene = "");

    Registry& registry() { return registry_; }
    App& app() { return *app_; }
    Driver& driver() { return driver_; }
    HeadlessRunner& runner() { return *runner_; }
    AudioEngine& audio() { return audio_; }
    int run_script(std::istream& script) { return driver_.run(script); }

private:
    Registry registry_;
    ClipLibrary clips_;
    AudioEngine audio_;
    std::unique_ptr<SceneFiles> scenes_;
    Driver driver_;
    std::unique_ptr<App> app_;
    std::unique_ptr<AdsService> ads_;
    std::unique_ptr<HeadlessRunner> runner_;
};

}  // namespace lk
