// The mixer: positions reported per command, end and loop rules, resampled and stereo clips,
// click-free starts, restarts and stops, fades and ramps of a fixed length, joining a playing
// voice in phase, a limiter that keeps loud mixes under its ceiling without flattening
// them or touching quiet ones, and players that stay true to the mixer when its queue is full.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/mixer.h"
#include "support/fixture.h"

namespace lk {
namespace {

using Type = MixCommand::Type;
constexpr float kScale = 1.0f / 32768.0f;
constexpr float kCeiling = 0.89f;  // the limiter's, about -1 dBFS

int16_t pcm(double x) { return static_cast<int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767)); }

// Samples `f(t)` at `rate` for `frames` frames.
std::vector<int16_t> wave(const std::function<double(double)>& f, uint32_t frames, double rate = 48000)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = pcm(f(i / rate));
    return s;
}

std::vector<int16_t> sine(double freq, uint32_t frames, double amp = 0.5, double rate = 48000)
{
    return wave([=](double t) { return amp * std::sin(2 * std::numbers::pi * freq * t); }, frames, rate);
}

// Interleaves two channels into one stereo clip.
std::vector<int16_t> stereo(const std::vector<int16_t>& l, const std::vector<int16_t>& r)
{
    std::vector<int16_t> s(2 * l.size());
    for (size_t i = 0; i < l.size(); ++i) {
        s[2 * i] = l[i];
        s[2 * i + 1] = r[i];
    }
    return s;
}

MixClip view(const std::vector<int16_t>& s, uint32_t rate = 48000, uint16_t channels = 1)
{
    return {s.data(), static_cast<uint32_t>(s.size() / channels), channels, rate};
}

MixCommand play(uint16_t voice, uint32_t seq, MixClip clip, double pos = 0, bool loop = false, float volume = 1)
{
    MixCommand c;
    c.type = Type::play;
    c.voice = voice;
    c.seq = seq;
    c.clip = clip;
    c.position = pos;
    c.loop = loop;
    c.volume = volume;
    return c;
}

MixCommand simple(Type t, uint16_t voice, uint32_t seq)
{
    MixCommand c;
    c.type = t;
    c.voice = voice;
    c.seq = seq;
    return c;
}

std::vector<float> render(Mixer& m, uint32_t frames, uint32_t block = 256)
{
    std::vector<float> out(2 * frames);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(block, frames - done);
        m.mix(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

float left(const std::vector<float>& out, size_t frame) { return out[2 * frame]; }
float right(const std::vector<float>& out, size_t frame) { return out[2 * frame + 1]; }

// The biggest change from one frame to the next on the left channel.
float max_step(const std::vector<float>& out, size_t from, size_t to)
{
    float worst = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        worst = std::max(worst, std::fabs(left(out, i) - left(out, i - 1)));
    return worst;
}

float peak(const std::vector<float>& out)
{
    float p = 0;
    for (float s : out)
        p = std::max(p, std::fabs(s));
    return p;
}

TEST(Mixer, ReportsPositionsEndsLoopsAndStopsPerCommand)
{
    Mixer m;
    const auto clip = sine(440, 1000);
    ASSERT_TRUE(m.send(play(3, 1, view(clip), 100)));
    render(m, 300);
    VoiceReport r = m.report(3);
    EXPECT_EQ(r.seq, 1u);
    EXPECT_TRUE(r.playing);
    EXPECT_EQ(r.position, 400u);

    render(m, 700);  // runs past the end
    r = m.report(3);
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.position, 1000u);

    m.send(play(3, 2, view(clip), 0, true));
    render(m, 2500);
    r = m.report(3);
    EXPECT_TRUE(r.playing);
    EXPECT_EQ(r.position, 500u);

    m.send(simple(Type::stop, 3, 3));
    render(m, 10);
    r = m.report(3);
    EXPECT_EQ(r.seq, 3u);
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.position, 0u);
}

