#include "loops.h"

#include <array>
#include <map>

namespace assets {

namespace {

constexpr size_t kEighth = kBeat / 2;
constexpr size_t kSixteenth = kBeat / 4;

// C - G - Am - F, one chord a bar, voiced close so neighbouring chords share notes.
struct Chord {
    int bass;                  // root, second octave
    std::array<int, 3> pad;    // around middle C
    std::array<int, 3> comp;   // a little higher, for the chord stabs
    std::array<int, 4> bells;  // chord tones an octave above that
};

constexpr std::array<Chord, kBars> kChords{{
    {36, {60, 64, 67}, {64, 67, 72}, {72, 76, 79, 84}},  // C
    {43, {59, 62, 67}, {62, 67, 71}, {71, 74, 79, 83}},  // G
    {45, {60, 64, 69}, {64, 69, 72}, {72, 76, 81, 84}},  // Am
    {41, {60, 65, 69}, {65, 69, 72}, {72, 77, 81, 84}},  // F
}};

// GM percussion keys used below.
constexpr int kKick = 36, kSnare = 38, kClap = 39, kClosedHat = 42, kTambourine = 54, kMaracas = 70;

// Collects timed notes and mixes their renders into one loop cycle. Each distinct note is
// rendered once; since notes are mixed at exact sample positions, timing is not limited to
// the synth's block size.
class Arranger {
public:
    explicit Arranger(FluidRenderer& fluid) : fluid_(fluid) {}

    void add(size_t at, FluidNote note) { hits_.push_back({at, note}); }

    Signal mix()
    {
        Signal loop(kLoopLength, 0.0f);
        for (const auto& [at, note] : hits_) {
            auto it = cache_.find(note);
            if (it == cache_.end())
                it = cache_.emplace(note, fluid_.render(note)).first;
            // Tails that ring past the end fold back onto the start, as they would when the
            // cycle repeats.
            mix_wrapped(loop, it->second, at);
        }
        hits_.clear();
        return loop;
    }

private:
    FluidRenderer& fluid_;
    std::vector<std::pair<size_t, FluidNote>> hits_;
    std::map<FluidNote, Signal> cache_;
};

FluidNote tone(int program, int key, int velocity, size_t hold, int reverb)
{
    FluidNote n;
    n.program = program;
    n.key = key;
    n.velocity = velocity;
    n.hold = hold;
    n.reverb = reverb;
    return n;
}

FluidNote drum(int key, int velocity, int reverb)
{
    FluidNote n;
    n.drums = true;
    n.key = key;
    n.velocity = velocity;
    n.hold = kSixteenth;
    n.reverb = reverb;
    return n;
}

constexpr int kWarmPad = 89, kAcousticBass = 32, kFingerBass = 33, kElectricPiano = 4, kMusicBox = 10;

std::string gm(const FluidRenderer& fluid, int program)
{
    return "program " + std::to_string(program) + " \"" + fluid.preset_name(0, program) + "\"";
}

}  // namespace

std::vector<Loop> make_loops(FluidRenderer& fluid)
{
    Arranger a(fluid);
    std::vector<Loop> loops;

    // Backing: a soft pad holding each chord for the bar, over a plain root bass on 1 and 3.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[bar];
        const size_t at = bar * kBar;
        for (int k : c.pad)
            a.add(at, tone(kWarmPad, k, 62, kBar - kSixteenth, 60));
        for (size_t beat : {0u, 2u})
            a.add(at + beat * kBeat, tone(kAcousticBass, c.bass, 72, kBeat * 7 / 4, 30));
    }
    loops.push_back({"backing", "pad chords, " + gm(fluid, kWarmPad) + "; bass roots, " + gm(fluid, kAcousticBass), true, a.mix()});

    // Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hat eighths, a pickup at the end.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const size_t at = bar * kBar;
        for (size_t e = 0; e < 8; ++e)
            a.add(at + e * kEighth, drum(kClosedHat, e % 2 ? 48 : 70, 20));
        a.add(at, drum(kKick, 100, 20));
        a.add(at + 2 * kBeat, drum(kKick, 92, 20));
        a.add(at + kBeat, drum(kSnare, 80, 20));
        a.add(at + 3 * kBeat, drum(kSnare, 80, 20));
        if (bar == kBars - 1) {
            a.add(at + 5 * kEighth, drum(kKick, 80, 20));
            a.add(at + 7 * kEighth, drum(kSnare, 58, 20));
        }
    }
    loops.push_back({"drums", "drum kit (bank 128): kick 36, snare 38, closed hi-hat 42", false, a.mix()});

    // Bass: bouncy root - root - fifth - octave - fifth line in eighths.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[bar];
        const size_t at = bar * kBar;
        const std::array<std::pair<size_t, int>, 5> line{{{0, 0}, {3, 0}, {4, 7}, {6, 12}, {7, 7}}};
        for (const auto& [e, step] : line)
            a.add(at + e * kEighth, tone(kFingerBass, c.bass + step, e == 0 ? 100 : 84, kEighth * 4 / 5, 15));
    }
    loops.push_back({"bass", gm(fluid, kFingerBass), false, a.mix()});

    // Shaker: maracas sixteenths leaning on the off-beats, tambourine on 2 and 4.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const size_t at = bar * kBar;
        constexpr std::array<int, 4> accent{45, 30, 66, 30};
        for (size_t s = 0; s < 16; ++s)
            a.add(at + s * kSixteenth, drum(kMaracas, accent[s % 4], 25));
        a.add(at + kBeat, drum(kTambourine, 55, 25));
        a.add(at + 3 * kBeat, drum(kTambourine, 55, 25));
    }
    loops.push_back({"shaker", "drum kit (bank 128): maracas 70, tambourine 54", false, a.mix()});

    // Chords: electric piano on the downbeat, then short stabs on the off-beats of 2, 3, 4.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[bar];
        const size_t at = bar * kBar;
        for (int k : c.comp) {
            a.add(at, tone(kElectricPiano, k, 72, kEighth * 9 / 5, 35));
            for (size_t e : {3u, 5u, 7u})
                a.add(at + e * kEighth, tone(kElectricPiano, k, 62, kEighth * 4 / 5, 35));
        }
    }
    loops.push_back({"chords", gm(fluid, kElectricPiano), false, a.mix()});

    // Bells: music box arpeggio through each chord in eighths.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[bar];
        const size_t at = bar * kBar;
        constexpr std::array<size_t, 8> order{0, 1, 2, 3, 2, 1, 2, 1};
        for (size_t e = 0; e < 8; ++e)
            a.add(at + e * kEighth, tone(kMusicBox, c.bells[order[e]], e % 2 ? 60 : 74, kEighth, 60));
    }
    loops.push_back({"bells", gm(fluid, kMusicBox), false, a.mix()});

    // Claps: on 2 and 4, with an extra one before the bar line every other bar.
    for (size_t bar = 0; bar < kBars; ++bar) {
        const size_t at = bar * kBar;
        a.add(at + kBeat, drum(kClap, 96, 35));
        a.add(at + 3 * kBeat, drum(kClap, 96, 35));
        if (bar % 2 == 1)
            a.add(at + 7 * kEighth, drum(kClap, 64, 35));
    }
    loops.push_back({"claps", "drum kit (bank 128): hand clap 39", false, a.mix()});

    return loops;
}

}  // namespace assets
