#pragma once
// The browser backend's sound: the engine's mixer becomes a stand-in that never mixes. Its
// commands are handed to the page's audio (web/audio.js), which mixes them with the same mixer
// in an AudioWorklet, and the reports coming back are stored into it, so players see
// positions and ends as on the desktop.
//
// Implements: the context's rate, clips copied to the audio side once each (the first time a
// command plays them), every queued command handed over at each pump. Does not: free clips on
// the audio side (the engine keeps every clip it has played alive too), or mix anything itself.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_engine.h"

namespace lk {

class WebAudio {
public:
    WebAudio() = default;
    ~WebAudio();
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    // The audio context's sample rate (creating the context if there is none yet), or 0 when
    // the page has no Web Audio. Read it before making the engine, which runs at the same rate.
    static uint32_t context_rate();
    // Starts sending the engine's commands to the page's audio; false (the app runs silent)
    // when there is no Web Audio.
    bool open(AudioEngine& engine);
    // Hands every command queued since the last call to the audio side, each clip it has not
    // seen before the first command that plays it. Call after each input event and each frame.
    void pump();
    bool is_open() const { return engine_ != nullptr; }

private:
    struct Known {
        uint32_t id;
        uint32_t frames;
        uint16_t channels;
        uint32_t rate;
    };
    uint32_t clip_id(const MixClip& clip);
    void drain();
    void send_batch();

    AudioEngine* engine_ = nullptr;
    std::unordered_map<const int16_t*, Known> clips_;
    std::vector<double> batch_;
};

}  // namespace lk
