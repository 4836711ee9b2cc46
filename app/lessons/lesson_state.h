#pragma once
// The lessons' class-wide state: the selected song number, kept for the run of the app.
#include <cstdint>

#include "platform/core/app.h"

namespace lk {

struct LessonShared : SharedState {
    int32_t SiraNo = 0;
};

}  // namespace lk
