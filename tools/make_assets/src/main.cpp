// make_assets: renders every audio asset of Little Keys, checks what was written by decoding it
// again, and prints a summary. Exits 1 when any check fails.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/playing/keys.h"
#include "codec.h"
#include "credits.h"
#include "dsp.h"
#include "fluid.h"
#include "levels.h"
#include "loops.h"
#include "phrases.h"
#include "targets.h"
#include "voices.h"

namespace fs = std::filesystem;
using namespace assets;

namespace {

// Level targets. Notes match on the loudness of their first 300 ms, the stretch a child hears
// as the key's "hit"; a meow, which swells, on its first 400 ms to where those notes land
// (targets.h, with the loops' balance against the keys).
constexpr double kNoteLoudness = -18.5;
constexpr double kFxLoudness = -18.0;
constexpr double kNoteCeilingDb = -6.0;  // a few keys at once stay near full scale
constexpr double kCeilingDb = -3.0;
constexpr double kLoopsTogetherDb = -1.0;  // all loops at once stay under this
constexpr double kCodecRoomDb = 0.3;  // encoding moves a loop's loudness by a tenth or two

// Each cat clip keeps the exact length it has always had, which the keys' fill and the memory
// budget count on.
constexpr std::array<size_t, lk::keys::kCount> kCatLengths{38065, 38085, 38101, 38117, 38123, 38086,
                                                           38102, 38114, 38128, 38137, 38017, 38041,
                                                           38062, 38084, 38100, 38113, 38129};
constexpr size_t kPreroll = ms_to_samples(0.5);
constexpr size_t kMaxOnset = ms_to_samples(1.0);
constexpr double kPitchToleranceCents = 30.0;
constexpr double kMaxSeamRatio = 2.0;

struct Key {
    const char* name;
    int midi;
};

// The app's keys, from its one key table (names are string literals, so data() ends in 0).
constexpr std::array<Key, lk::keys::kCount> kKeys = [] {
    std::array<Key, lk::keys::kCount> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {lk::keys::kNames[i].data(), lk::keys::kLowestMidi + static_cast<int>(i)};
    return out;
}();

// A row of the app's instrument table (app/playing/instruments.json) with a General MIDI sound.
struct Instrument {
    std::string name;
    std::string clips;  // folder under assets/
    int program = 0;
    int transpose = 0;  // semitones between the key and the note played
    int velocity = 0;
    int hold_ms = 0;    // key held this long, then released
    int length_ms = 0;  // whole clip
    int fade_ms = 0;    // closing fade
    std::string why;
};

// The table's rows, split by how their clips are made: soundfont programs and the meowing voice
// (rows without a sound are made some other way and left alone).
struct InstrumentTable {
    std::vector<Instrument> programs;
    std::vector<std::string> meows;  // clip folders
};

// The list under `key` of one of the app's tables (a JSON object).
nlohmann::json read_table(const std::string& path, const char* key)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains(key) || !doc[key].is_array())
        throw std::runtime_error(path + ": expected an object with a list " + key);
    return std::move(doc[key]);
}

InstrumentTable read_instruments(const std::string& path)
{
    const nlohmann::json rows = read_table(path, "instruments");
    InstrumentTable table;
    for (size_t i = 0; i < rows.size(); ++i) {
        const nlohmann::json& row = rows[i];
        const std::string where = path + ": instruments[" + std::to_string(i) + "]";
        try {
            if (!row.contains("sound"))
                continue;
            const nlohmann::json& sound = row.at("sound");
            const std::string clips = row.at("clips").get<std::string>();
            if (sound.contains("voice")) {
                if (sound.at("voice").get<std::string>() != "meow")
                    throw std::runtime_error("no voice named " + sound.at("voice").dump());
                table.meows.push_back(clips);
                continue;
            }
            Instrument ins;
            ins.name = row.at("name").get<std::string>();
            ins.clips = clips;
            ins.program = sound.at("program").get<int>();
            ins.transpose = sound.at("transpose").get<int>();
            ins.velocity = sound.at("velocity").get<int>();
            ins.hold_ms = sound.at("hold_ms").get<int>();
            ins.length_ms = sound.at("length_ms").get<int>();
            ins.fade_ms = sound.at("fade_ms").get<int>();
            if (sound.contains("why"))
                ins.why = ", " + sound.at("why").get<std::string>();
            table.programs.push_back(std::move(ins));
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(where + ": " + e.what());
        }
    }
    return table;
}