// The end is reported with the block that played the last frame, not one block later, on the
// copy path and on the interpolating one.
TEST(Mixer, AClipEndIsReportedWithTheBlockThatPlayedItsLastFrame)
{
    struct Case {
        uint32_t frames, rate;
        uint16_t channels;
        uint32_t block;
        int blocks;  // until the end: ceil(frames * 48000 / rate) output frames
    };
    const Case cases[] = {
        {256, 48000, 1, 256, 1},
        {256, 48000, 2, 128, 2},
        {512, 44100, 1, 279, 2},  // 557.3 output frames
        {256, 22050, 2, 279, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate << ", " << c.channels << " ch");
        Mixer m;
        const std::vector<int16_t> clip(static_cast<size_t>(c.frames) * c.channels, 8000);
        m.send(play(0, 1, view(clip, c.rate, c.channels)));
        std::vector<float> out;
        for (int b = 1; b <= c.blocks; ++b) {
            out = render(m, c.block, c.block);
            EXPECT_EQ(m.report(0).playing, b < c.blocks) << "block " << b;
        }
        EXPECT_EQ(m.report(0).position, c.frames);
        EXPECT_GT(left(out, c.block - 1), 0.2f);  // the last frame is in the last block
        EXPECT_EQ(peak(render(m, c.block, c.block)), 0.0f);
    }

    // A loop whose end falls on a block boundary reports its start, never its length.
    Mixer m;
    const std::vector<int16_t> clip(256, 8000);
    m.send(play(0, 1, view(clip), 0, true));
    for (int b = 0; b < 3; ++b) {
        render(m, 256);
        EXPECT_TRUE(m.report(0).playing);
        EXPECT_EQ(m.report(0).position, 0u);
    }
}

// Clips at other rates are resampled to the output rate: same pitch, same duration, positions
// in the clip's own frames; stereo clips keep their channels apart on both paths.
TEST(Mixer, ResampledAndStereoClipsKeepPitchLengthAndChannels)
{
    struct Case {
        uint32_t rate;
        uint16_t channels;
        float tolerance;  // linear interpolation of these tones stays well inside it
    };
    const Case cases[] = {
        {48000, 2, 1e-4f}, {44100, 1, 2e-3f}, {44100, 2, 2e-3f},
        {22050, 1, 2e-3f}, {22050, 2, 2e-3f}, {96000, 2, 2e-3f},
    };
    const auto l = [](double t) { return 0.25 + 0.2 * std::sin(2 * std::numbers::pi * 441 * t); };
    const auto r = [](double t) { return -0.25 + 0.1 * std::sin(2 * std::numbers::pi * 882 * t); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
        const uint32_t frames = c.rate / 10;  // 0.1 s: 4800 output frames
        const auto ls = wave(l, frames, c.rate);
        const auto clip = c.channels == 1 ? ls : stereo(ls, wave(r, frames, c.rate));
        Mixer m;
        m.send(play(0, 1, view(clip, c.rate, c.channels)));
        auto out = render(m, 1000);
        EXPECT_TRUE(m.report(0).playing);
        EXPECT_EQ(m.report(0).position, 1000ull * c.rate / 48000);
        const auto rest = render(m, 5000);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_FALSE(m.report(0).playing);
        EXPECT_EQ(m.report(0).position, frames);
        // Past the clip's last sample (the final output frame or so) it holds that sample.
        const double last = (frames - 1.0) / c.rate;
        for (size_t k = 0; k < 4800; ++k) {
            const double t = std::min(k / 48000.0, last);
            ASSERT_NEAR(left(out, k), l(t), c.tolerance) << "frame " << k;
            ASSERT_NEAR(right(out, k), c.channels == 1 ? l(t) : r(t), c.tolerance) << "frame " << k;
        }
        for (size_t k = 4800; k < 6000; ++k)
            ASSERT_EQ(left(out, k), 0.0f) << "frame " << k;
    }
}

TEST(Mixer, ANewSoundStartsAtTheFirstSampleOfTheBlockAfterItsCommand)
{
    Mixer m;
    std::vector<int16_t> click(100, 16000);
    render(m, 512);
    m.send(play(0, 1, view(click)));
    const auto out = render(m, 256);
    EXPECT_GT(out[0], 0.3f);
    EXPECT_GT(out[1], 0.3f);
}

// The ways the main thread restarts a sounding key, all carried out in one drain.
const std::vector<std::vector<Type>> kRestarts = {
    {Type::play},
    {Type::seek, Type::play},
    {Type::play, Type::play},  // two touches in one frame
    {Type::seek, Type::play, Type::play},
};

std::string named(const std::vector<Type>& how)
{
    std::string s;
    for (Type t : how)
        s += t == Type::play ? "play " : "seek ";
    return s;
}

