#pragma once
// What the audio device reports for the run (class-wide state of AudioPlayer for the
// driver): headless there is no device and both read 0.
#include <cstdint>

#include "platform/core/app.h"

namespace lk {

struct AudioDeviceShared : SharedState {
    int32_t device_buffer = 0;  // frames a callback, 0 with no device
    int32_t underruns = 0;      // callbacks that came after the device had run dry
};

}  // namespace lk