// Each pad's group from the loop pads' table, by its clip: every loop rendered here is a pad
// of the table (or the backing), and every pad of the table has its loop.
void give_groups(std::vector<Loop>& loops, const std::string& path)
{
    const nlohmann::json rows = read_table(path, "loop_pads");
    std::map<std::string, int> groups;
    try {
        for (const nlohmann::json& row : rows)
            groups[row.at("clip").get<std::string>()] = row.at("group").get<int>();
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    for (Loop& l : loops) {
        if (l.backing)
            continue;
        const auto it = groups.find(l.name);
        if (it == groups.end())
            throw std::runtime_error(path + ": no pad plays the loop " + l.name + " that make_assets renders");
        l.group = it->second;
        groups.erase(it);
    }
    if (!groups.empty())
        throw std::runtime_error(path + ": make_assets renders no loop " + groups.begin()->first + " for its pad");
}

enum class Kind { note, meow, fx, loop, demo };

struct Asset {
    std::string path;  // relative to the assets folder
    Kind kind = Kind::note;
    Signal pcm;
    double expect_hz = 0.0;  // 0: no pitch check
};

struct Options {
    std::string out = "assets";
    std::string soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    std::string licence = "/usr/share/doc/fluid-soundfont-gm/copyright";
    float quality = 0.35f;
    std::string analyse;
    std::string instruments = LK_INSTRUMENT_TABLE;
    std::string loop_pads = LK_LOOP_PAD_TABLE;
};

std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const void* data, size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error(path.string() + ": cannot write");
}

// Short one-shot sounds: start on the onset, end on exact silence, match the loudness of 300 ms
// from the attack. Returns the gain used.
double finish_one_shot(Signal& x, size_t length, size_t fade, double target, double ceiling)
{
    x = trim_to_onset(x, kPreroll);
    fit_length(x, length ? length : x.size(), fade);
    return normalise(x, 0, ms_to_samples(300), target, ceiling);
}

FluidNote key_note(const Instrument& ins, int key)
{
    FluidNote n;
    n.program = ins.program;
    n.key = key + ins.transpose;
    n.velocity = ins.velocity;
    n.hold = ms_to_samples(ins.hold_ms);
    n.reverb = 24;
    return n;
}

// A demo tune played on one instrument. Each note is rendered alone, exactly like its key file
// but for the hold, given the gain that key file got, and mixed in with its onset on the beat:
// the demo sounds as loud as a child playing the same keys.
Signal play_phrase(FluidRenderer& fluid, const Instrument& ins, const std::map<int, double>& key_gain,
                   const std::vector<TimedNote>& notes, double* lowered_db)
{
    const size_t length = phrase_length(notes);
    Signal clip(length, 0.0f);
    for (const TimedNote& t : notes) {
        FluidNote n = key_note(ins, t.key);
        n.hold = t.hold;
        n.length = length - t.start + ms_to_samples(100);  // rings to the clip's end
        const Signal x = trim_to_onset(fluid.render(n), kPreroll);
        const float g = static_cast<float>(key_gain.at(t.key));
        for (size_t j = 0; j < x.size() && t.start + j < length; ++j)
            clip[t.start + j] += x[j] * g;
    }
    fit_length(clip, length, kDemoFade);
    // A new note over the last one's tail can peak past the keys' ceiling; lower the whole clip.
    const double over = to_db(peak(clip)) - kNoteCeilingDb;
    *lowered_db = std::max(0.0, over);
    if (over > 0.0)
        apply_gain(clip, from_db(-over));
    return clip;
}

