#pragma once
// The loop pads' class-wide state, shared by every pad for the run of the app. The count is
// the number of loop pads alive and sounding, however they were started or stopped, and the
// backing track runs while it is above 0.
//
// Class-wide state that other subsystems read lives in a folder of its own inside its owner's
// (app/recording/state/, app/autoplay/state/, app/shell/state/), which includes nothing of the
// app: the keys write the take and read the demo lock without including the recorder or
// auto-play, and the folders never include each other in a circle.
#include <cstdint>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/handle.h"

namespace lk {

class AudioPlayer;
class Pad;

// How the loops sit under the keys. Sounding loop pads share one room: each plays at
// 1/sqrt(n) of its volume when n sound, so more pads make a fuller groove but not a louder
// one. A key's attack makes the loops and the backing step back by kDuck for kDuckHold, then
// come back over kDuckRelease, so a key always stands out of the groove.
struct LoopMix {
    static constexpr float kDuck = 0.5f;  // 6 dB
    static constexpr double kDuckHold = 0.12, kDuckRelease = 0.3;  // seconds

    // The share of one of n sounding pads.
    static float share(int32_t n);
    // The duck's gain at `now` for a key attack at `attack`.
    static float duck(double now, double attack);
};

// How keys struck together sit: a chord of up to kFullChord keys sounds each key whole, while
// more at once (a palm, a forearm) share the room, each at sqrt(kPalmRoom / n), so a palm of
// eight is hardly louder than one key and never flattened. Keys struck within kStrikeWindow of
// each other count as struck together; a slide's keys, a frame apart, mostly do not.
struct KeyMix {
    static constexpr int32_t kFullChord = 3;
    static constexpr float kPalmRoom = 1.6f;
    static constexpr double kStrikeWindow = 0.04;  // seconds
    static float share(size_t struck);
};

struct PadShared : SharedState {
    int32_t LoopMusicCount = 0;
    Weak<AudioPlayer> playbackSource;  // the backing track, assigned by BackingTrack
    bool playback_kilit = false;
    bool toggling = false;  // inside a touch of a loop pad: the backing track waits for its end
    double key_attack = -1e9;  // the app's clock at the last key that started
    std::vector<Weak<Pad>> loop_pads;  // of the scenes that ran: dead ones read as empty
    // The keys struck together with the latest one: their players, and when the first came.
    std::vector<Weak<AudioPlayer>> struck;
    double struck_at = -1e9;
};

}  // namespace lk
