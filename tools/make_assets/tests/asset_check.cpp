// Measures the sound files the app ships against targets.h, as the free-play scene plays them:
// each key's and loop's loudness, the loops' balance against the keys, and the cat. Prints
// every figure; exits 1 when a target is missed.
//   asset_check [ASSETS_DIR [SCENE_FILE]]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/playing/keys.h"
#include "codec.h"
#include "dsp.h"
#include "levels.h"
#include "targets.h"

namespace fs = std::filesystem;
using namespace assets;
using nlohmann::json;

namespace {

// Every clip decoded at once, as the app holds them: 16-bit mono at 48 kHz, 26.84 MiB before
// the cat and the loops were remade. No clip may grow.
constexpr size_t kDecodedBudgetBytes = 28141532;

int faults = 0;

void expect(bool ok, const std::string& what)
{
    if (!ok) {
        ++faults;
        std::printf("FAIL %s\n", what.c_str());
    }
}

std::string fmt(const char* f, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// What the scene makes of the clips: which keys the keyboard can play and how loud, which pads
// loop and which of them silence each other.
struct Scene {
    std::set<std::string> key_clips;
    std::vector<double> key_volumes;
    std::vector<std::pair<std::string, int>> loops;  // clip, group (0: none)
    std::string backing;
};

void visit(const json& object, Scene& s)
{
    const json* player = nullptr;
    const json* pad = nullptr;
    bool backing = false;
    const json components = object.value("components", json::array());
    for (const json& c : components) {
        const std::string kind = c.value("kind", "");
        if (kind == "AudioPlayer")
            player = &c;
        else if (kind == "Pad")
            pad = &c;
        else if (kind == "BackingTrack")
            backing = true;
        else if (kind == "MusicList")
            for (const auto& [field, value] : c.items())
                if (field.rfind("music", 0) == 0 && value.is_array())
                    for (const json& clip : value)
                        s.key_clips.insert(clip.get<std::string>());
    }
    if (player && backing)
        s.backing = player->value("clip", "");
    if (player && pad) {
        if (pad->value("Loop", false))
            s.loops.emplace_back(player->value("clip", ""), pad->value("GruoupNo", 0));
        else
            s.key_volumes.push_back(player->value("volume", 1.0));
    }
    for (const json& child : object.value("children", json::array()))
        visit(child, s);
}

Scene read_scene(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot read");
    const json doc = json::parse(in);
    Scene s;
    for (const json& o : doc.at("objects"))
        visit(o, s);
    if (s.key_clips.empty() || s.key_volumes.empty() || s.loops.empty() || s.backing.empty())
        throw std::runtime_error(path + ": no keyboard, loop pads or backing track found");
    return s;
}

Signal load(const fs::path& file)
{
    const Decoded d = decode_with_stb(file.string());
    if (!d.ok)
        throw std::runtime_error(file.string() + ": " + d.error);
    return from_pcm16(d.pcm.data(), d.pcm.size());
}

struct Range {
    double lo = 1e9, hi = -1e9;
    void add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    std::string str() const { return fmt("%.1f", lo) + ".." + fmt("%.1f", hi); }
};

// Memory first, then the keys, the loops and their balance against the keys, then the cat.
int run(const fs::path& assets_dir, const std::string& scene_file)
{
    const Scene scene = read_scene(scene_file);

    size_t decoded = 0;
    for (const auto& e : fs::recursive_directory_iterator(assets_dir))
        if (e.path().extension() == ".ogg")
            decoded += 2 * load(e.path()).size();
    std::printf("every clip decoded: %.2f MiB (at most %.2f)\n", static_cast<double>(decoded) / 1048576.0,
                static_cast<double>(kDecodedBudgetBytes) / 1048576.0);
    expect(decoded <= kDecodedBudgetBytes, "the clips together decode larger than before");

    // Keys: the first 400 ms from the attack at the keyboard's volume, and the whole clip.
    const double key_volume = *std::min_element(scene.key_volumes.begin(), scene.key_volumes.end());
    expect(std::fabs(key_volume - kKeyVolume) < 1e-6,
           "the keyboard plays at " + fmt("%.2f", key_volume) + ", the loops were levelled for " + fmt("%.2f", kKeyVolume));
    std::map<std::string, Range> attack, integrated;
    std::map<std::string, Signal> cat;
    double quietest = 1e9;
    std::string quietest_key;
    std::vector<double> soundfont_attacks, key_attacks;  // at full volume; as the keyboard plays them
    for (const std::string& clip : scene.key_clips) {
        const Signal x = load(assets_dir / clip);
        const std::string instrument = fs::path(clip).parent_path().filename().string();
        const double a = attack_loudness(x, key_volume);
        attack[instrument].add(a);
        key_attacks.push_back(a);
        integrated[instrument].add(integrated_loudness(x));
        if (a < quietest) {
            quietest = a;
            quietest_key = clip;
        }
        if (instrument == "cat")
            cat[fs::path(clip).stem().string()] = x;
        else
            soundfont_attacks.push_back(a - to_db(key_volume));
    }
    std::printf("keys, LUFS: first 400 ms at volume %.2f | integrated\n", key_volume);
    for (const auto& [name, r] : attack)
        std::printf("  %-13s %s | %s\n", name.c_str(), r.str().c_str(), integrated[name].str().c_str());

    // Loops: each pad alone over its backing, everything together, and the loudest set the
    // pad groups allow, against the quietest key.
    const Signal backing = load(assets_dir / scene.backing);
    std::vector<Signal> loops;
    std::vector<int> groups;
    std::vector<std::string> names;
    for (const auto& [clip, group] : scene.loops) {
        loops.push_back(load(assets_dir / clip));
        groups.push_back(group);
        names.push_back(fs::path(clip).stem().string());
    }
    const double backing_lufs = integrated_loudness(backing);
    double pad_mean = 0.0;
    for (const Signal& l : loops)
        pad_mean += integrated_loudness(l) / static_cast<double>(loops.size());
    std::printf("loops, integrated LUFS: backing %.1f; pads (alone | over the backing | loudest 400 ms over it):\n",
                backing_lufs);
    Signal all = backing;
    for (size_t i = 0; i < loops.size(); ++i) {
        expect(loops[i].size() == backing.size(), names[i] + ": not as long as the backing");
        Signal with(backing);
        for (size_t j = 0; j < with.size() && j < loops[i].size(); ++j) {
            with[j] += loops[i][j];
            all[j] += loops[i][j];
        }
        const double own = integrated_loudness(loops[i]);
        std::printf("  %-7s %6.1f | %6.1f | %6.1f\n", names[i].c_str(), own, integrated_loudness(with),
                    loudest_moment({&with}));
        expect(std::fabs(own - pad_mean) <= kLoopBalanceDb,
               names[i] + ": " + fmt("%.1f", own - pad_mean) + " dB off the pads' mean");
    }
    expect(std::fabs(pad_mean - backing_lufs - kBackingUnderPadsDb) <= kLoopBalanceDb,
           "the backing is " + fmt("%.1f", pad_mean - backing_lufs) + " dB under the pads");
    std::printf("  all seven at once (the groups never allow it): integrated %.1f, loudest 400 ms %.1f\n",
                integrated_loudness(all), loudest_moment({&all}));

    std::vector<int> with_backing{0};
    with_backing.insert(with_backing.end(), groups.begin(), groups.end());
    double loudest = -200.0;
    std::string loudest_set;
    for (const auto& set : loops_together(with_backing)) {
        std::vector<const Signal*> pads;
        bool with = false;
        std::string label;
        for (size_t i : set) {
            if (i == 0)
                with = true;
            else
                pads.push_back(&loops[i - 1]);
            if (!label.empty())
                label += '+';
            label += i == 0 ? std::string("backing") : names[i - 1];
        }
        if (const double m = loudest_mixed(pads, with ? &backing : nullptr); m > loudest) {
            loudest = m;
            loudest_set = label;
        }
    }
    // As the app plays them: shared by the sounding pads, and stepped back under a key.
    const double margin = quietest - loudest - to_db(kLoopsDuck);
    std::printf("  loudest together as mixed: %s, loudest 400 ms %.1f (%.1f under a key's attack)\n",
                loudest_set.c_str(), loudest, loudest + to_db(kLoopsDuck));
    // One pad alone over the backing, against a key.
    std::vector<double> keys_sorted = key_attacks;
    std::sort(keys_sorted.begin(), keys_sorted.end());
    const double median_key = keys_sorted.empty() ? quietest : keys_sorted[keys_sorted.size() / 2];
    for (size_t i = 0; i < loops.size(); ++i) {
        const double alone = loudest_mixed({&loops[i]}, &backing);
        expect(std::fabs(alone - median_key) <= kPadPresenceDb,
               names[i] + " alone is " + fmt("%.1f", alone) + " LUFS, a key " + fmt("%.1f", median_key));
    }
    std::printf("key over the loops: %.1f dB (quietest key %s, %.1f; target %.1f to %.1f)\n", margin,
                quietest_key.c_str(), quietest, kKeyOverLoopsDb, kKeyOverLoopsDb + kKeyOverLoopsSlackDb);
    expect(margin >= kKeyOverLoopsDb, "a key stands only " + fmt("%.1f", margin) + " dB above the loops");
    expect(margin <= kKeyOverLoopsDb + kKeyOverLoopsSlackDb, "the loops are quieter than the keys need");

    // The cat, key by key.
    std::sort(soundfont_attacks.begin(), soundfont_attacks.end());
    const double key_attack = soundfont_attacks.empty() ? kMeowAttackLoudness : soundfont_attacks[soundfont_attacks.size() / 2];
    std::printf("cat (soundfont keys' median first 400 ms %.1f LUFS at full volume):\n"
                "  key   meow Hz  cents  centroid  >1k   >4k   glide start/top/end Hz  top at  rise ms  first 400 ms\n",
                key_attack);
    for (size_t i = 0; i < lk::keys::kCount; ++i) {
        const std::string key(lk::keys::kNames[i]);
        const auto it = cat.find(key);
        expect(it != cat.end(), "no cat clip for " + key);
        if (it == cat.end())
            continue;
        const Signal& x = it->second;
        const double want = midi_hz(lk::keys::kLowestMidi + static_cast<int>(i) + kCatTranspose);
        const double f0 = main_pitch(x, 60.0, 1600.0);
        const double off = f0 > 0.0 ? cents(f0, want) : 9999.0;
        const std::vector<double> power = power_spectrum(x);
        const double centroid = spectral_centroid(power);
        const double above1k = energy_share_above(power, 1000.0);
        const double above4k = energy_share_above(power, 4000.0);
        const Glide g = glide(x);
        const double level = window_loudness(x, 0, kMomentaryWindow);
        std::printf("  %-5s %7.1f  %+5.0f  %7.0f  %.2f  %.3f  %5.0f/%5.0f/%5.0f       %.2f  %6.0f  %6.1f\n", key.c_str(), f0,
                    off, centroid, above1k, above4k, g.start_hz, g.top_hz, g.end_hz, g.top_at, g.rise_ms, level);
        std::vector<std::string> missed;
        auto want_that = [&](bool ok, const std::string& what) {
            if (!ok)
                missed.push_back(what);
        };
        want_that(std::fabs(off) <= kCatPitchToleranceCents, fmt("%+.0f cents off its note", off));
        want_that(centroid >= kCatMinCentroidHz, fmt("energy centred at %.0f Hz", centroid));
        want_that(above1k >= kCatMinShareAbove1k, fmt("%.2f of the energy above 1 kHz", above1k));
        want_that(above4k >= kCatMinShareAbove4k, fmt("%.3f above 4 kHz", above4k));
        want_that(g.top_hz >= kCatMinGlide * g.start_hz && g.top_hz >= kCatMinGlide * g.end_hz,
                  "no rise and fall of brightness");
        want_that(g.top_at >= kCatTopFrom && g.top_at <= kCatTopTo, fmt("brightest at %.2f of the call", g.top_at));
        want_that(g.rise_ms >= kCatMinRiseMs, fmt("full voice after only %.0f ms", g.rise_ms));
        want_that(std::fabs(level - key_attack) <= kMeowAttackToleranceDb, fmt("first 400 ms at %.1f LUFS", level));
        std::string all;
        for (const std::string& m : missed)
            all += (all.empty() ? "" : ", ") + m;
        expect(missed.empty(), "cat " + key + ": " + all);
    }
    std::printf("%s\n", faults ? "asset check FAILED" : "asset check passed");
    return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const fs::path assets_dir = argc > 1 ? argv[1] : LK_SOURCE_ROOT "/assets";
        const std::string scene = argc > 2 ? argv[2] : LK_SOURCE_ROOT "/app/shell/scenes/record_mode.json";
        return run(assets_dir, scene);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "asset_check: %s\n", e.what());
        return 2;
    }
}