// The keys a demo clip plays, in the clip's own time, for the app to light them as it plays:
// each note's key name, its attack and its release in seconds. The key's attack in the clip
// is its score's start plus the preroll every note keeps before its onset.
void write_score(const std::filesystem::path& file, const std::vector<TimedNote>& notes)
{
    std::string text = "{\"about\": \"The keys the clip beside this file plays, made by make_assets with it: "
                       "key, attack and release in seconds of the clip.\",\n \"notes\": [";
    for (size_t i = 0; i < notes.size(); ++i) {
        const int index = notes[i].key - lk::keys::kLowestMidi;
        if (index < 0 || index >= static_cast<int>(lk::keys::kCount))
            throw std::runtime_error(file.string() + ": a note off the keyboard");
        char line[96];
        const double at = static_cast<double>(notes[i].start + kPreroll) / kRate;
        std::snprintf(line, sizeof line, "%s\n  [\"%s\", %.4f, %.4f]", i ? "," : "",
                      std::string(lk::keys::kNames[static_cast<size_t>(index)]).c_str(), at,
                      at + static_cast<double>(notes[i].hold) / kRate);
        text += line;
    }
    text += "\n]}\n";
    write_bytes(file, text.data(), text.size());
}

std::string fmt(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

struct Checked {
    bool ok = true;
    std::string line;
};

// `notes`: a demo's score, each note checked for its attack and pitch.
Checked check(const Asset& a, const fs::path& file, size_t clamped, size_t expect_len, size_t bytes,
              const std::vector<TimedNote>& notes)
{
    Checked c;
    std::vector<std::string> faults;
    const Decoded d = decode_with_stb(file.string());
    const Decoded v = decode_with_vorbisfile(file.string());
    if (!d.ok || !v.ok) {
        c.ok = false;
        c.line = a.path + "  FAIL " + (d.ok ? v.error : d.error);
        return c;
    }
    if (d.channels != 1 || d.rate != kRate)
        faults.push_back("format " + std::to_string(d.channels) + "ch " + std::to_string(d.rate) + " Hz");
    if (d.pcm.size() != expect_len || v.pcm.size() != expect_len)
        faults.push_back("length " + std::to_string(d.pcm.size()) + "/" + std::to_string(v.pcm.size()) +
                         " decoded, " + std::to_string(expect_len) + " wanted");
    const Signal x = from_pcm16(d.pcm.data(), d.pcm.size());
    size_t at_rail = 0;
    for (int16_t s : d.pcm)
        at_rail += (s == 32767 || s == -32768);
    if (clamped || at_rail)
        faults.push_back("clipping");
    const float p = peak(x);

    std::ostringstream o;
    char head[160];
    std::snprintf(head, sizeof head, "%-36s %7zu smp %6.3f s %6.1f KB  peak %6.1f dBFS", a.path.c_str(), x.size(),
                  static_cast<double>(x.size()) / kRate, static_cast<double>(bytes) / 1024.0, to_db(p));
    o << head;

    if (a.kind != Kind::loop) {
        const size_t onset = find_onset(x);
        o << fmt("  onset %4.2f ms", 1000.0 * static_cast<double>(onset) / kRate);
        if (onset > kMaxOnset)
            faults.push_back("late onset");
        float end = 0.0f;
        for (size_t i = x.size() - std::min(x.size(), ms_to_samples(1.0)); i < x.size(); ++i)
            end = std::max(end, std::fabs(x[i]));
        if (end > p * 0.01f)
            faults.push_back("does not end in silence");
        if (a.expect_hz > 0.0) {
            double f0 = 0.0;
            if (a.kind == Kind::meow) {
                f0 = main_pitch(x, 60.0, 1600.0);
            } else {
                const size_t from = onset + ms_to_samples(60);
                if (from < x.size())
                    f0 = fundamental(x.data() + from, std::min(x.size() - from, ms_to_samples(500)), 40.0, 4000.0);
            }
            const double off = f0 > 0.0 ? cents(f0, a.expect_hz) : 9999.0;
            o << fmt("  f0 %7.2f Hz", f0) << fmt(" (%+4.0f c)", off);
            if (std::fabs(off) > kPitchToleranceCents)
                faults.push_back("pitch");
        }
        if (a.kind == Kind::demo) {
            const std::vector<NoteReading> r = read_phrase(x, notes, kPreroll);
            double attack = 1.0, worst = 0.0;
            for (const NoteReading& n : r) {
                attack = std::min(attack, n.attack);
                if (std::fabs(n.cents) > std::fabs(worst))
                    worst = n.cents;
            }
            o << "  " << r.size() << " notes, attacks >= " << fmt("%.2f", attack) << ", worst pitch "
              << fmt("%+.0f c", worst);
            for (const std::string& f : phrase_faults(notes, r))
                faults.push_back(f);
        }
    } else {
        const double seam = seam_ratio(x, kBar);
        o << fmt("  seam step %4.2fx", seam);
        if (seam > kMaxSeamRatio)
            faults.push_back("click at the loop seam");
    }
    for (const auto& f : faults)
        o << "  FAIL: " << f;
    if (faults.empty())
        o << "  ok";
    c.ok = faults.empty();
    c.line = o.str();
    return c;
}

// Prints what a listener would want to know about one file: pitch and the strongest low peaks.
int analyse(const std::string& path)
{
    const Decoded d = decode_with_stb(path);
    if (!d.ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), d.error.c_str());
        return 1;
    }
    const Signal x = from_pcm16(d.pcm.data(), d.pcm.size());
    const size_t onset = find_onset(x);
    std::printf("%s: %zu samples, %d Hz, peak %.1f dBFS, onset %.2f ms\n", path.c_str(), x.size(), d.rate,
                to_db(peak(x)), 1000.0 * static_cast<double>(onset) / kRate);
    const size_t from = std::min(x.size(), onset + ms_to_samples(60));
    const size_t n = std::min(x.size() - from, ms_to_samples(500));
    std::printf("autocorrelation (YIN) f0: %.2f Hz\n",
                estimate_f0(x.data() + from, std::min(n, ms_to_samples(200)), 50.0, 2500.0));
    std::printf("spectral peaks 40-4000 Hz within 20 dB of the strongest (60-560 ms after the onset):\n");
    for (const Peak& p : spectral_peaks(x.data() + from, n, 40.0, 4000.0))
        std::printf("  %8.2f Hz  %6.1f dB\n", p.hz, p.db);
    return 0;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--out")
            o.out = value();
        else if (a == "--soundfont")
            o.soundfont = value();
        else if (a == "--licence")
            o.licence = value();
        else if (a == "--quality")
            o.quality = std::stof(value());
        else if (a == "--analyse")
            o.analyse = value();
        else if (a == "--instruments")
            o.instruments = value();
        else if (a == "--loop-pads")
            o.loop_pads = value();
        else if (a == "--help") {
            std::puts("make_assets [--out DIR] [--soundfont SF2] [--licence FILE] [--quality Q] [--instruments JSON] [--loop-pads JSON]\n"
                      "make_assets --analyse FILE.ogg");
            std::exit(0);
        } else
            throw std::runtime_error("unknown option " + a);
    }
    return o;
}

