#include "platform/backends/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_device_state.h"

namespace lk {

void SdlAudio::callback(void* self, uint8_t* stream, int len)
{
    // SDL's audio thread: the mixer, which never locks or allocates, and the watch's arithmetic.
    auto& a = *static_cast<SdlAudio*>(self);
    const auto frames = static_cast<uint32_t>(len) / 8;
    if (a.watching_) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        a.watch_.on_callback(std::chrono::duration<double>(now).count(), frames);
    }
    a.engine_->mixer().mix(reinterpret_cast<float*>(stream), frames);
}

bool SdlAudio::open(AudioEngine& engine, uint32_t buffer_frames, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    engine_ = &engine;
    return open_device(buffer_frames, error);
}

bool SdlAudio::open_device(uint32_t buffer_frames, std::string* error)
{
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(engine_->output_rate());
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(buffer_frames);
    want.callback = callback;
    want.userdata = this;
    SDL_AudioSpec got{};
    // Only the buffer may change: SDL converts if the device wants another format, so the
    // callback always fills float stereo at the mixer's rate, and it runs at the device's
    // own pace rather than in bursts that make up a larger buffer.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (!device_) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    // A file or nowhere is written at the driver's leisure: lateness there is no underrun.
    const char* driver = SDL_GetCurrentAudioDriver();
    watching_ = !driver || (std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0);
    granted_ = got.samples;
    // Judged by the size asked for when the device grants less, so each step goes up.
    watch_.opened(std::max<uint32_t>(granted_, buffer_frames), engine_->output_rate());
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::service(App& app, const std::string& program)
{
    if (device_ && watch_.step_wanted()) {
        const uint32_t from = granted_, to = watch_.next_size();
        close();
        std::string error;
        if (open_device(to, &error))
            std::fprintf(stderr, "%s: sound: underruns with %u-frame device buffers; now %u frames\n", program.c_str(),
                         from, granted_);
        else
            std::fprintf(stderr, "%s: no sound: cannot reopen the audio device (%s)\n", program.c_str(), error.c_str());
    }
    auto& state = app.shared<AudioDeviceShared>();
    state.device_buffer = device_ ? static_cast<int32_t>(granted_) : 0;
    state.underruns = static_cast<int32_t>(watch_.underruns());
}

void SdlAudio::close()
{
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

}  // namespace lk
