// Checks of the signal helpers the asset checks themselves rely on.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp.h"
#include "levels.h"
#include "phrases.h"
#include "voices.h"

using namespace assets;

namespace {

int passed = 0, failed = 0;

void expect(bool ok, const std::string& what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL %s\n", what.c_str());
    }
}

Signal tone(double hz, size_t n, double amp = 0.5, bool saw = false)
{
    Signal x(n);
    for (size_t i = 0; i < n; ++i) {
        const double ph = hz * static_cast<double>(i) / kRate;
        x[i] = static_cast<float>(saw ? amp * (2.0 * (ph - std::floor(ph)) - 1.0)
                                      : amp * std::sin(2.0 * std::numbers::pi * ph));
    }
    return x;
}

void trimming()
{
    struct Case {
        const char* name;
        size_t lead;       // silent samples before the tone
        float lead_level;  // level of what fills the lead (below the -40 dB threshold)
    };
    const Case cases[] = {
        {"no lead", 0, 0.0f},
        {"lead shorter than preroll", 10, 0.0f},
        {"long silent lead", 5000, 0.0f},
        {"lead of quiet hiss", 3000, 0.003f},
    };
    const size_t preroll = ms_to_samples(0.5);
    for (const Case& c : cases) {
        Signal x(c.lead, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = i % 2 ? c.lead_level : -c.lead_level;
        const Signal body = tone(440.0, 4800);
        x.insert(x.end(), body.begin(), body.end());
        const size_t onset_before = find_onset(x);
        expect(onset_before >= c.lead, std::string(c.name) + ": the lead stays under the threshold");
        const Signal y = trim_to_onset(x, preroll);
        const size_t kept = std::min(onset_before, preroll);
        const size_t start = onset_before - kept;
        expect(find_onset(y) == kept, std::string(c.name) + ": onset within the preroll");
        expect(y.size() == x.size() - start, std::string(c.name) + ": only the lead is cut");
        expect(kept == 0 || y[0] == 0.0f, std::string(c.name) + ": starts from zero");
        expect(y[kept + 100] == x[onset_before + 100], std::string(c.name) + ": the sound itself is untouched");
    }
}

void rounding()
{
    struct Case {
        double in;
        int16_t out;
        size_t clamped;
    };
    const Case cases[] = {
        {0.0, 0, 0},
        {0.25 / 32768, 0, 0},
        {0.5 / 32768, 1, 0},    // halves go away from zero, never by chance
        {-0.5 / 32768, -1, 0},
        {1000.4 / 32768, 1000, 0},
        {-1.0, -32768, 0},
        {1.0, 32767, 1},
        {-1.5, -32768, 1},
    };
    for (const Case& c : cases) {
        size_t clamped = 99;
        const auto q = quantise({static_cast<float>(c.in)}, &clamped);
        expect(q[0] == c.out && clamped == c.clamped, "quantise " + std::to_string(c.in));
    }
}

void fades()
{
    Signal x = tone(440.0, 10000);
    fit_length(x, 9000, 480);
    expect(x.size() == 9000, "fit_length keeps the asked length");
    expect(x.back() == 0.0f, "fit_length ends on exact zero");
    expect(x[8000] == tone(440.0, 10000)[8000], "fit_length leaves the body alone");
    Signal y = tone(440.0, 100);
    fade_in(y, 50);
    expect(y[0] == 0.0f, "fade_in starts on exact zero");
}

void wrapping()
{
    // Whatever passes the end lands on the start, and nothing is lost.
    Signal loop(10, 0.0f);
    mix_wrapped(loop, Signal(25, 1.0f), 7);
    double sum = 0.0;
    for (float v : loop)
        sum += v;
    expect(sum == 25.0, "mix_wrapped keeps every sample");
    expect(loop[7] == 3.0f && loop[6] == 2.0f, "mix_wrapped wraps at the end");

    // A decaying note folded into a whole number of its periods loops without a jump; a cut
    // one does not.
    const size_t n = kRate;
    Signal note = tone(100.0, 3 * n);
    for (size_t i = 0; i < note.size(); ++i)
        note[i] *= static_cast<float>(std::exp(-static_cast<double>(i) / n));
    Signal folded(n, 0.0f);
    mix_wrapped(folded, note, 0);
    expect(seam_ratio(folded) < 1.5, "folded loop has no seam jump");
    Signal cut(note.begin(), note.begin() + n / 2 + 120);
    expect(seam_ratio(cut) > 3.0, "a cut loop shows its seam jump");
}

void pitch()
{
    struct Case {
        double hz;
        bool saw;
    };
    const Case cases[] = {{65.41, true}, {130.81, false}, {130.81, true}, {329.63, true}, {1046.5, false}, {2093.0, true}};
    for (const Case& c : cases) {
        const Signal x = tone(c.hz, 9600, 0.5, c.saw);
        const double f = estimate_f0(x.data(), x.size(), 50.0, 2500.0);
        expect(f > 0.0 && std::fabs(cents(f, c.hz)) < 5.0, "f0 of " + std::to_string(c.hz) + (c.saw ? " saw" : " sine"));
    }
    expect(estimate_f0(Signal(9600, 0.0f).data(), 9600, 50.0, 2500.0) == 0.0, "silence has no pitch");
}

void levels()
{
    // The published reference point: a full-scale 1 kHz sine reads -3.01 on one channel.
    const Signal ref = tone(997.0, kRate, 1.0);
    expect(std::fabs(loudness(ref, 0, ref.size()) + 3.01) < 0.1, "K-weighted loudness reference");
    Signal quiet = tone(440.0, kRate, 0.01);
    normalise(quiet, 0, quiet.size(), -20.0, -3.0);
    expect(std::fabs(loudness(quiet, 0, quiet.size()) + 20.0) < 0.01, "normalise reaches its target");
    Signal loud = tone(440.0, kRate, 0.01);
    normalise(loud, 0, loud.size(), 0.0, -6.0);
    expect(std::fabs(to_db(peak(loud)) + 6.0) < 0.01, "normalise stops at the ceiling");
}

Signal concat(std::initializer_list<Signal> parts)
{
    Signal out;
    for (const Signal& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void meters()
{
    // The published reference: a full-scale 1 kHz sine on one channel reads -3.01 LUFS.
    const Signal ref = tone(997.0, 5 * kRate, 1.0);
    expect(std::fabs(integrated_loudness(ref) + 3.01) < 0.05, "integrated loudness reference");

    // Silence after a sound is gated out, and so is a passage far under the rest.
    const Signal loud = tone(997.0, 3 * kRate, 0.1);
    const double level = integrated_loudness(loud);
    // (Only the blocks across the change, partly silent, still count: a few tenths.)
    expect(std::fabs(integrated_loudness(concat({loud, Signal(6 * kRate, 0.0f)})) - level) < 0.3,
           "the absolute gate drops silence");
    expect(std::fabs(integrated_loudness(concat({loud, tone(997.0, 3 * kRate, 0.001)})) - level) < 0.3,
           "the relative gate drops a passage 40 dB down");
    expect(integrated_loudness(Signal(kRate, 0.0f)) == -200.0, "silence has no loudness");

    // A window past a clip's end hears silence: half a window of sound reads 3 dB down.
    const Signal half = tone(997.0, kMomentaryWindow / 2, 0.1);
    const double full = window_loudness(tone(997.0, kMomentaryWindow, 0.1), 0, kMomentaryWindow);
    expect(std::fabs(window_loudness(half, 0, kMomentaryWindow) - (full - 3.01)) < 0.1, "a short clip's window");
    expect(std::fabs(attack_loudness(tone(997.0, kRate, 0.1), 0.5) - (full - 6.02)) < 0.1, "a key played at half volume");

    // A burst across a loop's seam is heard whole only when the loop wraps.
    Signal loop(2 * kRate, 0.0f);
    const Signal burst = tone(997.0, kMomentaryWindow / 2, 0.1);
    std::copy(burst.begin(), burst.end(), loop.begin());
    std::copy(burst.begin(), burst.end(), loop.end() - static_cast<std::ptrdiff_t>(burst.size()));
    const auto wrapped = sliding_loudness(loop, kMomentaryWindow, ms_to_samples(10), true);
    const auto cut = sliding_loudness(loop, kMomentaryWindow, ms_to_samples(10), false);
    expect(std::fabs(*std::max_element(wrapped.begin(), wrapped.end()) - full) < 0.2, "a loop's loudest moment wraps");
    expect(*std::max_element(cut.begin(), cut.end()) < full - 2.5, "a one-shot's windows do not wrap");
    expect(wrapped.size() == loop.size() / ms_to_samples(10), "a window from every hop of a loop");

    // Where the energy lies.
    const Signal pair = [&] {
        Signal a = tone(500.0, kRate, 0.3), b = tone(2000.0, kRate, 0.15);
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += b[i];
        return a;
    }();
    const std::vector<double> p = power_spectrum(pair);
    // Weighted by power, not by magnitude (which would put it at 1 kHz).
    expect(std::fabs(spectral_centroid(p) - 800.0) < 10.0, "centroid of two tones, 6 dB apart");
    expect(std::fabs(energy_share_above(p, 1000.0) - 0.2) < 0.01, "a fifth of the energy above 1 kHz");
    expect(energy_share_above(p, 2500.0) < 0.001, "nothing above 2.5 kHz");
    expect(std::fabs(spectral_centroid(power_spectrum(tone(1500.0, kRate))) - 1500.0) < 5.0, "centroid of one tone");
}

void glides()
{
    // A tone whose brightness rises and falls (a fifth partial coming and going), one that
    // swells for 200 ms, and one that is steady and starts at full strength.
    const size_t n = 2 * kMomentaryWindow;
    Signal shaped(n), swelling(n), flat(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double bright = std::sin(std::numbers::pi * t);
        const double swell = std::min(1.0, static_cast<double>(i) / static_cast<double>(ms_to_samples(200)));
        const double ph = 2.0 * std::numbers::pi * 400.0 * static_cast<double>(i) / kRate;
        shaped[i] = static_cast<float>(0.3 * (std::sin(ph) + 2.0 * bright * std::sin(5.0 * ph)));
        swelling[i] = static_cast<float>(0.3 * swell * std::sin(ph));
        flat[i] = static_cast<float>(0.3 * (std::sin(ph) + std::sin(5.0 * ph)));
    }
    const Glide g = glide(shaped);
    expect(g.top_hz > 1.5 * g.start_hz && g.top_hz > 1.5 * g.end_hz, "a rise and fall of brightness");
    expect(g.top_at > 0.4 && g.top_at < 0.6, "brightest in the middle");
    expect(glide(swelling).rise_ms == 140.0, "a 200 ms swell comes within 3 dB after 140 ms");
    const Glide f = glide(flat);
    expect(f.top_hz < 1.05 * f.start_hz && f.rise_ms == 0.0, "a steady tone has no glide and no swell");
}

void loop_sets()
{
    struct Case {
        const char* name;
        std::vector<int> groups;
        std::vector<std::vector<size_t>> sets;
    };
    const Case cases[] = {
        {"the free-play pads", {0, 1, 1, 2, 2, 0, 0},
         {{0, 1, 3, 5, 6}, {0, 1, 4, 5, 6}, {0, 2, 3, 5, 6}, {0, 2, 4, 5, 6}}},
        {"groups out of order", {0, 2, 1, 2}, {{0, 1, 2}, {0, 2, 3}}},
        {"no groups", {0, 0}, {{0, 1}}},
        {"one group of three", {1, 1, 1}, {{0}, {1}, {2}}},
    };
    for (const Case& c : cases)
        expect(loops_together(c.groups) == c.sets, std::string("loops together: ") + c.name);
}

void meows()
{
    for (int key : {48, 56, 64}) {
        const Signal m = meow(midi_hz(key), 1);
        const double f = main_pitch(m, 60.0, 800.0);
        expect(std::fabs(cents(f, midi_hz(key))) < 30.0, "meow sits on key " + std::to_string(key));
        expect(meow(midi_hz(key), 1) == m, "meow is the same every time, key " + std::to_string(key));
    }
}

void schedules()
{
    struct Case {
        const char* name;
        std::vector<PhraseNote> notes;
        std::vector<size_t> starts, holds;
        bool throws;
    };
    const Case cases[] = {
        {"repeats then a long last note", {{48, 1}, {48, 1}, {55, 2}}, {0, 28800, 57600}, {25920, 25920, 57600}, false},
        {"halves and a dotted beat", {{60, 0.5}, {55, 1.5}, {52, 0.5}}, {0, 14400, 57600}, {12960, 38880, 14400}, false},
        {"a value off the sample grid", {{48, 1}, {50, 1.0 / 7}}, {}, {}, true},
        {"a value of nothing", {{48, 0}}, {}, {}, true},
    };
    for (const Case& c : cases) {
        std::vector<TimedNote> t;
        bool threw = false;
        try {
            t = schedule(c.notes);
        } catch (const std::exception&) {
            threw = true;
        }
        expect(threw == c.throws, std::string(c.name) + ": rejected only when off the grid");
        if (threw)
            continue;
        bool times = t.size() == c.starts.size();
        for (size_t i = 0; times && i < t.size(); ++i)
            times = t[i].start == c.starts[i] && t[i].hold == c.holds[i];
        expect(times, std::string(c.name) + ": starts and holds");
        expect(phrase_length(t) == t.back().start + t.back().value + kDemoTail, std::string(c.name) + ": length");
    }
    for (const Phrase& p : demo_phrases()) {
        bool on_keys = true;
        for (const PhraseNote& n : p.notes)
            on_keys = on_keys && n.key >= 48 && n.key <= 64;
        expect(on_keys && !schedule(p.notes).empty(), p.name + ": on the keyboard and on the sample grid");
    }
}

// A plain stand-in for a struck string: six harmonics, a 2 ms attack, a slow decay while the key
// is down and a fast one (-7 dB in 30 ms, like the soundfont's piano) once it is let go.
Signal struck(double hz, size_t hold, size_t n)
{
    Signal x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double down = static_cast<double>(std::min(i, hold)) / kRate;
        const double up = i > hold ? static_cast<double>(i - hold) / kRate : 0.0;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2.0 * std::numbers::pi * h * hz * t) / h;
        x[i] = static_cast<float>(0.1 * v * std::min(1.0, t / 0.002) * std::exp(-down / 0.8 - up / 0.037));
    }
    return x;
}

void phrase_reading()
{
    const auto& all = demo_phrases();
    const auto row = std::find_if(all.begin(), all.end(), [](const Phrase& p) { return p.name == "row_3"; });
    expect(row != all.end(), "row_3 is among the demos");
    if (row == all.end())
        return;
    const std::vector<TimedNote> notes = schedule(row->notes);
    constexpr size_t none = ~size_t{0};
    struct Case {
        const char* name;
        size_t tied;   // this note carries on from the one before instead of being struck
        size_t sharp;  // this note is played a semitone up
        size_t late;   // this note comes 40 ms late
        std::set<size_t> faulty;
    };
    const Case cases[] = {
        {"as written", none, none, none, {}},
        {"second C4 tied onto the first", 1, none, none, {1}},
        {"an E3 played as F3", none, 7, none, {7}},
        {"the G3 after the run late", none, none, 12, {12}},
        {"last note tied and one sharp", 16, 3, none, {3, 16}},
    };
    const size_t lead = ms_to_samples(0.5);
    for (const Case& c : cases) {
        Signal x(lead + phrase_length(notes), 0.0f);
        for (size_t i = 0; i < notes.size(); ++i) {
            if (i == c.tied)
                continue;  // the note before sounds on through it
            size_t start = lead + notes[i].start, hold = notes[i].hold;
            if (i + 1 == c.tied)
                hold = notes[i].value + notes[i + 1].hold;
            if (i == c.late)
                start += ms_to_samples(40);
            const int key = notes[i].key + (i == c.sharp ? 1 : 0);
            const Signal s = struck(midi_hz(key), hold, x.size() - start);
            for (size_t j = 0; j < s.size(); ++j)
                x[start + j] += s[j];
        }
        std::set<size_t> faulty;
        for (const std::string& f : phrase_faults(notes, read_phrase(x, notes, lead))) {
            size_t n = 0;
            if (std::sscanf(f.c_str(), "note %zu", &n) == 1)
                faulty.insert(n - 1);
        }
        expect(faulty == c.faulty, std::string("phrase check, ") + c.name);
    }
}

}  // namespace

int main()
{
    trimming();
    rounding();
    fades();
    wrapping();
    pitch();
    levels();
    meters();
    glides();
    loop_sets();
    meows();
    schedules();
    phrase_reading();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
