// The device buffer's watch, fed with callback times as a device would give them: steady,
// jittered and slowly drifting devices play on; a late callback, or lateness that adds up,
// is an underrun; three close together step 128 -> 256 -> 512 and no further; scattered
// ones, and the gap of a reopening, do not.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/underrun_watch.h"

namespace lk {
namespace {

constexpr double kRate = 48000;

// A device calling back every `frames`, late or early by the gaps given (in buffers).
struct Device {
    UnderrunWatch& watch;
    uint32_t frames;
    double t = 1.0;
    bool started = false;

    void open(uint32_t f, double after_seconds)
    {
        watch.opened(f, 48000);
        frames = f;
        t += after_seconds;
        started = false;
    }
    void play(const std::vector<double>& gaps)
    {
        if (!started)
            watch.on_callback(t, frames);
        started = true;
        for (double g : gaps) {
            t += g * frames / kRate;
            watch.on_callback(t, frames);
        }
    }
    // Seconds of steady callbacks.
    void steady(double seconds) { play(std::vector<double>(static_cast<size_t>(seconds * kRate / frames), 1.0)); }
};

std::vector<double> repeat(const std::vector<double>& pattern, int times)
{
    std::vector<double> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

TEST(UnderrunWatch, CountsOnlyCallbacksThatFoundTheDeviceEmpty)
{
    struct Case {
        const char* what;
        std::vector<double> gaps;
        uint32_t underruns;
    } cases[] = {
        {"steady", repeat({1.0}, 10000), 0},
        {"jitter that evens out", repeat({1.4, 0.6, 1.45, 0.55}, 2000), 0},
        {"a burst banks one buffer only", {0.0, 0.0, 0.0, 1.6}, 1},
        {"one late callback", {1.0, 1.6, 1.0, 1.0}, 1},
        {"just within the slack", {1.0, 1.49, 1.0}, 0},
        {"lateness that adds up", {1.0, 1.3, 1.3, 1.0}, 1},
        {"a device a little slower than our clock", repeat({1.001}, 20000), 0},
        {"a stall of many buffers counts once", {1.0, 20.0, 1.0}, 1},
    };
    for (const Case& c : cases) {
        UnderrunWatch w;
        Device d{w, 128};
        d.open(128, 0);
        d.play(c.gaps);
        EXPECT_EQ(w.underruns(), c.underruns) << c.what;
        EXPECT_FALSE(w.step_wanted()) << c.what;
    }
}

TEST(UnderrunWatch, ThreeUnderrunsCloseTogetherStepUpToTheLargestAndNoFurther)
{
    UnderrunWatch w;
    Device d{w, 128};
    d.open(128, 0);
    EXPECT_EQ(w.next_size(), 256u);
    // Two late callbacks a second apart: not yet.
    d.play({1.0, 2.0, 1.0});
    d.steady(1.0);
    d.play({2.0});
    EXPECT_EQ(w.underruns(), 2u);
    EXPECT_FALSE(w.step_wanted());
    d.steady(1.0);
    d.play({2.0});
    EXPECT_TRUE(w.step_wanted());

    // Reopened: the half second it took is no underrun, the count goes on.
    d.open(256, 0.5);
    EXPECT_FALSE(w.step_wanted());
    EXPECT_EQ(w.next_size(), 512u);
    d.steady(1.0);
    EXPECT_EQ(w.underruns(), 3u);
    d.play({2.0, 1.0, 2.0, 1.0, 2.0});
    EXPECT_EQ(w.underruns(), 6u);
    EXPECT_TRUE(w.step_wanted());

    d.open(512, 0.5);
    EXPECT_EQ(w.next_size(), 0u);
    d.play(repeat({1.0, 3.0}, 5));
    EXPECT_EQ(w.underruns(), 11u);
    EXPECT_FALSE(w.step_wanted()) << "512 frames is the largest";
}

TEST(UnderrunWatch, UnderrunsSpreadOutDoNotStepUp)
{
    UnderrunWatch w;
    Device d{w, 128};
    d.open(128, 0);
    for (int i = 0; i < 6; ++i) {
        d.steady(3.0);  // one every 3 s: never three within 5 s
        d.play({2.0});
    }
    EXPECT_EQ(w.underruns(), 6u);
    EXPECT_FALSE(w.step_wanted());
}

}  // namespace
}  // namespace lk
