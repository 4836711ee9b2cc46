#pragma once
// The backing track and the loop pads: one key, one chord cycle, one exact length.
#include <string>
#include <vector>

#include "dsp.h"
#include "fluid.h"

namespace assets {

constexpr int kTempo = 100;                        // beats a minute
constexpr size_t kBeat = kRate * 60 / kTempo;      // 28800 samples, exact
constexpr size_t kBar = 4 * kBeat;
constexpr size_t kBars = 4;
constexpr size_t kLoopLength = kBars * kBar;       // 460800 samples = 9.6 s
static_assert(kRate * 60 % kTempo == 0, "a beat must be a whole number of samples");

struct Loop {
    std::string name;   // file stem under loops/
    std::string about;  // what it plays, for the credits
    bool backing = false;
    Signal pcm;         // exactly kLoopLength samples
    // Pads of one group silence each other, as the loop pads' table (app/playing/loop_pads.json)
    // numbers them; 0 for none (and for the backing, which sounds under every pad).
    int group = 0;
};

std::vector<Loop> make_loops(FluidRenderer& fluid);

}  // namespace assets
