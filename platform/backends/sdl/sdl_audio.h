#pragma once
// The SDL backend's audio device: SDL's callback runs the mixer and nothing else.
#include <cstdint>
#include <string>

#include "platform/audio/audio_engine.h"

namespace lk {

class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio() { close(); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Float stereo at the mixer's rate, `buffer_frames` a callback; false with the reason
    // when there is no device.
    bool open(AudioEngine& engine, uint32_t buffer_frames, std::string* error);
    // Returns once the callback can no longer run; harmless when closed.
    void close();

private:
    uint32_t device_ = 0;  // an SDL_AudioDeviceID, 0 when closed
};

}  // namespace lk
