#pragma once
// Auto-play's class-wide state: the lock that keeps keys silent during a run, the element
// holding the run and the two buttons it drives. Lives for the run of the app; the handles
// read as empty once their scene has ended. In a folder of its own, which includes nothing of
// the app: the keys read the lock without including auto-play (see app/playing/pad_state.h).
#include "platform/core/app.h"
#include "platform/core/handle.h"

namespace lk {

class AutoPlay;
class Button;

struct AutoPlayShared : SharedState {
    bool locked = false;
    Weak<AutoPlay> currentAuto;
    Weak<Button> btnAutoPlay;
    Weak<Button> btnAutoStop;
};

}  // namespace lk
