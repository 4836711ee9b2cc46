// The shipped keyboard through the headless app with its mixer: what a child hears and sees.
#include <cmath>
#include <sstream>

#include "app/playing/pad.h"
#include "platform/audio/audio_player.h"
#include "platform/ui/widgets.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// The strongest period of a mono signal between 60 and 500 Hz, by normalised
// autocorrelation; the shortest lag close to the best avoids octave errors.
double fundamental(const std::vector<float>& x, int rate)
{
    const int lo = rate / 500, hi = rate / 60;
    const size_t n = x.size() - static_cast<size_t>(hi);
    std::vector<double> r(static_cast<size_t>(hi) + 2, 0.0);
    double best = 0;
    for (int lag = lo; lag <= hi + 1; ++lag) {
        double num = 0, e0 = 0, e1 = 0;
        for (size_t i = 0; i < n; ++i) {
            num += x[i] * x[i + lag];
            e0 += x[i] * x[i];
            e1 += x[i + lag] * x[i + lag];
        }
        r[static_cast<size_t>(lag)] = num / std::sqrt(e0 * e1 + 1e-12);
        best = std::max(best, r[static_cast<size_t>(lag)]);
    }
    for (int lag = lo + 1; lag <= hi; ++lag) {
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        if (b >= 0.9 * best && b >= a && b >= c) {
            const double shift = 0.5 * (a - c) / (a - 2 * b + c);  // parabolic peak
            return rate / (lag + shift);
        }
    }
    return 0;
}

TEST(KeyboardSound, TappingC3SoundsItsPitchWithinOneBlockAndShowsItsProgress)
{
    const std::string wav = ::testing::TempDir() + "/lk_c3_" + std::to_string(::getpid()) + ".wav";
    std::vector<float> fills;
    bool down_while_sounding = true, idle_after_end = false;
    {
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60, wav);
        happ.start("Record_Mode");
        happ.runner().run_frames(30);  // the tap comes at 0.5 s
        SceneObject& c3 = *happ.app().scene()->find("C3");
        auto& image = c3.require<Image>();
        auto& player = c3.require<AudioPlayer>();
        const Pad* pad = c3.get<Pad>();
        ASSERT_NE(pad, nullptr);
        std::istringstream tap("tap #C3\n");
        happ.run_script(tap);
        for (int f = 0; f < 60 * 4 && !idle_after_end; ++f) {
            happ.runner().run_frames(1);
            if (player.playing()) {
                fills.push_back(image.fill);
                down_while_sounding = down_while_sounding && image.color == pad->DownColor;
            } else {
                idle_after_end = image.color == pad->UpColor && image.fill == 1.0f;
            }
        }
        happ.runner().finish();
    }
    EXPECT_TRUE(down_while_sounding);
    EXPECT_TRUE(idle_after_end) << "the first frame after the end shows the idle look";
    ASSERT_GT(fills.size(), 30u);
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_LT(fills.front(), 0.05f);

    const Clip audio = decode_wav(wav);
    ASSERT_EQ(audio.channels, 2);
    ASSERT_EQ(audio.sample_rate, 48000);
    size_t onset = 0;
    for (size_t i = 0; i < audio.frames(); ++i)
        if (std::abs(audio.samples[2 * i]) > 300) {
            onset = i;
            break;
        }
    EXPECT_GE(onset, 24000u);
    EXPECT_LT(onset, 24000u + 256) << "sound starts within one block of the tap";

    std::vector<float> mono;
    for (size_t i = onset + 4800; i < onset + 4800 + 19200 && i < audio.frames(); ++i)
        mono.push_back(static_cast<float>(audio.samples[2 * i]));
    EXPECT_NEAR(fundamental(mono, 48000), 130.81, 130.81 * 0.02);
}

}  // namespace
}  // namespace lk::test