void restart(Mixer& m, MixClip clip, const std::vector<Type>& how, uint32_t& seq)
{
    for (Type t : how)
        m.send(t == Type::play ? play(0, ++seq, clip) : simple(t, 0, ++seq));
}

TEST(Mixer, RestartsAndStopsFadeOutInsteadOfClicking)
{
    const auto tone = sine(220, 48000, 0.6);
    for (const auto& how : kRestarts) {
        SCOPED_TRACE(named(how));
        Mixer m;
        uint32_t seq = 0;
        // The restart lands near a peak of the old sound, where a hard cut would jump most.
        m.send(play(0, ++seq, view(tone)));
        auto out = render(m, 4854);
        const float normal = max_step(out, 100, 4854);
        restart(m, view(tone), how, seq);
        const auto after = render(m, 2000);
        out.insert(out.end(), after.begin(), after.end());
        // Around the restart the old sound fades while the new one rises from its start: the
        // biggest step, also the one from the last frame before, stays close to the tone's own.
        EXPECT_LT(max_step(out, 4854 - 100, 4854 + 400), normal * 1.6f);
        EXPECT_EQ(m.report(0).position, 2000u);

        m.send(simple(Type::stop, 0, ++seq));
        const auto stopped = render(m, 1000);
        out.insert(out.end(), stopped.begin(), stopped.end());
        EXPECT_LT(max_step(out, 6854 - 100, 7854), normal * 1.6f);
        EXPECT_EQ(peak(std::vector<float>(stopped.begin() + 2 * m.fade_frames(), stopped.end())), 0.0f);
    }
}

// However the restart arrives, it is one new attack: the old sound fades once and the new
// one is not also copied into a fading tail on top of itself.
TEST(Mixer, ARestartIsOneAttackNeverLouderThanAFreshOneHoweverItsCommandsArrive)
{
    // Loud at its very first sample, as a marimba is, and decaying: restarted while still
    // loud and in phase with its new start (25 ms in, eleven cycles) and nearly gone (200 ms in).
    const auto note = wave([](double t) { return 0.25 * std::cos(2 * std::numbers::pi * 440 * t) * std::exp(-t / 0.05); }, 24000);
    Mixer fresh;
    fresh.send(play(0, 1, view(note)));
    const float first = peak(render(fresh, 2400));
    ASSERT_GT(first, 0.24f);
    for (uint32_t after : {1200u, 9600u}) {
        for (const auto& how : kRestarts) {
            SCOPED_TRACE(testing::Message() << named(how) << ", " << after << " frames in");
            Mixer m;
            uint32_t seq = 0;
            m.send(play(0, ++seq, view(note)));
            render(m, after);
            restart(m, view(note), how, seq);
            const auto out = render(m, 2400);
            EXPECT_LE(peak(out), 1.02f * first) << "the old sound fades as the new one rises";
            const uint32_t fade = m.fade_frames();
            EXPECT_FLOAT_EQ(left(out, fade + 10), note[fade + 10] * kScale) << "the new attack whole once the old is gone";
        }
    }
    // A key struck when it is silent keeps its attack at full level at once.
    Mixer m;
    m.send(play(0, 1, view(note)));
    EXPECT_GT(left(render(m, 16), 0), 0.9f * first);
}

