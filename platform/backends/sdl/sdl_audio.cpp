#include "platform/backends/sdl/sdl_audio.h"

#include <SDL.h>

namespace lk {

namespace {

void mix(void* engine, Uint8* stream, int len)
{
    // SDL's audio thread: the mixer only, which never locks or allocates.
    static_cast<AudioEngine*>(engine)->mixer().mix(reinterpret_cast<float*>(stream), static_cast<uint32_t>(len) / 8);
}

}  // namespace

bool SdlAudio::open(AudioEngine& engine, uint32_t buffer_frames, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(engine.output_rate());
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(buffer_frames);
    want.callback = mix;
    want.userdata = &engine;
    SDL_AudioSpec got{};
    // No changes allowed: SDL converts if the device wants another format, so the callback
    // always fills float stereo at the mixer's rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!device_) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::close()
{
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

}  // namespace lk
