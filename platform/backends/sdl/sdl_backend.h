#pragma once
// Desktop backend on SDL2 (2.0.14 or later).
//
// Implements:
// - window and input (sdl_window.cpp): a resizable or full-screen window; every finger of a
//   touch screen, the mouse as one more finger (a drag is a slide), Escape and a device's
//   back key as the back key, the computer keys of the app's key map, the window's size and
//   its loss of focus, all handed to the engine's InputRouter the moment they arrive, stamped
//   with that moment; MIDI note-ons that another thread posts to a NoteInbox, handed over as
//   soon as the post wakes the loop and stamped with their arrival;
// - the painter (sdl_painter.cpp): the frame's draw list with the SDL renderer, text with
//   SDL_ttf, the named pictures as triangle fans;
// - the audio device (sdl_audio.cpp): the mixer in SDL's audio callback, 128 frames a
//   callback, reopened at 256 and then 512 after underruns; the count is printed at quit;
// - the host (sdl_host.cpp): tagged lines on standard output, web addresses through
//   SDL_OpenURL, settings in a file of the user's configuration folder.
// Not implemented: picture files (only named pictures), text entry, game controllers, the
// clipboard, more than one window. Nothing in the app asks for them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/audio/audio_engine.h"
#include "platform/input/input_router.h"
#include "platform/input/note_inbox.h"
#include "platform/backends/sdl/sdl_audio.h"
#include "platform/core/app.h"
#include "platform/services/settings_file.h"
#include "platform/ui/screen.h"
#include "platform/ui/truetype.h"

namespace lk {

struct SdlOptions {
    std::string title;    // of the window
    std::string program;  // names the program in messages on standard error
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // Device buffer in frames; larger ones (UnderrunWatch::kSizes) follow if it underruns.
    uint32_t audio_buffer = 128;
};

// Fills the list with what the window shows at width x height pixels.
using FrameSource = std::function<void(int width, int height, DrawList& list)>;

// The desktop's host: each thing the app does as one tagged line on standard output (as the
// driver prints them), diagnostics on standard error, and web addresses handed to the
// system's browser.
class SdlHost final : public Host {
public:
    // Settings are kept in `settings` (none when its path is empty).
    explicit SdlHost(std::string program, SettingsFile settings = SettingsFile(""))
        : program_(std::move(program)), settings_(std::move(settings))
    {
    }
    void log(std::string_view line) override;
    void scene_loaded(std::string_view name) override;
    void open_url(std::string_view address) override;
    void quit() override;
    void ad(std::string_view line) override;
    void diagnostic(std::string_view line) override;
    std::string read_settings() override;
    bool write_settings(std::string_view text, std::string* error) override;
    // Into the user's music folder (XDG), in the folder named here (none: refused).
    bool share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said) override;
    void set_share_folder(std::string name) { share_folder_ = std::move(name); }

private:
    std::string program_;
    SettingsFile settings_;
    std::string share_folder_;
};

// Hands an http or https address to the system's browser; anything else is refused, as it
// could make the opener run a local file. On X11, SDL runs xdg-open with the address as one
// argument, never through a shell. False, with the reason, when it could not be handed over.
bool open_web_address(std::string_view address, std::string* error = nullptr);

class SdlBackend {
public:
    SdlBackend();
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window; false with a message when there is no display.
    bool open_window(const SdlOptions& options, std::string* error);
    // Starts the audio device feeding from the mixer; false (and silence) when there is none.
    bool open_audio(AudioEngine& engine, uint32_t buffer_frames, std::string* error)
    {
        return audio_.open(engine, buffer_frames, error);
    }
    // After it returns the callback never runs again, so the mixer it reads may go. Called
    // before the engine ends; closing twice is harmless.
    void close_audio() { audio_.close(); }
    // The computer keys that tap objects and the keys notes play; before run.
    void set_input(const InputMaps& input);
    // The font words are drawn in, already checked; before run. Without one no words are drawn.
    void set_font(std::shared_ptr<const TrueTypeFont> font);
    // MIDI notes: the loop drains the inbox as soon as a post wakes it, each note-on tapping
    // its key of the input's map. After open_window and before anything posts; the inbox must
    // outlive run, and whatever posts must stop before this backend goes (a post wakes SDL's
    // queue).
    void set_note_inbox(NoteInbox& inbox);
    // Runs until the app quits or the window is closed, painting what `frame` gives; then
    // prints the device's buffer and underruns on standard error.
    void run(App& app, const FrameSource& frame);

    struct Window;

private:
    std::unique_ptr<Window> window_;
    SdlAudio audio_;  // after the window, so the device closes before SDL shuts down
};

}  // namespace lk