// A loop, or a start inside a clip, would jump in mid-waveform: it fades in. A key played
// from its start keeps its instant attack.
TEST(Mixer, LoopsAndMidClipStartsFadeInAKeyFromItsStartDoesNot)
{
    struct Case {
        double pos;
        bool loop;
        bool fades;
    };
    const Case cases[] = {{2400, true, true}, {0, true, true}, {2400, false, true}, {0, false, false}};
    // Loud at 0 and at 2400, where a hard start would jump the most.
    const auto tone = wave([](double t) { return 0.6 * std::cos(2 * std::numbers::pi * 240 * t); }, 48000);
    const float own_step = 0.6f * 2 * static_cast<float>(std::numbers::pi) * 240 / 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.pos << (c.loop ? ", looping" : ""));
        Mixer m;
        render(m, 512);
        m.send(play(0, 1, view(tone), c.pos, c.loop));
        const auto out = render(m, 512);
        const uint32_t fade = m.fade_frames();
        const auto at = [&](size_t k) { return tone[static_cast<size_t>(c.pos) + k] * kScale; };
        if (c.fades) {
            EXPECT_LE(std::fabs(left(out, 0)), own_step);
            EXPECT_LE(max_step(out, 0, 512), 1.25f * own_step);
            EXPECT_LT(std::fabs(left(out, fade / 2)), 0.75f * std::fabs(at(fade / 2)));
        } else {
            EXPECT_EQ(left(out, 0), at(0));
        }
        EXPECT_FLOAT_EQ(left(out, fade), at(fade));
    }

    // A seek inside a sounding clip likewise: the old place fades out, the new one fades in.
    Mixer m;
    m.send(play(0, 1, view(tone)));
    auto out = render(m, 540);
    MixCommand seek = simple(Type::seek, 0, 2);
    seek.position = 2400;
    m.send(seek);
    const auto after = render(m, 512);
    out.insert(out.end(), after.begin(), after.end());
    EXPECT_LT(max_step(out, 500, 540 + 512), 1.6f * own_step);
    EXPECT_EQ(m.report(0).position, 2400u + 512);
}

// Fade-in, volume ramp and stop each take exactly fade_frames(), linearly, whether the device
// asks for one frame at a time, odd blocks or long ones.
TEST(Mixer, FadesAndRampsTakeFadeFramesWhateverTheBlockSize)
{
    const std::vector<int16_t> dc(4800, 16384);  // 0.5
    for (uint32_t block : {1u, 7u, 128u, 256u, 512u}) {
        SCOPED_TRACE(testing::Message() << block << "-frame blocks");
        Mixer m;
        const uint32_t f = m.fade_frames();
        ASSERT_EQ(f, 192u);  // 4 ms at 48 kHz
        const auto expect_ramp = [&](const std::vector<float>& out, float from, float to) {
            for (uint32_t k = 0; k < f; ++k)
                ASSERT_NEAR(left(out, k), from + (to - from) * static_cast<float>(k) / f, 1e-5f) << "frame " << k;
            for (uint32_t k = f; k < f + 100; ++k)
                ASSERT_EQ(left(out, k), to) << "frame " << k;
        };

        m.send(play(0, 1, view(dc), 0, true));
        auto out = render(m, f + 100, block);
        expect_ramp(out, 0.0f, 0.5f);
        EXPECT_LT(left(out, f - 1), 0.5f);

        MixCommand vol = simple(Type::volume, 0, 2);
        vol.volume = 0.5f;
        m.send(vol);
        expect_ramp(render(m, f + 100, block), 0.5f, 0.25f);

        m.send(simple(Type::stop, 0, 3));
        out = render(m, f + 100, block);
        expect_ramp(out, 0.25f, 0.0f);
        EXPECT_GT(left(out, f - 1), 0.0f);  // sounding up to its last frame
    }
}

// A loop pad joining a playing backing track starts where the track is as the mixer carries
// out the command, however stale the position the main thread sent.
TEST(Mixer, ASyncedPlayJoinsItsLeaderInPhase)
{
    // The same noise in the leader's left channel and the follower's right: once the
    // follower has faded in, the two output channels must match sample for sample.
    std::vector<int16_t> noise(1000), silent(1000, 0);
    uint32_t x = 12345;
    for (auto& s : noise) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int32_t>(x >> 16) / 4 - 8192);
    }
    const auto lead = stereo(noise, silent), follow = stereo(silent, noise);
    Mixer m;
    m.send(play(0, 1, view(lead, 48000, 2), 0, true));
    render(m, 2000, 200);
    const double stale = m.report(0).position;
    render(m, 777, 111);  // the device keeps mixing while the touch arrives

    MixCommand c = play(1, 1, view(follow, 48000, 2), stale, true);
    c.sync_voice = 0;
    m.send(c);
    const auto out = render(m, 1500, 100);
    const uint32_t f = m.fade_frames();
    for (size_t k = f; k < 1500; ++k)
        ASSERT_EQ(right(out, k), left(out, k)) << "frame " << k;
    EXPECT_GT(peak(std::vector<float>(out.begin() + 2 * f, out.end())), 0.2f);
    EXPECT_EQ(m.report(1).position, m.report(0).position);
}

