// The mixer: positions reported per command, end and loop rules, click-free restarts and
// stops, and a limiter that keeps many voices from clipping.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/mixer.h"

namespace lk {
namespace {

std::vector<int16_t> sine(double freq, uint32_t frames, double amp = 0.5, int rate = 48000)
{
    std::vector<int16_t> s(frames);
    for (uint32_t i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * freq * i / rate)));
    return s;
}

MixClip view(const std::vector<int16_t>& s) { return {s.data(), static_cast<uint32_t>(s.size()), 1, 48000}; }

MixCommand play(uint16_t voice, uint32_t seq, MixClip clip, double pos = 0, bool loop = false, float volume = 1)
{
    MixCommand c;
    c.type = MixCommand::Type::play;
    c.voice = voice;
    c.seq = seq;
    c.clip = clip;
    c.position = pos;
    c.loop = loop;
    c.volume = volume;
    return c;
}

MixCommand simple(MixCommand::Type t, uint16_t voice, uint32_t seq)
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

float max_step(const std::vector<float>& out, size_t from, size_t to)
{
    float worst = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i)
        worst = std::max(worst, std::fabs(out[2 * i] - out[2 * (i - 1)]));
    return worst;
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

    m.send(simple(MixCommand::Type::stop, 3, 3));
    render(m, 10);
    r = m.report(3);
    EXPECT_EQ(r.seq, 3u);
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.position, 0u);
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

TEST(Mixer, RestartsAndStopsFadeOutInsteadOfClicking)
{
    Mixer m;
    const auto tone = sine(220, 48000, 0.6);
    // The restart lands near a peak of the old sound, where a hard cut would jump most.
    m.send(play(0, 1, view(tone)));
    auto before = render(m, 4800 + 54);
    m.send(play(0, 2, view(tone)));
    auto after = render(m, 2000);
    const float normal = max_step(before, 100, before.size() / 2);
    // Around the restart the old sound fades while the new one rises from its start: the
    // biggest step stays close to the tone's own.
    EXPECT_LT(max_step(after, 0, 400), normal * 1.6f);
    EXPECT_EQ(m.report(0).position, 2000u);

    m.send(simple(MixCommand::Type::stop, 0, 3));
    auto stopped = render(m, 1000);
    EXPECT_LT(max_step(stopped, 0, 1000), normal * 1.6f);
    // Silent once the fade has run.
    for (size_t i = m.fade_frames() + 1; i < 1000; ++i)
        ASSERT_EQ(stopped[2 * i], 0.0f) << i;
}

TEST(Mixer, ManyLoudVoicesAreLimitedNotClipped)
{
    Mixer m;
    const auto tone = sine(262, 48000, 0.9);
    for (uint16_t v = 0; v < 40; ++v)
        m.send(play(v, 1, view(tone), v * 7.0));
    const auto out = render(m, 9600);
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 0.891f);
    EXPECT_GT(peak, 0.5f);
}

TEST(Mixer, VolumeChangesRampWithinABlock)
{
    Mixer m;
    std::vector<int16_t> dc(48000, 16384);
    m.send(play(0, 1, view(dc), 0, true, 1.0f));
    render(m, 256);
    MixCommand vol = simple(MixCommand::Type::volume, 0, 2);
    vol.volume = 0.0f;
    m.send(vol);
    const auto out = render(m, 256);
    EXPECT_LT(max_step(out, 0, 256), 0.01f);
    EXPECT_NEAR(out[2 * 255], 0.0f, 0.01f);
}

}  // namespace
}  // namespace lk
