#pragma once
// Auto-play's class-wide state that other subsystems read: the lock that keeps keys silent
// during a run. Lives for the run of the app.
#include "platform/core/app.h"

namespace lk {

struct AutoPlayShared : SharedState {
    bool locked = false;
};

}  // namespace lk
