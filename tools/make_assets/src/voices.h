#pragma once
// Sounds made from scratch rather than from the soundfont: the cat's meows and three effects.
#include <cstdint>

#include "dsp.h"

namespace assets {

// A meow whose steady middle sits on `hz`, about 0.8 s long. `seed` fixes its breath noise and
// the slow drift of its pitch.
Signal meow(double hz, uint32_t seed);

Signal pop_sound();
Signal boing_sound();
Signal sparkle_sound(uint32_t seed);

}  // namespace assets