// Where a synced play starts: the leader's position, by time, wrapped into a looping clip or
// clamped to a one-shot one; the command's own when the leader is not playing.
TEST(Mixer, ASyncedPlayStartsAtItsLeadersPositionOrElseItsOwn)
{
    struct Case {
        const char* what;
        bool lead_playing;
        int32_t sync;
        uint32_t frames;
        bool loop;
        uint32_t position;  // after one 256-frame block
        bool playing;
    };
    // The leader, a 1000-frame loop, is at 560 when the command is carried out.
    const Case cases[] = {
        {"same length", true, 0, 1000, true, 816, true},
        {"shorter loop: wrapped", true, 0, 300, true, 216, true},
        {"one-shot", true, 0, 2000, false, 816, true},
        {"one-shot shorter than the lead: clamped", true, 0, 400, false, 400, false},
        {"leader stopped", false, 0, 1000, true, 306, true},
        {"no such voice", true, Mixer::kVoices, 1000, true, 306, true},
    };
    const std::vector<int16_t> lead(1000, 1000), clip(2000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m;
        m.send(play(0, 1, view(lead), 0, true));
        render(m, 2560);
        if (!c.lead_playing)
            m.send(simple(Type::stop, 0, 2));
        MixCommand p = play(1, 1, {clip.data(), c.frames, 1, 48000}, 50, c.loop);
        p.sync_voice = c.sync;
        m.send(p);
        render(m, 256);
        EXPECT_EQ(m.report(1).position, c.position);
        EXPECT_EQ(m.report(1).playing, c.playing);
    }
}

// Positions map by time between clip rates: a 44.1 kHz pad joins a 48 kHz track in phase.
TEST(Mixer, ASyncedPlayMapsPositionsByTimeBetweenRates)
{
    // Both loops last 0.1 s and hold the same tones.
    const auto tones = [](double t) { return 0.3 * std::sin(2 * std::numbers::pi * 250 * t) + 0.2 * std::sin(2 * std::numbers::pi * 370 * t); };
    const auto zero = [](double) { return 0.0; };
    const auto lead = stereo(wave(tones, 4800), wave(zero, 4800));
    const auto follow = stereo(wave(zero, 4410, 44100), wave(tones, 4410, 44100));
    Mixer m;
    m.send(play(0, 1, view(lead, 48000, 2), 0, true));
    render(m, 12345);
    MixCommand c = play(1, 1, view(follow, 44100, 2), 0, true);
    c.sync_voice = 0;
    m.send(c);
    const auto out = render(m, 6000);
    for (size_t k = m.fade_frames(); k < 6000; ++k)
        ASSERT_NEAR(right(out, k), left(out, k), 1e-3f) << "frame " << k;
    const double expected = m.report(0).position * 44100.0 / 48000.0;
    EXPECT_NEAR(m.report(1).position, expected, 1.0);
}

// Loud mixes: a chord of many voices, a slide across 17 keys with sharp attacks, one
// full-scale tone. None goes past the ceiling, each gets close to it, and no peak is
// flattened into a run of equal samples (a hard clip).
TEST(Mixer, LoudMixesStayUnderTheCeilingWithoutFlatRuns)
{
    struct Case {
        const char* what;
        int voices;
        uint32_t apart;  // frames between starts
        double amp;
        bool sharp;  // starts at its peak and decays, like a struck note
    };
    const Case cases[] = {
        {"40 voices at once", 40, 0, 0.9, false},
        {"slide across 17 keys", 17, 960, 0.9, true},
        {"one full-scale tone", 1, 0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<int16_t>> clips;
        for (int v = 0; v < c.voices; ++v) {
            const double freq = c.sharp ? 262 * std::pow(2.0, v / 12.0) : 262;
            const double phase = c.sharp ? 0 : v * 7 * 2 * std::numbers::pi * 262 / 48000;
            clips.push_back(wave(
                [&](double t) {
                    const double env = c.sharp ? std::exp(-t / 0.3) : 1;
                    return c.amp * env * (c.sharp ? std::cos(2 * std::numbers::pi * freq * t) : std::sin(2 * std::numbers::pi * freq * t + phase));
                },
                48000));
        }
        Mixer m;
        std::vector<float> out;
        for (int v = 0; v < c.voices; ++v) {
            m.send(play(static_cast<uint16_t>(v), 1, view(clips[static_cast<size_t>(v)])));
            const auto part = render(m, std::max<uint32_t>(c.apart, 1));
            out.insert(out.end(), part.begin(), part.end());
        }
        const auto rest = render(m, 9600);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_LE(peak(out), kCeiling);
        EXPECT_GT(peak(out), 0.8f);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 2 + ch; i < out.size() / 2; ++i) {
                const float a = out[2 * i + ch - 4], b = out[2 * i + ch - 2], s = out[2 * i + ch];
                ASSERT_FALSE(std::fabs(s) > 0.8f && a == b && b == s) << "frame " << i << " channel " << ch;
            }
    }
}

