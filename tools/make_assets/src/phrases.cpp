#include "phrases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace assets {

namespace {

constexpr int C3 = 48, D3 = 50, E3 = 52, F3 = 53, G3 = 55, A3 = 57, C4 = 60;

// Spectra compared either side of an onset, about 21 ms each. The gap keeps the codec's
// pre-echo, a few ms smeared ahead of a sharp attack, out of the "before" frame.
constexpr size_t kAttackFrame = 1024;
constexpr size_t kAttackGap = ms_to_samples(3);
constexpr double kAttackTopHz = 5000.0;
// Pitch is read past the hammer noise and no further than the key's own check reads.
constexpr size_t kPitchFrom = ms_to_samples(60);
constexpr size_t kPitchSpan = ms_to_samples(500);

// n samples from `start`, which may lie before the clip; silence wherever x has none.
Signal frame(const Signal& x, std::ptrdiff_t start, size_t n)
{
    Signal f(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const std::ptrdiff_t j = start + static_cast<std::ptrdiff_t>(i);
        if (j >= 0 && static_cast<size_t>(j) < x.size())
            f[i] = x[static_cast<size_t>(j)];
    }
    return f;
}

}  // namespace

const std::vector<Phrase>& demo_phrases()
{
    static const std::vector<Phrase> phrases{
        {"twinkle_1", "\"Twinkle, Twinkle, Little Star\", first line",
         {{C3, 1}, {C3, 1}, {G3, 1}, {G3, 1}, {A3, 1}, {A3, 1}, {G3, 2}}},
        {"twinkle_2", "\"Twinkle, Twinkle, Little Star\", second line",
         {{F3, 1}, {F3, 1}, {E3, 1}, {E3, 1}, {D3, 1}, {D3, 1}, {C3, 2}}},
        {"twinkle_3", "\"Twinkle, Twinkle, Little Star\", third and fourth lines",
         {{G3, 1}, {G3, 1}, {F3, 1}, {F3, 1}, {E3, 1}, {E3, 1}, {D3, 2},
          {G3, 1}, {G3, 1}, {F3, 1}, {F3, 1}, {E3, 1}, {E3, 1}, {D3, 2}}},
        {"twinkle_4", "\"Twinkle, Twinkle, Little Star\", closing lines (the first two again)",
         {{C3, 1}, {C3, 1}, {G3, 1}, {G3, 1}, {A3, 1}, {A3, 1}, {G3, 2},
          {F3, 1}, {F3, 1}, {E3, 1}, {E3, 1}, {D3, 1}, {D3, 1}, {C3, 2}}},
        // The round's lilting 6/8, counted in beats of this tempo.
        {"row_1", "\"Row, Row, Row Your Boat\", first line",
         {{C3, 1.5}, {C3, 1.5}, {C3, 1}, {D3, 0.5}, {E3, 1.5}}},
        {"row_2", "\"Row, Row, Row Your Boat\", \"gently down the stream\"",
         {{E3, 1}, {D3, 0.5}, {E3, 1}, {F3, 0.5}, {G3, 3}}},
        {"row_3", "\"Row, Row, Row Your Boat\", \"merrily, merrily ... life is but a dream\"",
         {{C4, 0.5}, {C4, 0.5}, {C4, 0.5}, {G3, 0.5}, {G3, 0.5}, {G3, 0.5}, {E3, 0.5}, {E3, 0.5}, {E3, 0.5},
          {C3, 0.5}, {C3, 0.5}, {C3, 0.5}, {G3, 1}, {F3, 0.5}, {E3, 1}, {D3, 0.5}, {C3, 3}}},
    };
    return phrases;
}

std::vector<TimedNote> schedule(const std::vector<PhraseNote>& notes)
{
    std::vector<TimedNote> out;
    size_t at = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
        const double exact = notes[i].beats * static_cast<double>(kDemoBeat);
        const size_t value = static_cast<size_t>(std::llround(exact));
        if (notes[i].beats <= 0.0 || static_cast<double>(value) != exact)
            throw std::runtime_error("a note of " + std::to_string(notes[i].beats) +
                                     " beats is not a whole number of samples");
        const bool last = i + 1 == notes.size();
        out.push_back({notes[i].key, at, last ? value : value * 9 / 10, value});
        at += value;
    }
    return out;
}

size_t phrase_length(const std::vector<TimedNote>& notes)
{
    return notes.empty() ? 0 : notes.back().start + notes.back().value + kDemoTail;
}

std::vector<NoteReading> read_phrase(const Signal& x, const std::vector<TimedNote>& notes, size_t lead)
{
    std::vector<NoteReading> out;
    for (const TimedNote& n : notes) {
        const size_t on = lead + n.start;
        NoteReading r{};
        const auto at = static_cast<std::ptrdiff_t>(on);
        const Signal before = frame(x, at - static_cast<std::ptrdiff_t>(kAttackGap + kAttackFrame), kAttackFrame);
        const Signal after = frame(x, at, kAttackFrame);
        r.attack = spectral_flux(before.data(), after.data(), kAttackFrame, kAttackTopHz);
        const size_t from = on + kPitchFrom;
        const size_t to = std::min({x.size(), on + n.hold, from + kPitchSpan});
        if (to > from)
            r.f0 = fundamental(x.data() + from, to - from, 40.0, 4000.0);
        r.cents = r.f0 > 0.0 ? cents(r.f0, midi_hz(n.key)) : 9999.0;
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> phrase_faults(const std::vector<TimedNote>& notes, const std::vector<NoteReading>& r)
{
    std::vector<std::string> out;
    if (r.size() != notes.size())
        return {"read " + std::to_string(r.size()) + " of " + std::to_string(notes.size()) + " notes"};
    for (size_t i = 0; i < notes.size(); ++i) {
        char line[120];
        if (!(r[i].attack >= kMinAttack)) {
            std::snprintf(line, sizeof line, "note %zu (key %d) has no clear attack (%.2f)", i + 1, notes[i].key,
                          r[i].attack);
            out.push_back(line);
        }
        if (!(std::fabs(r[i].cents) <= kPhrasePitchToleranceCents)) {
            std::snprintf(line, sizeof line, "note %zu (key %d) reads %.1f Hz, %.0f cents off", i + 1, notes[i].key,
                          r[i].f0, r[i].cents);
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace assets
