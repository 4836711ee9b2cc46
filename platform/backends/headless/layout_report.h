#pragma once
// What a screen of a given size shows a finger and an eye: every control a finger can reach
// with its rectangle, and every word shown with its painted size and its contrast against
// what is painted under it. For checks of touch sizes, spacing and legibility on phones.
#include <string>
#include <vector>

#include "platform/backends/headless/painter.h"
#include "platform/ui/draw_list.h"

namespace lk {

// One line per item, in drawing order, pixels to one decimal:
//   rect PATH X Y W H         a control (a button, slider, dropdown, key, pad) a finger can reach
//   area PATH X Y W H         something else a finger lands on (a banner, a panel's card)
//   text PATH X Y W H PX CONTRAST
//                             a word shown: the box of its capitals, its glyph size after fitting
//                             and its contrast ratio (1 to 21) against the median colour under
//                             that box; "off" at the end when its button cannot be pressed
// "Reach" means some point of it takes the touch: not hidden under a panel or another control.
// False, with the reason, when the font cannot be read.
bool layout_report(const Scene& scene, const DrawList& list, SoftPainter& painter, std::vector<std::string>& lines,
                   std::string* error);

// The contrast ratio of two colours, by relative luminance (opaque sRGB), from 1 to 21.
float contrast_ratio(const Color& a, const Color& b);

}  // namespace lk
