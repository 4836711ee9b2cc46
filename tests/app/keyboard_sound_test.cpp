// The shipped keyboard through the headless app with its mixer: what a child hears and sees.
#include <cmath>
#include <cstdio>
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

// Runs a driver script on the shipped Record_Mode with the mix written to a WAV file, and
// returns that mix.
Clip heard(const std::string& script, const std::string& tag, double fps = 60)
{
    const std::string wav = ::testing::TempDir() + "/lk_" + tag + "_" + std::to_string(::getpid()) + ".wav";
    {
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag, fps, wav);
        happ.start("Record_Mode");
        std::istringstream in(script);
        EXPECT_EQ(happ.run_script(in), 0) << out.str();
        happ.runner().finish();
    }
    Clip mix = decode_wav(wav);
    std::remove(wav.c_str());
    return mix;
}

// The loudest sample of the left channel in [from, to) seconds.
float peak(const Clip& mix, double from, double to)
{
    int peak = 0;
    for (auto i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000) && i < mix.frames(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(mix.samples[2 * i])));
    return static_cast<float>(peak) / 32768.0f;
}

TEST(KeyboardSound, ARestartIsOneCleanAttackForOneOrTwoTouchesInAFrame)
{
    // Marimba at full volume: its attack is the sharpest of the instruments. The changes
    // come before the first interstitial has loaded, so none covers the keys.
    const Clip mix = heard("set #VolumeSlider 1\n"
                           "call #Keyboard MusicList.changeInstrument\ncall #Keyboard MusicList.changeInstrument\n"
                           "call #Keyboard MusicList.changeInstrument\ncall #Keyboard MusicList.changeInstrument\n"
                           "expect #C4 AudioPlayer.clip \"instruments/marimba/C4.ogg\"\n"
                           "frames 30\ntap #C4\nframes 3\ntap #C4\nframes 57\ntap #C4\ntap #C4\nframes 30\n",
                           "restart");
    const float fresh = peak(mix, 0.5, 0.55);
    ASSERT_GT(fresh, 0.05f);
    EXPECT_LE(peak(mix, 0.55, 1.5), 1.3f * fresh) << "a restart while its attack still rings";
    EXPECT_LE(peak(mix, 1.5, 2.0), 1.3f * fresh) << "two touches in one frame";
}

// Every key of every instrument restarted at moments from 4 ms to 400 ms into its clip: never
// more than 1.3 times as loud as struck fresh (an instrument that strikes at full level at once,
// the marimba, would be without the crossing of the old sound and the new).
TEST(KeyboardSound, NoRestartOfAnyKeyIsMuchLouderThanAFreshAttack)
{
    const char* keys[] = {"C3", "C3_1", "D3", "D3_1", "E3", "F3", "F3_1", "G3", "G3_1",
                          "A3", "A3_1", "B3", "C4", "C4_1", "D4", "D4_1", "E4"};
    const int after[] = {1, 3, 6, 12, 24, 48, 96};  // frames at 240 a second
    for (int instrument = 0; instrument < 6; ++instrument) {
        std::string script = "set #VolumeSlider 1\n";
        for (int i = 0; i < instrument; ++i)
            script += "call #Keyboard MusicList.changeInstrument\n";
        script += "frames 120\n";
        struct At {
            size_t key;
            double fresh, restart;
        };
        std::vector<At> when;
        double t = 0.5;
        for (size_t k = 0; k < std::size(keys); ++k) {
            script += std::string("tap #") + keys[k] + "\nframes 240\n";
            const double fresh = t;
            t += 1;
            for (int f : after) {
                script += std::string("tap #") + keys[k] + "\nframes " + std::to_string(f) + "\ntap #" + keys[k] +
                          "\nframes 120\n";
                when.push_back({k, fresh, t + f / 240.0});
                t += (f + 120) / 240.0;
            }
        }
        const Clip mix = heard(script, "restarts", 240);
        int over = 0;
        double worst = 0;
        for (const At& a : when) {
            const double r = peak(mix, a.restart, a.restart + 0.1) / peak(mix, a.fresh, a.fresh + 0.3);
            over += r > 1.3;
            worst = std::max(worst, r);
        }
        std::printf("instrument %d: %d of %zu restarts over 1.3x a fresh attack, the worst %.2fx\n", instrument, over,
                    when.size(), worst);
        EXPECT_EQ(over, 0) << "instrument " << instrument << ", the worst " << worst;
    }
}

