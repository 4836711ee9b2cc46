// The audio worklet's mixer: platform/audio/mixer.cpp built as a standalone wasm module with
// C exports and no JS glue, loaded by web/mixer_worklet.js (and by the page itself where there
// is no AudioWorklet).
//
// Implements: a mixer at the context's rate; a store of clips, each copied once into this
// module's memory under an id the page chose; commands with the clip given by its id; one
// block mixed into planar left and right buffers; the voices whose reports changed since the
// last call, as (voice, high word, low word) triples the page stores into its own mixer.
// Does not: free clips (the page keeps every clip a voice may read for its whole run, and so
// does this side), or share memory with the page (a standalone module cannot).
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/audio/mixer.h"

#define LK_EXPORT(name) extern "C" __attribute__((used, export_name(#name)))

namespace {

using lk::MixClip;
using lk::MixCommand;
using lk::Mixer;

constexpr uint32_t kMaxBlock = 1024;  // frames a mix call; a worklet quantum is 128
constexpr uint32_t kMaxClips = 4096;  // ids 1..kMaxClips-1; 0 is no clip

Mixer* g_mixer = nullptr;
MixClip g_clips[kMaxClips];
float g_interleaved[2 * kMaxBlock];
float g_left[kMaxBlock];
float g_right[kMaxBlock];
uint64_t g_sent[Mixer::kVoices];
uint32_t g_changed[3 * Mixer::kVoices];

}  // namespace

// A fresh mixer at `rate` frames a second, every voice silent. Clips stay. 0 when out of memory.
LK_EXPORT(lkm_create) int lkm_create(uint32_t rate)
{
    delete g_mixer;
    g_mixer = new (std::nothrow) Mixer(rate);
    for (uint64_t& s : g_sent)
        s = 0;
    return g_mixer != nullptr;
}

// Room for clip `id`'s samples (16-bit, channels interleaved): the page writes them there
// before any command names the id. 0 for an id out of range or taken, a shape the mixer does
// not take, or no memory. A rate of 0 is the mixer's own, as in MixClip.
LK_EXPORT(lkm_clip_alloc) int16_t* lkm_clip_alloc(uint32_t id, uint32_t frames, uint32_t channels, uint32_t rate)
{
    if (id == 0 || id >= kMaxClips || g_clips[id].samples || frames == 0 || (channels != 1 && channels != 2))
        return nullptr;
    auto* s = static_cast<int16_t*>(std::malloc(static_cast<size_t>(frames) * channels * sizeof(int16_t)));
    if (!s)
        return nullptr;
    g_clips[id] = {s, frames, static_cast<uint16_t>(channels), rate};
    return s;
}

// Queues one command, as Mixer::send does; the next mix carries it out. A clip id this side
// has no samples for plays as no clip (the voice reports not playing). False when the queue
// is full: the caller keeps the command, and those after it, for after the next mix.
LK_EXPORT(lkm_command) int lkm_command(uint32_t type, uint32_t voice, uint32_t seq, uint32_t clip, double position,
                                       float volume, int loop, int sync_voice)
{
    if (!g_mixer || type > static_cast<uint32_t>(MixCommand::Type::loop) || voice >= Mixer::kVoices)
        return g_mixer != nullptr;  // nothing to carry out: consumed
    MixCommand c;
    c.type = static_cast<MixCommand::Type>(type);
    c.voice = static_cast<uint16_t>(voice);
    c.seq = seq;
    if (clip < kMaxClips)
        c.clip = g_clips[clip];
    c.position = position;
    c.volume = volume;
    c.loop = loop != 0;
    c.sync_voice = sync_voice;
    return g_mixer->send(c);
}

// Mixes `frames` (at most kMaxBlock) into the buffers lkm_left() and lkm_right() point at.
// Returns how many voices' reports changed since the last call: lkm_changed() holds them.
LK_EXPORT(lkm_mix) uint32_t lkm_mix(uint32_t frames)
{
    if (!g_mixer)
        return 0;
    if (frames > kMaxBlock)
        frames = kMaxBlock;
    g_mixer->mix(g_interleaved, frames);
    for (uint32_t i = 0; i < frames; ++i) {
        g_left[i] = g_interleaved[2 * i];
        g_right[i] = g_interleaved[2 * i + 1];
    }
    uint32_t n = 0;
    for (int v = 0; v < Mixer::kVoices; ++v) {
        const uint64_t r = g_mixer->packed_report(v);
        if (r == g_sent[v])
            continue;
        g_sent[v] = r;
        g_changed[3 * n] = static_cast<uint32_t>(v);
        g_changed[3 * n + 1] = static_cast<uint32_t>(r >> 32);
        g_changed[3 * n + 2] = static_cast<uint32_t>(r);
        ++n;
    }
    return n;
}

LK_EXPORT(lkm_left) float* lkm_left() { return g_left; }
LK_EXPORT(lkm_right) float* lkm_right() { return g_right; }
LK_EXPORT(lkm_changed) uint32_t* lkm_changed() { return g_changed; }
LK_EXPORT(lkm_max_block) uint32_t lkm_max_block() { return kMaxBlock; }
LK_EXPORT(lkm_voices) uint32_t lkm_voices() { return Mixer::kVoices; }
