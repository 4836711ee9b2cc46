#pragma once
// Desktop backend on SDL2. Implements: a resizable (or full-screen) window painted from the
// draw list with the SDL renderer and SDL_ttf text; every finger of a touch screen, the
// mouse as one more finger, and the computer keyboard playing the keys, all dispatched as
// they arrive; Escape as the back key; the mixer in the SDL audio callback. Not
// implemented: anything else a platform might offer (it is never asked for).
#include <memory>
#include <string>

#include "platform/audio/audio_engine.h"
#include "platform/core/app.h"
#include "platform/services/ads.h"

namespace lk {

struct SdlOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string font_path;   // a TTF file
    uint32_t audio_buffer = 256;  // device buffer in frames
};

class SdlBackend {
public:
    SdlBackend();
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window; false with a message when there is no display.
    bool open_window(const SdlOptions& options, std::string* error);
    // Starts the audio device feeding from the mixer; false (and silence) when there is none.
    bool open_audio(AudioEngine& engine, uint32_t buffer_frames, std::string* error);
    // Closes the audio device: after it returns the callback never runs again, so the
    // mixer it reads may go. Called before the engine ends; closing twice is harmless.
    void close_audio();
    // Runs until the app quits or the window is closed. `ads` may be null.
    void run(App& app, const AdsService* ads);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lk