TEST(KeyboardSound, EveryKeyInQuickChordsAtFullVolumeIsLimitedWithoutFlattening)
{
    // Chords of three, 50 ms apart: each key whole (no palm), all of them ringing together.
    const Clip mix = heard("set #VolumeSlider 1\nframes 6\n"
                           "slide #C3 #C3_1 #D3\nframes 3\nslide #D3_1 #E3 #F3\nframes 3\nslide #F3_1 #G3 #G3_1\nframes 3\n"
                           "slide #A3 #A3_1 #B3\nframes 3\nslide #C4 #C4_1 #D4\nframes 3\nslide #D4_1 #E4\n"
                           "frames 60\n",
                           "chords");
    int longest = 1, run = 1, loudest = 0;
    for (size_t i = 2; i < mix.samples.size(); i += 2) {
        const int a = mix.samples[i], b = mix.samples[i - 2];
        loudest = std::max(loudest, std::abs(a));
        run = a == b && std::abs(a) > 0.75 * 32768 ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    EXPECT_GT(loudest, 0.6 * 32768) << "seventeen keys together are loud";
    EXPECT_LE(loudest, 0.9 * 32768) << "and stay under the ceiling";
    EXPECT_LT(longest, 3) << "no run of samples held flat at the ceiling";
}

// The energy of the left channel over [from, from + 0.5 s), in dB.
double level_db(const Clip& mix, double from)
{
    double sum = 0;
    const auto a = static_cast<size_t>(from * 48000), b = a + 24000;
    for (size_t i = a; i < b && i < mix.frames(); ++i)
        sum += std::pow(mix.samples[2 * i] / 32768.0, 2);
    return 10 * std::log10(sum / 24000 + 1e-20);
}

// Keys struck together share the room: a palm is hardly louder than one key, a chord of
// three is three whole keys, and nothing is flattened.
TEST(KeyboardSound, APalmIsHardlyLouderThanOneKeyAndAChordStaysWhole)
{
    const std::string one = "tap #E3\n";
    const std::string palm = "palm #C3 #D3 #E3 #F3 #G3 #A3 #B3 #C4\n";
    const std::string chord = "palm #C3 #E3 #G3\n";
    for (const char* instrument : {"piano", "cat"}) {
        const std::string to = std::string(instrument) == "cat" ? std::string(5, 'x') : "";
        std::string change;
        for (size_t i = 0; i < to.size(); ++i)
            change += "call #Keyboard MusicList.changeInstrument\n";
        const std::string lead = "set #VolumeSlider 1\n" + change + "frames 30\n";
        const Clip a = heard(lead + one + "frames 60\n", "one");
        const Clip b = heard(lead + palm + "frames 60\n", "palm");
        const Clip c = heard(lead + chord + "get #G3 AudioPlayer.share\nframes 60\n", "chord");
        const double key = level_db(a, 0.5), hand = level_db(b, 0.5), three = level_db(c, 0.5);
        std::printf("%s: one key %.1f dB, a palm of eight %+.1f dB, a chord of three %+.1f dB\n", instrument, key,
                    hand - key, three - key);
        EXPECT_LE(hand - key, 3.0) << instrument << ": a palm of eight keys";
        EXPECT_GT(three - key, 3.0) << instrument << ": a chord of three keeps its keys whole";
    }
    const ScriptResult r = run_script("palm #C3 #E3 #G3\nget #G3 AudioPlayer.share\nframes 6\n"
                                      "palm #C3 #D3 #E3 #F3 #G3 #A3 #B3 #C4\nget #C3 AudioPlayer.share\n"
                                      "get #C4 AudioPlayer.share\nframes 6\ntap #C3\nget #C3 AudioPlayer.share\n",
                                      "Record_Mode");
    EXPECT_EQ(r.out, "scene Record_Mode\nvalue 1\nvalue 0.4472136\nvalue 0.4472136\nvalue 1\n")
        << "a chord whole, every key of a palm at its share, a key alone whole again";
}

// The child's slider governs all the child hears: a demo, a loop and a decoration at its
// lowest are at most 0.3 of their level at its top, as the keys are.
TEST(KeyboardSound, TheChildsVolumeTurnsDownEverySoundNotOnlyTheKeys)
{
    const std::pair<const char*, const char*> sounds[] = {
        {"a key", "tap #C3\n"}, {"a demo", "tap #AutoBTN\n"}, {"a loop", "tap #Drums\n"}, {"a decoration", "tap #Star\n"}};
    for (const auto& [what, touch] : sounds) {
        double level[2];
        for (int top = 0; top < 2; ++top) {
            const Clip mix = heard(std::string("set #VolumeSlider ") + (top ? "1" : "0.2") + "\nframes 30\n" + touch +
                                       "frames 90\n",
                                   "volume");
            double sum = 0;
            for (size_t i = 24000; i < 72000 && i < mix.frames(); ++i)
                sum += std::pow(mix.samples[2 * i] / 32768.0, 2);
            level[top] = std::sqrt(sum / 48000);
        }
        ASSERT_GT(level[1], 1e-3) << what << " is heard";
        std::printf("%s at the lowest volume: %.2f of its level at the top\n", what, level[0] / level[1]);
        EXPECT_LE(level[0] / level[1], 0.3) << what;
    }
}

TEST(KeyboardSound, ALoopJoinsTheBackingTrackInStepToTheSample)
{
    // At full volume, so the loops play at their own level.
    const Clip mix = heard("set #VolumeSlider 1\nframes 30\ntap #Drums\nframes 67\ntap #Bass\nframes 60\n", "join");
    const std::string loops = std::string(LK_SOURCE_DIR) + "/assets/loops/";
    const Clip backing = decode_ogg(loops + "backing.ogg"), drums = decode_ogg(loops + "drums.ogg"),
               bass = decode_ogg(loops + "bass.ogg");
    std::vector<float> stereo(mix.samples.size());
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<float>(mix.samples[i]) / 32768.0f;
    // Once the bass joins, the two pads share the room: each at 1/sqrt(2).
    const double share = std::sqrt(0.5);
    const LoopJoin j = loop_join(stereo, {&backing, &drums}, bass, 2400, {1, share}, share);
    EXPECT_EQ(j.start, 24000) << "the first loop and the track start with the block after the tap";
    EXPECT_NEAR(static_cast<double>(j.joined), 97 * 800.0, 300);
    EXPECT_EQ(j.offset, 0);
    EXPECT_LT(j.error, 1e-8);
    EXPECT_GT(j.runner_up, 100 * j.error + 1e-7) << "error " << j.error << ", next best " << j.runner_up;
}

// The loops make room: pads that sound together share it, and a key's attack makes the
// groove and its backing step back, then come back.
TEST(LoopMixTest, PadsShareTheRoomAndStepBackUnderAKey)
{
    const ScriptResult r = run_script(
        "tap #Drums\nframes 2\nget #Drums AudioPlayer.volume\n"           // alone: all of it
        "tap #Bass\nget #Drums AudioPlayer.volume\nget #Bass AudioPlayer.volume\n"  // two: 1/sqrt(2)
        "tap #C3\nget #Drums AudioPlayer.volume\nget #Backing AudioPlayer.volume\n"  // at the attack
        "frames 30\nget #Drums AudioPlayer.volume\nget #Backing AudioPlayer.volume\n"  // back after it
        "tap #Bass\nget #Drums AudioPlayer.volume\n",  // alone again
        "Record_Mode");
    std::vector<double> v;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("value ", 0) == 0)
            v.push_back(std::stod(line.substr(6)));
    const double half = std::sqrt(0.5);
    const std::vector<double> want = {1, half, half, half * LoopMix::kDuck, LoopMix::kDuck, half, 1, 1};
    ASSERT_EQ(v.size(), want.size()) << r.out;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(v[i], want[i], 1e-4) << "value " << i;
    // The duck's shape: held, then a straight way back.
    EXPECT_EQ(LoopMix::duck(10.0, 10.0), LoopMix::kDuck);
    EXPECT_EQ(LoopMix::duck(10.0 + LoopMix::kDuckHold - 1e-6, 10.0), LoopMix::kDuck);
    EXPECT_NEAR(LoopMix::duck(10.0 + LoopMix::kDuckHold + LoopMix::kDuckRelease / 2, 10.0), (1 + LoopMix::kDuck) / 2, 1e-5);
    EXPECT_EQ(LoopMix::duck(10.0 + LoopMix::kDuckHold + LoopMix::kDuckRelease, 10.0), 1);
    EXPECT_EQ(LoopMix::duck(9.0, 10.0), 1) << "no duck before a key";
}

}  // namespace
}  // namespace lk::test
