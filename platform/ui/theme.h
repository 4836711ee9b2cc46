#pragma once
// The colours the engine draws its own parts of widgets with: a button's glow, a slider's
// bar and knob, a dropdown's text. An app gives its own as a service
// (App::provide<Theme>); without one these neutral defaults are used. Colours of the
// scene's own images and labels stay in the scene files.
#include "platform/core/types.h"

namespace lk {

struct Theme {
    Color glow{1, 1, 1, 1};
    Color slider_fill{0.55f, 0.55f, 0.55f, 1};
    Color slider_knob{1, 1, 1, 1};
    Color slider_ring{0.35f, 0.35f, 0.35f, 1};
    Color dropdown_text{0, 0, 0, 1};
};

}  // namespace lk
