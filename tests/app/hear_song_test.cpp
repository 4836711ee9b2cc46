// Hear the song: through the mixer into a sound file, the song's own first notes, in order, a
// step apart.
#include <cmath>
#include <numbers>
#include <sstream>

#include "app/lessons/lessons.h"
#include "app/lessons/song_book.h"
#include "app/playing/keys.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

double key_hz(std::string_view name)
{
    for (size_t i = 0; i < keys::kCount; ++i)
        if (keys::kNames[i] == name)
            return 440.0 * std::pow(2.0, (keys::kLowestMidi + static_cast<int>(i) - 69) / 12.0);
    ADD_FAILURE() << "no key " << name;
    return 0;
}

// How strongly a key's first harmonics sound in [from, from + length) frames of the left
// channel (Goertzel's power at each).
double strength(const Clip& mix, size_t from, size_t length, double hz)
{
    double sum = 0;
    for (int h = 1; h <= 6; ++h) {
        const double w = 2 * std::numbers::pi * hz * h / mix.sample_rate;
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < from + length && i < mix.frames(); ++i) {
            const double s0 = mix.samples[2 * i] + 2 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        sum += s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    }
    return sum;
}

// The key whose sound rose the most at `at` (frames): the note that started there, though the
// ones before it still ring.
std::string_view started_at(const Clip& mix, size_t at)
{
    const size_t window = mix.sample_rate / 5;  // 200 ms
    std::string_view best;
    double most = 0;
    for (std::string_view name : keys::kNames) {
        const double hz = key_hz(name);
        const double before = at >= window ? strength(mix, at - window, window, hz) : 0;
        const double rise = strength(mix, at + mix.sample_rate / 50, window, hz) - before;
        if (rise > most) {
            most = rise;
            best = name;
        }
    }
    return best;
}

TEST(HearSong, TheMixOpensWithTheSongsFirstThreeNotesAStepApart)
{
    const SongBook book = SongBook::load(std::string(LK_SOURCE_DIR) + "/app/lessons/songs.json");
    for (const int song : {22, 26, 54}) {
        SCOPED_TRACE(book.songs()[song].title);
        const std::string wav = ::testing::TempDir() + "/lk_hear_" + std::to_string(song) + "_" + std::to_string(::getpid()) + ".wav";
        {
            std::ostringstream out, diag;
            HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60, wav);
            happ.start("Song_Mode");
            std::istringstream in("frames 30\nselect LessonBar/SongList " + std::to_string(song) +
                                  "\ntap LessonBar/HearSongButton\nframes 150\n");
            ASSERT_EQ(happ.run_script(in), 0) << out.str();
            happ.runner().finish();
        }
        const Clip mix = decode_wav(wav);
        std::remove(wav.c_str());
        size_t onset = 0;
        while (onset < mix.frames() && std::abs(mix.samples[2 * onset]) < 300)
            ++onset;
        ASSERT_LT(onset, mix.frames()) << "nothing heard";
        EXPECT_NEAR(static_cast<double>(onset) / mix.sample_rate, 0.5, 0.02) << "the first note at the tap";
        const size_t step = static_cast<size_t>(DropList::kHearStep * mix.sample_rate);
        for (size_t n = 0; n < 3; ++n) {
            const std::string_view want = kKeyNames[book.songs()[song].notes[n][0]];
            // A repeated key rises again as it is struck anew.
            EXPECT_EQ(started_at(mix, onset + n * step), want) << "note " << n + 1;
        }
    }
}

}  // namespace
}  // namespace lk::test
