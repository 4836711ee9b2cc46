#pragma once
// The lessons' class-wide state: the selected song number and a lesson left half-way, kept
// for the run of the app.
#include <cstdint>

#include "platform/core/app.h"

namespace lk {

struct LessonShared : SharedState {
    int32_t SiraNo = 0;
    // A lesson left for the other mode, taken up where it was when the lesson scene comes
    // back: its song and the note it waited for (none: -1).
    int32_t resume_song = -1;
    int32_t resume_note = 0;
};

}  // namespace lk
