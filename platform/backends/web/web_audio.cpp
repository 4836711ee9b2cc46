#include "platform/backends/web/web_audio.h"

#include <emscripten.h>

namespace lk {

namespace {

// Numbers a command in a batch (see web/mixer_worklet.js).
constexpr size_t kStride = 8;
// Commands a message at most: a storm of touches goes in a few messages, not one a command.
constexpr size_t kBatch = 256;
// As the worklet's module: ids 1 to 4095. A clip past them plays as none (reports not playing).
constexpr uint32_t kMaxClips = 4096;

// The page has one audio side, and ids it has seen stay taken there whatever opens next.
Mixer* g_mixer = nullptr;
uint32_t g_next_clip = 1;

}  // namespace

}  // namespace lk

// audio.js calls this for every report that comes back from the mixer.
extern "C" EMSCRIPTEN_KEEPALIVE void lk_web_audio_report(int voice, uint32_t high, uint32_t low)
{
    if (lk::g_mixer)
        lk::g_mixer->store_report(voice, (static_cast<uint64_t>(high) << 32) | low);
}

// Members are reached by quoted names, which survive the closure compiler.
EM_JS(uint32_t, lk_audio_context_rate, (), {
    var a = globalThis["PageAudio"];
    return a ? a["rate"]() : 0;
});

EM_JS(int, lk_audio_attach, (int on), {
    var a = globalThis["PageAudio"];
    if (!a || !a["rate"]())
        return 0;
    a["attach"](on ? function(r) {
        for (var i = 0; i + 2 < r.length; i += 3)
            _lk_web_audio_report(r[i], r[i + 1], r[i + 2]);
    } : null);
    return 1;
});

// Copies out of the module's memory: the audio side has memory of its own.
EM_JS(void, lk_audio_clip, (uint32_t id, const int16_t* samples, uint32_t count, uint32_t frames, uint32_t channels,
                            uint32_t rate), {
    var from = samples >> 1;
    globalThis["PageAudio"]["clip"](id, HEAP16.slice(from, from + count), frames, channels, rate);
});

EM_JS(void, lk_audio_commands, (const double* data, uint32_t count), {
    var from = data >> 3;
    globalThis["PageAudio"]["commands"](HEAPF64.slice(from, from + count));
});

namespace lk {

uint32_t WebAudio::context_rate() { return lk_audio_context_rate(); }

WebAudio::~WebAudio()
{
    if (engine_ && g_mixer == &engine_->mixer()) {
        lk_audio_attach(0);
        g_mixer = nullptr;
    }
}

bool WebAudio::open(AudioEngine& engine)
{
    if (!lk_audio_attach(1))
        return false;
    engine_ = &engine;
    g_mixer = &engine.mixer();
    clips_.clear();
    batch_.clear();
    batch_.reserve(kStride * kBatch);
    return true;
}

void WebAudio::pump()
{
    if (!engine_)
        return;
    drain();
    // Held commands wait for room, which draining just made: send them now, not a frame late.
    if (engine_->held_voices() > 0) {
        engine_->flush();
        drain();
    }
}

void WebAudio::drain()
{
    Mixer& m = engine_->mixer();
    MixCommand c;
    while (m.take(c)) {
        const uint32_t clip = c.type == MixCommand::Type::play ? clip_id(c.clip) : 0;
        const double fields[kStride] = {static_cast<double>(c.type),
                                        static_cast<double>(c.voice),
                                        static_cast<double>(c.seq),
                                        static_cast<double>(clip),
                                        c.position,
                                        static_cast<double>(c.volume),
                                        c.loop ? 1.0 : 0.0,
                                        static_cast<double>(c.sync_voice)};
        batch_.insert(batch_.end(), fields, fields + kStride);
        if (batch_.size() == kStride * kBatch)
            send_batch();
    }
    send_batch();
}

void WebAudio::send_batch()
{
    if (batch_.empty())
        return;
    lk_audio_commands(batch_.data(), static_cast<uint32_t>(batch_.size()));
    batch_.clear();
}

// Each distinct clip goes to the audio side once, ahead of the batch that first plays it.
uint32_t WebAudio::clip_id(const MixClip& clip)
{
    if (!clip.samples || clip.frames == 0)
        return 0;
    const uint16_t channels = clip.channels == 1 ? 1 : 2;
    auto it = clips_.find(clip.samples);
    if (it != clips_.end() && it->second.frames == clip.frames && it->second.channels == channels &&
        it->second.rate == clip.rate)
        return it->second.id;
    if (g_next_clip >= kMaxClips)
        return 0;
    const uint32_t id = g_next_clip++;
    clips_[clip.samples] = {id, clip.frames, channels, clip.rate};
    lk_audio_clip(id, clip.samples, clip.frames * channels, clip.frames, channels, clip.rate);
    return id;
}

}  // namespace lk
