#pragma once
// The recorder's class-wide state: the take and its flags. Keys append to the take while
// recording; the recorder plays it back. Lives for the run of the app. In a folder of its own,
// which includes nothing of the app: the keys write it without including the recorder (see
// app/playing/pad_state.h).
#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace lk {

// A pressed key as the take keeps it: the object while its scene runs, and its path from
// the scene root, so the same key is found again in a later scene with the same keys.
struct TakeKey {
    Weak<SceneObject> object;
    std::string path;
    int8_t loop = -1;  // a loop pad's touch: 1 turned it on, 0 off; -1 for a key
};

// A take entry: the delay before a press (seconds), or the key that was pressed.
using TakeEntry = std::variant<float, TakeKey>;

struct RecordShared : SharedState {
    std::vector<TakeEntry> kitList;
    bool record = false;
    bool play = false;
    float starttime = 0;
    int32_t i = 0;
    // Playback: when each press is due on the app's clock, one per delay entry (the start
    // of playback plus the delays up to it), so waits never add up a frame at a time.
    std::vector<double> due;
    // Each playback's number: a press of an earlier playback (stopped, or started again)
    // finds it changed and plays nothing.
    uint32_t run = 0;
    // The loop pads sounding when recording stopped (their paths): a take ends with them so.
    std::vector<std::string> loops_at_end;
    // Draws the ids of new tunes: seeded once a run from the system's randomness, so two
    // copies of the app never give two tunes one id.
    std::mt19937_64 ids;
    bool ids_seeded = false;
};

// The silence before a take's first press plays back as at most this long.
inline constexpr float kLongestLeadIn = 1.0f;

}  // namespace lk
