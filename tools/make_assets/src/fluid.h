#pragma once
// Offline note rendering from a General MIDI soundfont through libfluidsynth (no audio driver).
#include <memory>
#include <string>

#include "dsp.h"

namespace assets {

struct FluidNote {
    int program = 0;      // GM program, 0-based; ignored for drums
    bool drums = false;   // GM percussion kit (bank 128); `key` then picks the instrument
    int key = 60;
    int velocity = 100;
    size_t hold = 0;      // samples between note-on and note-off
    int reverb = 0;       // reverb send (CC 91), 0-127
    size_t length = 0;    // samples to render; 0 renders until the voice and reverb have died away

    auto operator<=>(const FluidNote&) const = default;
};

class FluidRenderer {
public:
    explicit FluidRenderer(const std::string& soundfont);
    ~FluidRenderer();
    FluidRenderer(const FluidRenderer&) = delete;
    FluidRenderer& operator=(const FluidRenderer&) = delete;

    // Mono (left and right averaged), from a synth made for this note alone, so the result
    // never depends on what was rendered before.
    Signal render(const FluidNote& note);

    // The preset's name in the soundfont, for the credits.
    std::string preset_name(int bank, int program) const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace assets
