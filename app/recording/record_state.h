#pragma once
// The recorder's class-wide state: the take and its flags. Keys append to the take while
// recording; the recorder plays it back. Lives for the run of the app.
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace lk {

// A take entry: the delay before a press (seconds), or the key that was pressed. Keys are
// weak: a take can outlive the scene its keys belong to.
using TakeEntry = std::variant<float, Weak<SceneObject>>;

struct RecordShared : SharedState {
    std::vector<TakeEntry> kitList;
    bool record = false;
    bool play = false;
    float starttime = 0;
    int32_t i = 0;
};

}  // namespace lk