// A few notes well under the limit pass bit for bit as their plain sum, also after the
// limiter has worked on a loud passage: no pumping on a quiet note.
TEST(Mixer, QuietMixesPassTheLimiterUntouched)
{
    const std::vector<double> freqs = {262, 330, 392};
    std::vector<std::vector<int16_t>> notes;
    for (double f : freqs)
        notes.push_back(wave([f](double t) { return 0.2 * std::sin(2 * std::numbers::pi * f * t) * std::exp(-t / 0.5); }, 24000));
    const auto loud = sine(262, 24000, 0.9);
    Mixer m;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "fresh" : "after a loud passage");
        for (uint16_t v = 0; v < notes.size(); ++v)
            m.send(play(v, 1, view(notes[v])));
        const auto out = render(m, 24000);
        float sum_peak = 0;
        for (size_t k = 0; k < 24000; ++k) {
            float sum = 0;
            for (const auto& n : notes)
                sum += n[k] * kScale;
            sum_peak = std::max(sum_peak, std::fabs(sum));
            ASSERT_EQ(left(out, k), sum) << "frame " << k;
            ASSERT_EQ(right(out, k), sum) << "frame " << k;
        }
        ASSERT_GT(sum_peak, 0.5f);

        for (uint16_t v = 0; v < 8; ++v)
            m.send(play(v, 2, view(loud), v * 5.0));
        render(m, 24000);
        render(m, 72000);  // 1.5 s for the limiter to let go
    }
}

