#pragma once
// The auto-play demo tunes: what they play, when each note starts and stops, and how to tell
// from the decoded sound that every note came out where and how it should.
#include <string>
#include <vector>

#include "dsp.h"

namespace assets {

constexpr int kDemoTempo = 100;                       // beats a minute
constexpr size_t kDemoBeat = kRate * 60 / kDemoTempo;  // 28800 samples, exact
static_assert(kRate * 60 % kDemoTempo == 0, "a beat must be a whole number of samples");
// After the last note's value: the same 0.7 s a piano key file rings on after its release,
// closing with the same 0.3 s fade.
constexpr size_t kDemoTail = ms_to_samples(700);
constexpr size_t kDemoFade = ms_to_samples(300);

struct PhraseNote {
    int key;       // MIDI note, sounding at the key's own pitch
    double beats;  // written value; must come to a whole number of samples
};

struct Phrase {
    std::string name;   // file stem under demo/
    std::string about;  // for the credits
    std::vector<PhraseNote> notes;
};

const std::vector<Phrase>& demo_phrases();

struct TimedNote {
    int key;
    size_t start;  // samples from the first note's onset
    size_t hold;   // samples between note-on and note-off
    size_t value;  // samples until the next note (or the tail)
};

// Each note is released at 90% of its value, so a repeated key is heard struck again; the
// last one is held for its whole value, then rings into the tail. Throws when a value does
// not land on a whole sample.
std::vector<TimedNote> schedule(const std::vector<PhraseNote>& notes);

// Whole clip, tail included, not counting the lead before the first onset.
size_t phrase_length(const std::vector<TimedNote>& notes);

struct NoteReading {
    double attack;   // spectral flux across the onset: 1 out of silence, near 0 with no new strike
    double f0;       // 0 when no pitch was found
    double cents;    // off the key
};

// Reads every note of a rendered phrase whose first onset sits `lead` samples in.
std::vector<NoteReading> read_phrase(const Signal& x, const std::vector<TimedNote>& notes, size_t lead);

// A held note reads about 0.05 across a beat line, a re-struck one 0.4 or more.
constexpr double kMinAttack = 0.25;
constexpr double kPhrasePitchToleranceCents = 30.0;

// One line per note that is missing its attack or off pitch; empty when all are fine.
std::vector<std::string> phrase_faults(const std::vector<TimedNote>& notes, const std::vector<NoteReading>& r);

}  // namespace assets
