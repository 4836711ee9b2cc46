// Mixing cost of lk::Mixer against SDL2_mixer on one workload: 40 looping voices of distinct
// clips at varied volumes, with a few restarts and a volume change every few blocks, rendered
// in 256-frame blocks at 48 kHz stereo. Both run side by side in one process, in alternating
// rounds, and the median round of each is compared, so a noisy machine skews both alike.
// Ours runs twice more at 44.1 kHz output (many phones' and headless Chromium's rate): as the
// app plays there, its clips converted to 44.1 kHz once as they are decoded (target at most
// 2x ours at 48 kHz), and with the 48 kHz clips resampled by the mixer on every block (what a
// clip handed to the mixer at another rate costs).
//
// SDL2_mixer only mixes from inside its audio device callback. To time that mixing alone, the
// program defines SDL_OpenAudioDevice itself: the dynamic linker binds SDL2_mixer's call to it,
// it keeps SDL2_mixer's callback and hands the real function (found with RTLD_NEXT) a silent
// one. SDL runs on its dummy driver, so nothing waits on a sound card and its own audio thread
// only ever calls the silent callback; this program calls the kept one per block.
//
// Usage: mixer_bench [rounds [seconds_per_round]]   (defaults 5 and 2)
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/resample.h"

namespace {

constexpr int kVoices = 40;
constexpr uint32_t kRate = 48000;
constexpr uint32_t kBlock = 256;
constexpr uint32_t kRestartEvery = 8;  // blocks, about 43 ms
constexpr int kRestartsPerEvent = 3;
constexpr double kBlockPeriodUs = 1e6 * kBlock / kRate;
constexpr double kClipPeak = 0.03;  // of full scale: 40 voices together stay clear of clipping

using Clock = std::chrono::steady_clock;

// --- interposed device opening --------------------------------------------------------------

SDL_AudioCallback g_sdl_mix = nullptr;
void* g_sdl_mix_userdata = nullptr;

void SDLCALL silent_callback(void*, Uint8* stream, int len)
{
    std::memset(stream, 0, static_cast<size_t>(len));
}

}  // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes)
{
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    if (!real) {
        SDL_SetError("mixer_bench: SDL_OpenAudioDevice not found behind the interposer");
        return 0;
    }
    if (iscapture || !desired || !desired->callback)
        return real(device, iscapture, desired, obtained, allowed_changes);
    SDL_AudioSpec spec = *desired;
    g_sdl_mix = desired->callback;
    g_sdl_mix_userdata = desired->userdata;
    spec.callback = silent_callback;
    spec.userdata = nullptr;
    return real(device, iscapture, &spec, obtained, allowed_changes);
}

namespace {

// --- the shared material --------------------------------------------------------------------

struct Clip {
    std::vector<int16_t> samples;  // mono, 48 kHz
};

// Decaying tones with a few harmonics, one per semitone from A2 up, 0.5 to 2 s long.
std::vector<Clip> make_clips()
{
    std::vector<Clip> clips(kVoices);
    for (int i = 0; i < kVoices; ++i) {
        const double freq = 110.0 * std::pow(2.0, i / 12.0);
        const double seconds = 0.5 + 1.5 * ((i * 23) % kVoices) / (kVoices - 1.0);
        const auto frames = static_cast<uint32_t>(seconds * kRate);
        auto& s = clips[static_cast<size_t>(i)].samples;
        s.resize(frames);
        for (uint32_t f = 0; f < frames; ++f) {
            const double t = static_cast<double>(f) / kRate;
            const double attack = std::min(1.0, t / 0.005);
            const double env = attack * std::exp(-3.0 * t / seconds);
            const double w = 2 * std::numbers::pi * freq * t;
            const double tone = (std::sin(w) + 0.5 * std::sin(2 * w) + 0.25 * std::sin(3 * w)) / 1.75;
            s[f] = static_cast<int16_t>(std::lround(32767.0 * kClipPeak * env * tone));
        }
    }
    return clips;
}

// Volumes are whole steps of 1/128, SDL2_mixer's resolution, so both apply the same gains.
int initial_volume(int voice) { return 38 + (voice * 17) % 91; }  // 0.3 .. 1.0

// What happens before a block: every kRestartEvery blocks a few voices restart from their
// start and one voice gets a new volume. The same for both mixers.
struct Action {
    bool restart = false;  // else a volume change
    int voice = 0;
    int volume = 0;  // in 1/128
};

int actions_before(uint64_t block, Action* out)
{
    if (block == 0 || block % kRestartEvery != 0)
        return 0;
    const uint64_t e = block / kRestartEvery;
    int n = 0;
    for (int j = 0; j < kRestartsPerEvent; ++j)
        out[n++] = {true, static_cast<int>((e * 7 + static_cast<uint64_t>(j) * 13 + 3) % kVoices), 0};
    out[n++] = {false, static_cast<int>((e * 11 + 5) % kVoices), 38 + static_cast<int>((e * 29) % 91)};
    return n;
}

// --- the two contenders, behind the same three calls ----------------------------------------

class Ours {
public:
    explicit Ours(const std::vector<Clip>& clips, uint32_t output_rate = kRate, uint32_t clip_rate = kRate)
        : clips_(clips), mixer_(std::make_unique<lk::Mixer>(output_rate)), clip_rate_(clip_rate)
    {
        out_.resize(2 * kBlock);
        for (int v = 0; v < kVoices; ++v) {
            volume_[static_cast<size_t>(v)] = initial_volume(v);
            play(v);
        }
    }
    void act(const Action& a)
    {
        if (a.restart) {
            play(a.voice);
            return;
        }
        volume_[static_cast<size_t>(a.voice)] = a.volume;
        lk::MixCommand c;
        c.type = lk::MixCommand::Type::volume;
        c.voice = static_cast<uint16_t>(a.voice);
        c.seq = ++seq_[static_cast<size_t>(a.voice)];
        c.volume = static_cast<float>(a.volume) / 128.0f;
        mixer_->send(c);
    }
    void mix() { mixer_->mix(out_.data(), kBlock); }
    float sample(size_t i) const { return out_[i]; }

private:
    void play(int v)
    {
        const auto& s = clips_[static_cast<size_t>(v)].samples;
        lk::MixCommand c;
        c.type = lk::MixCommand::Type::play;
        c.voice = static_cast<uint16_t>(v);
        c.seq = ++seq_[static_cast<size_t>(v)];
        c.clip = {s.data(), static_cast<uint32_t>(s.size()), 1, clip_rate_};
        c.position = 0;
        c.volume = static_cast<float>(volume_[static_cast<size_t>(v)]) / 128.0f;
        c.loop = true;
        mixer_->send(c);
    }

