#pragma once
// The loop pads' class-wide state, shared by every pad for the run of the app. The count is
// the number of loop pads alive and sounding, however they were started or stopped, and the
// backing track runs while it is above 0.
//
// Class-wide state that more than one subsystem reads lives here in app/playing, the
// subsystem the recorder and auto-play build on, one small header each (pad_state.h,
// record_state.h, autoplay_state.h), so that playing includes neither of them.
#include <cstdint>

#include "platform/core/app.h"
#include "platform/core/handle.h"

namespace lk {

class AudioPlayer;

struct PadShared : SharedState {
    int32_t LoopMusicCount = 0;
    Weak<AudioPlayer> playbackSource;  // the backing track, assigned by BackingTrack
    bool playback_kilit = false;
    bool toggling = false;  // inside a touch of a loop pad: the backing track waits for its end
};

}  // namespace lk
