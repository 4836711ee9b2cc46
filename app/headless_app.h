#pragma once
// Entry point of the headless app: the app's parts on the headless backend (a virtual clock,
// the mixer rendered on it, the software painter for shots), driven by the scripted driver.
// main's --headless, the tests, the fuzz targets and the benchmarks start the app through this.
// Clips decode in the background (ClipLoading::exact): a clip a player needs before it is
// ready is decoded at once on the main thread, so what a script prints and the sound it
// renders never depend on the worker thread's timing.
#include <iosfwd>
#include <memory>
#include <string>

#include "app/runtime.h"
#include "platform/automation/driver.h"
#include "platform/backends/headless/headless.h"

namespace lk {

class HeadlessApp {
public:
    // With `audio_out`, the mixed sound (48 kHz stereo) is written there as WAV.
    HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps = 60,
                const std::string& audio_out = "");
    ~HeadlessApp();

    void start(const std::string& scene = "") { parts_.start(scene); }
    // The advertising service's test network (before start): ads load, show and print lines.
    void use_test_ads() { parts_.ads->set_test_network(true); }

    Registry& registry() { return parts_.registry; }
    App& app() { return *parts_.app; }
    AudioEngine& audio() { return parts_.audio; }
    Driver& driver() { return driver_; }
    HeadlessRunner& runner() { return *runner_; }
    int run_script(std::istream& script) { return driver_.run(script); }
    // Ends the audio file (--audio-out); false with the reason when it could not be written.
    bool finish(std::string* error) { return runner_->finish(error); }

private:
    AppParts parts_;
    Driver driver_;
    std::unique_ptr<HeadlessRunner> runner_;
};

}  // namespace lk
