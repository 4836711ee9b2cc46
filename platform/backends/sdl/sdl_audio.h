#pragma once
// The SDL backend's audio device: SDL's callback runs the mixer, and notes when it ran so
// that a device which cannot keep up is reopened with a larger buffer.
#include <cstdint>
#include <string>

#include "platform/audio/audio_engine.h"
#include "platform/audio/underrun_watch.h"
#include "platform/core/app.h"

namespace lk {

class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio() { close(); }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Float stereo at the mixer's rate, `buffer_frames` a callback or what the device grants
    // instead; false with the reason when there is no device.
    bool open(AudioEngine& engine, uint32_t buffer_frames, std::string* error);
    // Main thread, once a frame: after underruns close together, reopens at the next size
    // (one line on standard error, naming `program`); the app's AudioPlayer::underruns and
    // AudioPlayer::device_buffer follow the device.
    void service(App& app, const std::string& program);
    // Returns once the callback can no longer run; harmless when closed.
    void close();

    bool is_open() const { return device_ != 0; }
    uint32_t buffer_frames() const { return granted_; }
    uint32_t underruns() const { return watch_.underruns(); }

private:
    static void callback(void* self, uint8_t* stream, int len);
    bool open_device(uint32_t buffer_frames, std::string* error);

    AudioEngine* engine_ = nullptr;
    uint32_t device_ = 0;  // an SDL_AudioDeviceID, 0 when closed
    uint32_t granted_ = 0;  // frames a callback
    // Off for drivers with no real-time deadline (SDL's disk and dummy drivers).
    bool watching_ = true;
    UnderrunWatch watch_;
};

}  // namespace lk