int run(const Options& opt)
{
    if (!opt.analyse.empty())
        return analyse(opt.analyse);

    FluidRenderer fluid(opt.soundfont);
    Credits credits;
    credits.soundfont_path = opt.soundfont;
    credits.licence_text = read_text(opt.licence);
    std::vector<Asset> out;
    std::map<std::string, std::vector<TimedNote>> scores;  // demo file: its notes
    // Rendered again at the end: any synth state leaking from one render into the next
    // would make the output depend on render order.
    FluidNote probe;
    probe.key = 48;
    probe.velocity = 96;
    probe.hold = ms_to_samples(500);
    probe.reverb = 24;
    probe.length = ms_to_samples(1000);
    const Signal probe_first = fluid.render(probe);

    const InstrumentTable instruments = read_instruments(opt.instruments);
    std::map<std::string, std::map<int, double>> key_gain;  // instrument, key: gain its file got
    for (const Instrument& ins : instruments.programs) {
        for (const Key& k : kKeys) {
            FluidNote n = key_note(ins, k.midi);
            n.length = ms_to_samples(ins.length_ms + 100);  // room for the trimmed lead-in
            Asset a{ins.clips + "/" + k.name + ".ogg", Kind::note, fluid.render(n),
                    midi_hz(n.key)};
            key_gain[ins.name][k.midi] = finish_one_shot(a.pcm, ms_to_samples(ins.length_ms),
                                                         ms_to_samples(ins.fade_ms), kNoteLoudness, kNoteCeilingDb);
            out.push_back(std::move(a));
        }
        credits.instruments.push_back(
            {ins.clips + "/",
             "GM program " + std::to_string(ins.program) + " \"" + fluid.preset_name(0, ins.program) + "\"" + ins.why +
                 "; velocity " + std::to_string(ins.velocity) + ", held " + fmt("%.1f", ins.hold_ms / 1000.0) +
                 " s, clip " + fmt("%.1f", ins.length_ms / 1000.0) + " s"});
    }

    for (const std::string& folder : instruments.meows) {
        for (size_t i = 0; i < kKeys.size(); ++i) {
            const Key& k = kKeys[i];
            const double hz = midi_hz(k.midi + kCatTranspose);
            Asset a{folder + "/" + k.name + ".ogg", Kind::meow, meow(hz, serial_for(k.name)), hz};
            a.pcm = trim_to_onset(a.pcm, kPreroll);
            fit_length(a.pcm, kCatLengths[i], ms_to_samples(20));
            normalise(a.pcm, 0, kMomentaryWindow, kMeowAttackLoudness, kNoteCeilingDb);
            out.push_back(std::move(a));
        }
        credits.cat.push_back({folder + "/",
                               "synthesised by make_assets: a voice an octave above the key (C3 key meows at C4), scooping "
                               "up, settling on the note and sagging, through the formants of a cat's short vocal tract "
                               "gliding m-i-a-o-w, with breath noise; 0.8 s"});
    }

    {
        std::vector<Loop> loops = make_loops(fluid);
        give_groups(loops, opt.loop_pads);
        credits.loops_intro = "Rendered from FluidR3_GM. All seven are " + std::to_string(kTempo) + " BPM, " +
                              std::to_string(kBars) + " bars of 4/4 in C major, one chord a bar (C, G, Am, F), and "
                              "exactly " + std::to_string(kLoopLength) + " samples (" +
                              fmt("%.1f", static_cast<double>(kLoopLength) / kRate) +
                              " s at 48 kHz) long. Whatever rings past the loop end is folded back onto its start, "
                              "so each repeats without a gap or click. The six pads are levelled alike, the backing " +
                              fmt("%.0f", kBackingUnderPadsDb) + " dB under them as their bed, and the set as loud "
                              "as it may be while every key still stands " + fmt("%.0f", kKeyOverLoopsDb) +
                              " dB above the loudest pads that can sound together (pads of one group silence each "
                              "other).";
        for (Loop& l : loops)
            apply_gain(l.pcm, from_db((l.backing ? -kBackingUnderPadsDb : 0.0) - integrated_loudness(l.pcm)));

        double quietest = 1e9;
        std::string quietest_key;
        for (const Asset& a : out)
            if ((a.kind == Kind::note || a.kind == Kind::meow) && attack_loudness(a.pcm, kKeyVolume) < quietest) {
                quietest = attack_loudness(a.pcm, kKeyVolume);
                quietest_key = a.path;
            }
        std::vector<int> groups;
        for (const Loop& l : loops)
            groups.push_back(l.group);
        double loudest = -200.0;
        std::string loudest_set;
        for (const auto& set : loops_together(groups)) {
            std::vector<const Signal*> pads;
            const Signal* backing = nullptr;
            std::string names;
            for (size_t i : set) {
                (loops[i].backing ? backing : pads.emplace_back()) = &loops[i].pcm;
                names += (names.empty() ? "" : "+") + loops[i].name;
            }
            if (const double m = loudest_mixed(pads, backing); m > loudest) {
                loudest = m;
                loudest_set = names;
            }
        }
        // Under a key's attack the groove steps back by kLoopsDuck: the margin is kept there.
        const double shift = quietest - kKeyOverLoopsDb - to_db(kLoopsDuck) - kCodecRoomDb - loudest;
        Signal together(kLoopLength, 0.0f);
        size_t pads = 0;
        for (const Loop& l : loops)
            pads += l.backing ? 0 : 1;
        for (Loop& l : loops) {
            apply_gain(l.pcm, from_db(shift));
            const float share = l.backing || pads < 2 ? 1.0f : 1.0f / std::sqrt(static_cast<float>(pads));
            for (size_t i = 0; i < kLoopLength; ++i)
                together[i] += l.pcm[i] * share;
        }
        // Every pad on at once over the backing as the app mixes them (which the groups never
        // allow) must not clip either.
        const double room = from_db(kLoopsTogetherDb) / std::max(1e-9f, peak(together));
        for (Loop& l : loops) {
            if (room < 1.0)
                apply_gain(l.pcm, room);
            credits.loops.push_back({"loops/" + l.name + ".ogg", l.about});
            out.push_back({"loops/" + l.name + ".ogg", Kind::loop, std::move(l.pcm), 0.0});
        }
        std::printf("loops: %d BPM, %zu bars of 4/4, %zu samples each; pads at %.1f LUFS, backing %.1f; loudest "
                    "together %s, %.1f LUFS over 400 ms, %.1f under the quietest key's attack as the app mixes them (%s, %.1f "
                    "at volume %.1f)\n",
                    kTempo, kBars, kLoopLength, shift, shift - kBackingUnderPadsDb, loudest_set.c_str(),
                    loudest + shift + to_db(std::min(1.0, room)),
                    quietest - loudest - shift - to_db(kLoopsDuck) - to_db(std::min(1.0, room)),
                    quietest_key.c_str(), quietest, kKeyVolume);
    }

    {
        Asset pop{"fx/pop.ogg", Kind::fx, pop_sound(), 0.0};
        Asset boing{"fx/boing.ogg", Kind::fx, boing_sound(), 0.0};
        Asset sparkle{"fx/sparkle.ogg", Kind::fx, sparkle_sound(7), 0.0};
        // Chime: a celesta arpeggio C6 E6 G6 C7, each note mixed in at its own offset.
        Signal chime(ms_to_samples(1000), 0.0f);
        const std::array<int, 4> notes{84, 88, 91, 96};
        for (size_t i = 0; i < notes.size(); ++i) {
            FluidNote n;
            n.program = 8;
            n.key = notes[i];
            n.velocity = 90;
            n.hold = ms_to_samples(300);
            n.reverb = 50;
            n.length = chime.size();
            const Signal s = fluid.render(n);
            const size_t at = i * ms_to_samples(70);
            for (size_t j = 0; j + at < chime.size() && j < s.size(); ++j)
                chime[at + j] += s[j];
        }
        Asset chime_a{"fx/chime.ogg", Kind::fx, std::move(chime), 0.0};
        for (Asset* a : {&pop, &chime_a, &boing, &sparkle}) {
            finish_one_shot(a->pcm, 0, ms_to_samples(a == &pop ? 20 : 60), kFxLoudness, kCeilingDb);
            out.push_back(std::move(*a));
        }
        credits.fx.push_back({"fx/pop.ogg", "synthesised by make_assets: rising sine chirp, 0.2 s"});
        credits.fx.push_back({"fx/chime.ogg", "celesta arpeggio C6 E6 G6 C7, GM program 8 \"" +
                                                  fluid.preset_name(0, 8) + "\" from FluidR3_GM, 1 s"});
        credits.fx.push_back({"fx/boing.ogg", "synthesised by make_assets: wobbling spring twang, 0.75 s"});
        credits.fx.push_back({"fx/sparkle.ogg", "synthesised by make_assets: pentatonic bell pings from C6, 0.9 s"});
    }

    {
        // The demos play on the piano the keyboard starts with.
        const auto found = std::find_if(instruments.programs.begin(), instruments.programs.end(),
                                        [](const Instrument& i) { return i.name == "piano"; });
        if (found == instruments.programs.end())
            throw std::runtime_error(opt.instruments + ": no instrument named piano for the demos");
        const Instrument& piano = *found;
        for (const Phrase& p : demo_phrases()) {
            const std::vector<TimedNote> notes = schedule(p.notes);
            double lowered = 0.0;
            Asset a{"demo/" + p.name + ".ogg", Kind::demo,
                    play_phrase(fluid, piano, key_gain.at(piano.name), notes, &lowered), 0.0};
            scores[a.path] = notes;
            std::string about = p.about + "; " + fmt("%.1f", static_cast<double>(a.pcm.size()) / kRate) + " s";
            if (lowered > 0.0)
                about += fmt("; lowered %.1f dB as a whole", lowered) + fmt(" to keep its peak under %.0f dBFS", kNoteCeilingDb);
            credits.demos.push_back({a.path, about});
            out.push_back(std::move(a));
        }
        credits.demos_intro =
            "Melodies for the auto-play, rendered by make_assets on the same FluidR3_GM piano as `instruments/piano/`: "
            "GM program " + std::to_string(piano.program) + " \"" + fluid.preset_name(0, piano.program) + "\", velocity " +
            std::to_string(piano.velocity) + ", each note given the same gain as its key's file and sounding at the "
            "key's own pitch (C3 = MIDI 48). " + std::to_string(kDemoTempo) + " BPM, one beat " +
            fmt("%.1f", static_cast<double>(kDemoBeat) / kRate) + " s; each note is released at 90% of its value so "
            "repeated keys are heard struck again, and the last one rings " +
            fmt("%.1f", static_cast<double>(kDemoTail) / kRate) + " s past its value into a " +
            fmt("%.1f", static_cast<double>(kDemoFade) / kRate) + " s fade. The tunes are traditional and in the "
            "public domain.";
    }

    const fs::path root(opt.out);
    for (const auto& [clip, notes] : scores)
        write_score((root / clip).replace_extension(".json"), notes);
    bool ok = true;
    size_t total = 0, failed = 0;
    size_t backing_len = 0;
    for (const Asset& a : out)
        if (a.path == "loops/backing.ogg")
            backing_len = a.pcm.size();
    for (Asset& a : out) {
        const fs::path file = root / a.path;
        size_t clamped = 0;
        std::vector<int16_t> pcm;
        std::vector<unsigned char> ogg;
        // The codec can soften a slow attack's first millisecond below the onset threshold;
        // trim by what the decoder actually gives back until the onset is where we want it.
        for (int attempt = 0;; ++attempt) {
            pcm = quantise(a.pcm, &clamped);
            ogg = encode_vorbis(pcm, {opt.quality, serial_for(a.path), ""});
            write_bytes(file, ogg.data(), ogg.size());
            if (a.kind == Kind::loop || attempt == 4)
                break;
            const Decoded d = decode_with_stb(file.string());
            const Signal back = from_pcm16(d.pcm.data(), d.pcm.size());
            const size_t onset = find_onset(back);
            if (!d.ok || onset <= kPreroll + kPreroll / 2)
                break;
            advance(a.pcm, onset - kPreroll, kPreroll);
        }
        total += ogg.size();
        // Loops must all match the backing, and demos their score, not merely their own render length.
        const size_t want = a.kind == Kind::loop ? backing_len
                            : a.kind == Kind::demo ? phrase_length(scores.at(a.path))
                                                   : pcm.size();
        const auto score = scores.find(a.path);
        const Checked c = check(a, file, clamped, want, ogg.size(),
                                score == scores.end() ? std::vector<TimedNote>{} : score->second);
        std::puts(c.line.c_str());
        if (!c.ok) {
            ok = false;
            ++failed;
        }
    }
    if (fluid.render(probe) != probe_first) {
        std::puts("FAIL: the same note rendered twice came out different");
        ok = false;
        ++failed;
    }
    const std::string text = render_credits(credits);
    write_bytes(root / "CREDITS.md", text.data(), text.size());
    std::printf("%zu sound files, %.2f MB; %zu failed checks\n", out.size(), static_cast<double>(total) / 1e6, failed);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_assets: %s\n", e.what());
        return 2;
    }
}
