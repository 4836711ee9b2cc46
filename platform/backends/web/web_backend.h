#pragma once
// Browser backend (emscripten), driven by the page (web/app.js), which owns the canvas and
// the browser's events and calls in through the functions web_loop.cpp exports.
//
// Implements:
// - the loop and input (web_loop.cpp): a frame at each of the page's animation frames; every
//   pointer (finger, pen, mouse), Escape or a device's back key, the computer keys of the
//   app's key map, Web MIDI's notes, the canvas's size and the page's loss of focus, handed
//   to the engine's InputRouter the moment they arrive, stamped with the event's own time;
//   between frames, what is left of the clips is decoded (there are no threads in the page);
// - the painter (web_painter.cpp): the frame's draw list as a stream of fills and texts
//   that the page paints on a 2D canvas, text in the shipped font;
// - the audio (web_audio.cpp): the mixer's commands handed to an AudioWorklet running the
//   same mixer, its reports stored back;
// - the host (web_host.cpp): what the app does on the browser's console and in the page's
//   log, web addresses opened by the browser in a new tab, settings in local storage;
// - a bridge for tests and tools (a global object of the page): the driver's commands, the
//   rectangle of any object, the start-up timings.
// Not implemented: quitting where the browser refuses to close the page (only a tab opened at
// the page may be closed by it; elsewhere the app keeps running), picture files, text entry.
// Nothing in the app asks for the last two.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/input/input_router.h"
#include "platform/core/app.h"
#include "platform/ui/draw_list.h"

namespace lk {

class Registry;
class WebAudio;

// Fills the list with what the page shows at width x height pixels.
using WebFrameSource = std::function<void(int width, int height, DrawList& list)>;

// Each thing the app does as one tagged line (as the driver prints them) on the console and
// in a log the bridge hands out; diagnostics as console warnings.
class WebHost final : public Host {
public:
    // `program` names the program in diagnostics.
    explicit WebHost(std::string program) : program_(std::move(program)) {}
    void log(std::string_view line) override;
    void scene_loaded(std::string_view name) override;
    void open_url(std::string_view address) override;
    void quit() override;
    void ad(std::string_view line) override;
    void diagnostic(std::string_view line) override;
    // In the page's local storage, under a key of the program's name.
    std::string read_settings() override;
    bool write_settings(std::string_view text, std::string* error) override;
    // A download, or the device's share sheet where the browser shares files.
    bool share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said) override;
    // Web MIDI asks the user's leave (a prompt over the page): the page asks only when the app
    // wants MIDI (web/midi.js).
    bool midi_needs_permission() const override { return true; }
    void listen_to_midi(bool on) override;

    // The lines written since the last call, one a line.
    std::string take_lines();

private:
    void line(std::string_view tag, std::string_view text);
    std::string program_;
    std::string lines_;
};

struct WebRun {
    App* app = nullptr;
    const Registry* registry = nullptr;
    WebFrameSource frame;
    WebAudio* audio = nullptr;          // null: silent
    std::function<bool(double budget_ms)> idle;  // decodes clips; false when none is left
    std::function<double()> clips_ready;          // ms from the start mark to all clips ready, or -1
    InputMaps input;  // the computer keys, and the keys MIDI notes tap (lk_web_note, from web/midi.js)
    // Another page of the app changed the stored settings (the page's storage event): the app
    // takes them up (lk_web_settings_changed).
    std::function<void()> settings_changed;
    // A file the page fetched after the first frame is now in the data folder (lk_web_arrived;
    // the name as the clip library knows it).
    std::function<void(const std::string& name)> arrived;
};

// Hands the app to the page: from now on the page's calls run it. Call once, from main; what
// the run refers to (and the host) must live as long as the page.
void run_in_page(WebRun run, WebHost& host);

}  // namespace lk