    const std::vector<Clip>& clips_;
    std::unique_ptr<lk::Mixer> mixer_;  // large: its command queue alone is hundreds of KB
    uint32_t clip_rate_;
    std::vector<float> out_;
    std::array<int, kVoices> volume_{};
    std::array<uint32_t, kVoices> seq_{};
};

class Sdl {
public:
    explicit Sdl(const std::vector<Mix_Chunk*>& chunks) : chunks_(chunks)
    {
        out_.resize(2 * kBlock);
        for (int v = 0; v < kVoices; ++v) {
            Mix_Volume(v, initial_volume(v));
            Mix_PlayChannel(v, chunks_[static_cast<size_t>(v)], -1);
        }
    }
    void act(const Action& a)
    {
        if (a.restart)
            Mix_PlayChannel(a.voice, chunks_[static_cast<size_t>(a.voice)], -1);
        else
            Mix_Volume(a.voice, a.volume);
    }
    void mix()
    {
        g_sdl_mix(g_sdl_mix_userdata, reinterpret_cast<Uint8*>(out_.data()),
                  static_cast<int>(out_.size() * sizeof(int16_t)));
    }
    float sample(size_t i) const { return static_cast<float>(out_[i]) / 32768.0f; }

private:
    const std::vector<Mix_Chunk*>& chunks_;
    std::vector<int16_t> out_;
};

// --- timing ---------------------------------------------------------------------------------

struct Round {
    double total_ns = 0;  // commands and mixing, summed over the round's blocks
    double worst_ns = 0;  // the slowest single mix() of the round
};

// Renders `blocks` blocks, continuing from `*block`. Block times go to `block_ns` and the
// output to `capture` when given; both are filled outside the timed spans.
template <class M>
Round run(M& m, uint64_t* block, uint32_t blocks, std::vector<double>* block_ns, std::vector<float>* capture)
{
    Round r;
    Action actions[kRestartsPerEvent + 1];
    for (uint32_t b = 0; b < blocks; ++b, ++*block) {
        const auto t0 = Clock::now();
        const int n = actions_before(*block, actions);
        for (int i = 0; i < n; ++i)
            m.act(actions[i]);
        const auto t1 = Clock::now();
        m.mix();
        const auto t2 = Clock::now();
        const double mix_ns = std::chrono::duration<double, std::nano>(t2 - t1).count();
        r.total_ns += std::chrono::duration<double, std::nano>(t2 - t0).count();
        r.worst_ns = std::max(r.worst_ns, mix_ns);
        if (block_ns)
            block_ns->push_back(mix_ns);
        if (capture)
            for (size_t i = 0; i < 2 * kBlock; ++i)
                capture->push_back(m.sample(i));
    }
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// --- sanity ---------------------------------------------------------------------------------

struct Level {
    double rms = 0;
    double peak = 0;
    size_t at_full_scale = 0;
};

Level level(const std::vector<float>& x, float full_scale)
{
    Level l;
    for (float s : x) {
        const double a = std::fabs(s);
        l.rms += a * a;
        l.peak = std::max(l.peak, a);
        if (a >= full_scale)
            ++l.at_full_scale;
    }
    l.rms = std::sqrt(l.rms / static_cast<double>(std::max<size_t>(1, x.size())));
    return l;
}

double correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Both outputs must sound and must not hit full scale; they should also be nearly the same
// signal, as they mix the same clips at the same gains (ours adds short fades at restarts).
void check(const std::vector<float>& ours, const std::vector<float>& sdl)
{
    const Level lo = level(ours, 1.0f);
    const Level ls = level(sdl, 32767.0f / 32768.0f);
    const double corr = correlation(ours, sdl);
    std::printf("sanity: ours rms %.4f peak %.4f | SDL2_mixer rms %.4f peak %.4f | correlation %.5f\n", lo.rms,
                lo.peak, ls.rms, ls.peak, corr);
    if (lo.rms < 1e-3)
        std::printf("SANITY FAILED: our output is silent\n");
    if (ls.rms < 1e-3)
        std::printf("SANITY FAILED: SDL2_mixer output is silent (is the captured callback mixing?)\n");
    if (lo.at_full_scale)
        std::printf("SANITY FAILED: our output is clipped (%zu samples at full scale)\n", lo.at_full_scale);
    if (ls.at_full_scale)
        std::printf("SANITY FAILED: SDL2_mixer output is clipped (%zu samples at full scale)\n", ls.at_full_scale);
    if (corr < 0.99)
        std::printf("SANITY FAILED: the two outputs differ (correlation %.4f)\n", corr);
}

// --- SDL setup ------------------------------------------------------------------------------

std::vector<uint8_t> wav_bytes(const Clip& c)
{
    const auto data = static_cast<uint32_t>(c.samples.size() * 2);
    std::vector<uint8_t> w;
    auto put = [&w](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
    tag("RIFF");
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (int16_t s : c.samples)
        put(static_cast<uint16_t>(s), 2);
    return w;
}

bool open_sdl(const std::vector<Clip>& clips, std::vector<Mix_Chunk*>& chunks)
{
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    // No changes allowed: SDL2_mixer then mixes straight into S16 stereo 48 kHz blocks.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kBlock, nullptr, 0) != 0) {
        std::fprintf(stderr, "Mix_OpenAudioDevice: %s\n", Mix_GetError());
        return false;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    if (freq != static_cast<int>(kRate) || format != AUDIO_S16SYS || channels != 2) {
        std::fprintf(stderr, "SDL2_mixer opened %d Hz, format 0x%x, %d channels\n", freq, format, channels);
        return false;
    }
    if (!g_sdl_mix) {
        std::fprintf(stderr, "SDL2_mixer's callback was not captured: the interposer was not called\n");
        return false;
    }
    std::printf("SDL2_mixer: callback captured, mixing S16 stereo %d Hz into our own blocks\n", freq);
    Mix_AllocateChannels(kVoices);
    for (const Clip& c : clips) {
        const std::vector<uint8_t> w = wav_bytes(c);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(w.data(), static_cast<int>(w.size())), 1);
        if (!chunk) {
            std::fprintf(stderr, "Mix_LoadWAV_RW: %s\n", Mix_GetError());
            return false;
        }
        if (chunk->alen != c.samples.size() * 4) {
            std::fprintf(stderr, "SDL2_mixer converted a clip to %u bytes, expected %zu\n", chunk->alen,
                         c.samples.size() * 4);
            return false;
        }
        chunks.push_back(chunk);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 2.0;
    const auto blocks = static_cast<uint32_t>(std::lround(seconds * kRate / kBlock));

    const std::vector<Clip> clips = make_clips();
    std::vector<Mix_Chunk*> chunks;
    if (!open_sdl(clips, chunks))
        return 1;

    Ours ours(clips);
    Ours ours44(clips, 44100);
    // The app's way at 44.1 kHz: each clip converted once, as the clip library does on decoding.
    std::vector<Clip> clips44(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
        clips44[i].samples = lk::resample(clips[i].samples, 1, static_cast<int>(kRate), 44100);
    Ours ours44app(clips44, 44100, 44100);
    Sdl sdl(chunks);
    uint64_t ours_block = 0, sdl_block = 0, ours44_block = 0, ours44app_block = 0;

    // The first round of each, from the same start, is both the warm-up and the sanity check.
    std::vector<float> ours_out, sdl_out;
    ours_out.reserve(2 * kBlock * blocks);
    sdl_out.reserve(2 * kBlock * blocks);
    run(ours, &ours_block, blocks, nullptr, &ours_out);
    run(sdl, &sdl_block, blocks, nullptr, &sdl_out);
    check(ours_out, sdl_out);
    run(ours, &ours_block, blocks, nullptr, nullptr);
    run(sdl, &sdl_block, blocks, nullptr, nullptr);
    run(ours44, &ours44_block, blocks, nullptr, nullptr);
    run(ours44app, &ours44app_block, blocks, nullptr, nullptr);

    std::vector<double> ours_total, sdl_total, ours_worst, ours_blocks, ours44_total, ours44app_total;
    ours_blocks.reserve(static_cast<size_t>(rounds) * blocks);
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first, so neither always follows the other's cache footprint.
        if (i % 2 == 0) {
            const Round o = run(ours, &ours_block, blocks, &ours_blocks, nullptr);
            const Round s = run(sdl, &sdl_block, blocks, nullptr, nullptr);
            ours_total.push_back(o.total_ns);
            ours_worst.push_back(o.worst_ns);
            sdl_total.push_back(s.total_ns);
        } else {
            const Round s = run(sdl, &sdl_block, blocks, nullptr, nullptr);
            const Round o = run(ours, &ours_block, blocks, &ours_blocks, nullptr);
            ours_total.push_back(o.total_ns);
            ours_worst.push_back(o.worst_ns);
            sdl_total.push_back(s.total_ns);
        }
        ours44_total.push_back(run(ours44, &ours44_block, blocks, nullptr, nullptr).total_ns);
        ours44app_total.push_back(run(ours44app, &ours44app_block, blocks, nullptr, nullptr).total_ns);
    }

    const double voice_frames = static_cast<double>(blocks) * kBlock * kVoices;
    const double ours_vf = median(ours_total) / voice_frames;
    const double sdl_vf = median(sdl_total) / voice_frames;
    const double ratio = ours_vf / sdl_vf;
    std::sort(ours_blocks.begin(), ours_blocks.end());
    const double worst_us = ours_blocks.back() / 1000;
    const double p999_us = ours_blocks[static_cast<size_t>(0.999 * static_cast<double>(ours_blocks.size() - 1))] / 1000;
    const double round_worst_us = median(ours_worst) / 1000;
    const double worst_pct = 100 * worst_us / kBlockPeriodUs;

    std::printf("workload: %d looping voices, %u-frame blocks at %u Hz, %d rounds per mixer of %.2f s of audio, "
                "%d restarts + 1 volume change every %u blocks\n",
                kVoices, kBlock, kRate, rounds, blocks * static_cast<double>(kBlock) / kRate, kRestartsPerEvent,
                kRestartEvery);
    std::printf("ours:       %.3f ns per voice-frame (median round; rounds %.3f..%.3f)\n", ours_vf,
                *std::min_element(ours_total.begin(), ours_total.end()) / voice_frames,
                *std::max_element(ours_total.begin(), ours_total.end()) / voice_frames);
    std::printf("SDL2_mixer: %.3f ns per voice-frame (median round; rounds %.3f..%.3f)\n", sdl_vf,
                *std::min_element(sdl_total.begin(), sdl_total.end()) / voice_frames,
                *std::max_element(sdl_total.begin(), sdl_total.end()) / voice_frames);
    std::printf("ratio ours/SDL2_mixer: %.3f   target <= 0.333: %s\n", ratio, ratio <= 1.0 / 3 ? "MET" : "NOT MET");
    const double ours44app_vf = median(ours44app_total) / voice_frames;
    const double converted = ours44app_vf / ours_vf;
    std::printf("ours at 44.1 kHz, clips converted as they are decoded (the app): %.3f ns per voice-frame, %.2fx "
                "ours at 48 kHz   target <= 2: %s\n",
                ours44app_vf, converted, converted <= 2 ? "MET" : "NOT MET");
    const double ours44_vf = median(ours44_total) / voice_frames;
    std::printf("ours at 44.1 kHz, 48 kHz clips resampled by the mixer: %.3f ns per voice-frame, %.2fx ours at 48 kHz\n",
                ours44_vf, ours44_vf / ours_vf);
    std::printf("ours worst block: %.1f us = %.2f%% of the %.0f us period   target < 5%%: %s\n", worst_us, worst_pct,
                kBlockPeriodUs, worst_pct < 5 ? "MET" : "NOT MET");
    std::printf("ours block times: median of round worsts %.1f us, 99.9th percentile %.1f us, median %.1f us\n",
                round_worst_us, p999_us, median(ours_blocks) / 1000);

    for (Mix_Chunk* c : chunks)
        Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_Quit();
    return 0;
}