// Commands held while the queue is full leave each voice as the same commands sent one by one
// would: its report and its sound from the block after they arrive are the same.
TEST(AudioEngine, HeldCommandsLeaveAVoiceAsTheWholeSequenceWould)
{
    // `lead`: another voice, playing the same clip silently from 6000 frames in.
    using Cmd = std::function<void(AudioEngine&, int voice, int lead, MixClip clip)>;
    auto play_at = [](double pos, bool loop = false, float volume = 1) -> Cmd {
        return [=](AudioEngine& e, int v, int, MixClip clip) {
            MixCommand c = play(0, 0, clip, pos, loop, volume);
            e.send(v, c);
        };
    };
    auto play_in_step = [](double pos) -> Cmd {
        return [=](AudioEngine& e, int v, int lead, MixClip clip) {
            MixCommand c = play(0, 0, clip, pos, true);
            c.sync_voice = lead;
            e.send(v, c);
        };
    };
    auto change = [](Type t, double pos = 0, float volume = 1, bool loop = false) -> Cmd {
        return [=](AudioEngine& e, int v, int, MixClip) {
            MixCommand c = simple(t, 0, 0);
            c.position = pos;
            c.volume = volume;
            c.loop = loop;
            e.send(v, c);
        };
    };
    struct Case {
        const char* name;
        std::vector<Cmd> before;  // carried out before the queue fills
        std::vector<Cmd> held;
    };
    const Case cases[] = {
        {"a play", {}, {play_at(0)}},
        {"a play from inside", {}, {play_at(3000)}},
        {"a stop", {play_at(0)}, {change(Type::stop)}},
        {"a stop then a play", {play_at(0)}, {change(Type::stop), play_at(2000, true, 0.5f)}},
        {"a play then a stop", {}, {play_at(0), change(Type::stop)}},
        {"restarts", {play_at(0)}, {play_at(100), play_at(200), play_at(300)}},
        {"a play then changes", {}, {play_at(100), change(Type::seek, 5000), change(Type::volume, 0, 0.3f),
                                     change(Type::loop, 0, 1, true)}},
        {"changes of a playing voice", {play_at(0, true)},
         {change(Type::volume, 0, 0.2f), change(Type::seek, 7000), change(Type::volume, 0, 0.6f),
          change(Type::loop, 0, 1, false)}},
        {"a seek to the end of a loop turned off", {play_at(0, true)},
         {change(Type::loop, 0, 1, false), change(Type::seek, 11900)}},
        {"a volume after a stop", {play_at(0)}, {change(Type::stop), change(Type::volume, 0, 0.1f)}},
        {"a play in step with another voice", {}, {play_in_step(0)}},
        // The seek names the place: the voice it was to keep in step with no longer counts.
        {"a play in step, then a seek", {}, {play_in_step(0), change(Type::seek, 2000)}},
    };
    // A sawtooth, so that where a voice reads shows in what it sounds.
    std::vector<int16_t> saw(12000);
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = static_cast<int16_t>(static_cast<int>(i % 1000) * 20 - 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Run {
            AudioEngine engine;
            int filler = engine.acquire_voice();
            int voice = engine.acquire_voice();
            std::vector<float> out;
        };
        Run direct, held;
        for (Run* r : {&direct, &held}) {
            MixCommand lead = play(0, 0, view(saw), 6000, true, 0);
            r->engine.send(r->filler, lead);
            for (const Cmd& cmd : c.before)
                cmd(r->engine, r->voice, r->filler, view(saw));
            render(r->engine.mixer(), 256);
        }
        // Both take the commands with their third block: the direct run one block later, the
        // held one after the block that empties the queue.
        render(direct.engine.mixer(), 256);
        for (const Cmd& cmd : c.held)
            cmd(direct.engine, direct.voice, direct.filler, view(saw));
        for (size_t i = 0; i < Mixer::kQueue; ++i) {
            MixCommand filler = simple(Type::volume, 0, 0);
            filler.volume = 0;  // the lead stays silent
            held.engine.send(held.filler, filler);
        }
        for (const Cmd& cmd : c.held)
            cmd(held.engine, held.voice, held.filler, view(saw));
        EXPECT_EQ(held.engine.held_voices(), 1u);
        render(held.engine.mixer(), 256);
        EXPECT_TRUE(held.engine.flush());
        for (Run* r : {&direct, &held}) {
            render(r->engine.mixer(), 256);  // takes them; fades may differ in this block
            r->out = render(r->engine.mixer(), 24000);
        }
        const VoiceReport a = direct.engine.mixer().report(direct.voice);
        const VoiceReport b = held.engine.mixer().report(held.voice);
        EXPECT_EQ(a.playing, b.playing);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(b.seq, static_cast<uint32_t>(c.before.size() + c.held.size()));
        float worst = 0;
        for (size_t k = 0; k < direct.out.size(); ++k)
            worst = std::max(worst, std::fabs(direct.out[k] - held.out[k]));
        EXPECT_LT(worst, 1e-5f);
    }
}

// A clip of one level throughout, so what is heard tells which command the mixer carried out.
ClipPtr level_clip(double seconds, int16_t level)
{
    auto c = std::make_shared<Clip>();
    c->name = "level";
    c->samples.assign(static_cast<size_t>(seconds * 48000), level);
    return c;
}

// More commands in one frame than the queue holds (a script calling in a loop, a storm of
// touches): the players whose commands came last must still get what they asked for.
class FullQueue : public test::AppFixture {
protected:
    FullQueue()
    {
        use_mixer();
        scene(R"({"scene": "A", "objects": [{"name": "Busy", "components": [{"kind": "AudioPlayer"}]},
                                           {"name": "Key", "components": [{"kind": "AudioPlayer"}]}]})");
        start();
        busy().set_clip(level_clip(10, 0));  // silent: only its commands count
        busy().play();
        key().set_clip(level_clip(0.5, 8192));
    }
    AudioPlayer& busy() { return get<AudioPlayer>("Busy"); }
    AudioPlayer& key() { return get<AudioPlayer>("Key"); }
    void fill_queue()
    {
        for (size_t i = 0; i < Mixer::kQueue; ++i)
            busy().set_volume(i % 2 ? 0.5f : 1.0f);
    }
    // As frames(n); returns the loudest sample of the last frame's sound.
    float run(int n)
    {
        float loudest = 0;
        std::vector<float> block(2 * 256);
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(++frame_count) / 60.0;
            const auto target = static_cast<uint64_t>(std::llround(t * 48000));
            loudest = 0;
            while (mixed < target) {
                const auto m = static_cast<uint32_t>(std::min<uint64_t>(256, target - mixed));
                mixer->mixer().mix(block.data(), m);
                for (uint32_t k = 0; k < 2 * m; ++k)
                    loudest = std::max(loudest, std::fabs(block[k]));
                mixed += m;
            }
            app->frame(t);
        }
        return loudest;
    }
};

TEST_F(FullQueue, APlayThatFindsTheQueueFullStillSoundsAndEnds)
{
    run(1);
    fill_queue();
    key().play();
    const float heard = run(15);
    EXPECT_TRUE(key().playing());
    EXPECT_NEAR(heard, 0.25f, 1e-4);
    // At most a frame late: the mixer took it with the frame after.
    EXPECT_GE(key().position(), 0.25f - 1.0f / 60 - 1e-4f);
    EXPECT_LE(key().position(), 0.25f + 1e-4f);
    run(30);
    EXPECT_FALSE(key().playing());
    EXPECT_FLOAT_EQ(key().position(), key().clip()->length());
    EXPECT_EQ(run(1), 0.0f);
}

TEST_F(FullQueue, AStopThatFindsTheQueueFullStillSilencesTheVoice)
{
    key().set_loop(true);
    key().play();
    EXPECT_NEAR(run(5), 0.25f, 1e-4);
    fill_queue();
    key().stop();
    run(2);  // one frame late at most, then the 4 ms fade
    EXPECT_EQ(run(1), 0.0f);
    EXPECT_FALSE(key().playing());
    EXPECT_EQ(key().position(), 0.0f);
    key().play();  // and the voice answers again
    EXPECT_NEAR(run(2), 0.25f, 1e-4);
    EXPECT_TRUE(key().playing());
}

// The browser's way: the main thread's mixer only queues. Its commands are taken, in order,
// and carried out by another mixer with its own copy of the clip, whose reports are stored
// back, so the players' mixer says what the other one did.
TEST(Mixer, AStandInReportsWhatTheMixerItFeedsDid)
{
    Mixer main, remote;
    const auto clip = sine(440, 1000);
    const auto copy = clip;
    size_t relayed = 0;
    auto relay = [&] {
        MixCommand c;
        while (main.take(c)) {
            if (c.type == Type::play && c.clip.samples == clip.data())
                c.clip.samples = copy.data();
            ASSERT_TRUE(remote.send(c));
            ++relayed;
        }
    };
    auto store_back = [&] {
        for (int v = 0; v < Mixer::kVoices; ++v)
            main.store_report(v, remote.packed_report(v));
    };
    auto expect = [&](int voice, uint32_t seq, bool playing, uint32_t position) {
        SCOPED_TRACE(voice);
        const VoiceReport a = main.report(voice), b = remote.report(voice);
        EXPECT_EQ(a.seq, seq);
        EXPECT_EQ(a.playing, playing);
        EXPECT_EQ(a.position, position);
        EXPECT_EQ(b.seq, a.seq);
        EXPECT_EQ(b.playing, a.playing);
        EXPECT_EQ(b.position, a.position);
    };

    ASSERT_TRUE(main.send(play(3, 1, view(clip), 100)));
    ASSERT_TRUE(main.send(simple(Type::volume, 3, 2)));
    ASSERT_TRUE(main.send(play(7, 0x7fffffff, view(clip), 0, true)));  // the highest number
    ASSERT_TRUE(main.send(play(9, 5, view(clip))));
    ASSERT_TRUE(main.send(simple(Type::stop, 9, 6)));  // after its play, not before
    relay();
    EXPECT_EQ(relayed, 5u);
    EXPECT_EQ(main.room(), Mixer::kQueue);
    MixCommand none;
    EXPECT_FALSE(main.take(none));
    expect(3, 0, false, 0);  // nothing stored yet: the main mixer never mixes

    const auto heard = render(remote, 300);
    EXPECT_GT(peak(heard), 0.4f);
    store_back();
    expect(3, 2, true, 400);
    expect(7, 0x7fffffff, true, 300);
    expect(9, 6, false, 0);

    render(remote, 700);
    ASSERT_TRUE(main.send(simple(Type::stop, 7, 1)));
    relay();
    render(remote, 1);
    store_back();
    expect(3, 2, false, 1000);  // ran to its end
    expect(7, 1, false, 0);
}

}  // namespace
}  // namespace lk
