#include "app/shell/state/parent_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/scene/json.h"

namespace lk {

namespace {

constexpr const char* kNames[] = {"letters", "doremi", "none"};
constexpr int64_t kMaxTuneId = int64_t{1} << 53;  // a JSON number every reader keeps exactly

// A tune as stored: its keys once each, and each press as [milliseconds, key's place] or,
// for a loop pad, [milliseconds, key's place, 1 or 0].
Json tune_json(const Tune& t)
{
    Json keys = Json::array(), presses = Json::array();
    std::vector<const std::string*> seen;
    for (const TunePress& p : t.presses) {
        size_t k = 0;
        while (k < seen.size() && *seen[k] != p.key)
            ++k;
        if (k == seen.size()) {
            seen.push_back(&p.key);
            keys.push_back(p.key);
        }
        Json press = {std::lround(static_cast<double>(p.delay) * 1000), k};
        if (p.loop >= 0)
            press.push_back(p.loop);
        presses.push_back(std::move(press));
    }
    return {{"id", t.id}, {"instrument", t.instrument}, {"keep", t.keep}, {"keys", keys},
            {"presses", presses}, {"loops_at_end", t.loops_at_end}};
}

bool short_path(const Json& v) { return v.is_string() && !v.get_ref<const std::string&>().empty() &&
                                        v.get_ref<const std::string&>().size() <= Tune::kMaxKeyPath; }

// The tune a stored object holds, or the first thing wrong with it.
std::string parse_tune(const Json& j, Tune& t)
{
    if (!j.is_object())
        return "expected a tune {\"id\", \"instrument\", \"keys\", \"presses\"}";
    const auto whole = [&](const char* key, int64_t lo, int64_t hi, int64_t& out) -> bool {
        if (!j.contains(key) || !j[key].is_number_integer() || j[key].get<int64_t>() < lo || j[key].get<int64_t>() > hi)
            return false;
        out = j[key].get<int64_t>();
        return true;
    };
    int64_t instrument = 0;
    if (!whole("id", 1, kMaxTuneId, t.id))
        return "id: expected a whole number from 1 to 2^53";
    if (!whole("instrument", 0, 1000, instrument))
        return "instrument: expected a whole number from 0 to 1000";
    t.instrument = static_cast<int32_t>(instrument);
    if (j.contains("keep")) {
        if (!j["keep"].is_boolean())
            return "keep: expected true or false";
        t.keep = j["keep"].get<bool>();
    }
    if (!j.contains("keys") || !j["keys"].is_array())
        return "keys: expected a list of key paths";
    const Json& keys = j["keys"];
    for (const Json& k : keys)
        if (!short_path(k))
            return "keys: expected paths of 1 to " + std::to_string(Tune::kMaxKeyPath) + " bytes";
    if (!j.contains("presses") || !j["presses"].is_array() || j["presses"].size() > Tune::kMaxPresses)
        return "presses: expected a list of at most " + std::to_string(Tune::kMaxPresses) + " presses";
    for (const Json& p : j["presses"]) {
        const bool good = p.is_array() && (p.size() == 2 || p.size() == 3) && p[0].is_number_integer() &&
                          p[0].get<int64_t>() >= 0 && p[0].get<int64_t>() <= int64_t{1000} * 3600 &&
                          p[1].is_number_unsigned() && p[1].get<uint64_t>() < keys.size() &&
                          (p.size() == 2 || (p[2].is_number_integer() && (p[2] == 0 || p[2] == 1)));
        if (!good)
            return "presses: " + p.dump().substr(0, 40) + " is not [milliseconds, key] or [milliseconds, key, 0 or 1]";
        TunePress press;
        press.delay = static_cast<float>(p[0].get<int64_t>()) / 1000.0f;
        press.key = keys[p[1].get<size_t>()].get<std::string>();
        press.loop = p.size() == 3 ? static_cast<int8_t>(p[2].get<int>()) : int8_t{-1};
        t.presses.push_back(std::move(press));
    }
    if (t.presses.empty())
        return "presses: a tune has at least one";
    if (j.contains("loops_at_end")) {
        const Json& l = j["loops_at_end"];
        if (!l.is_array() || l.size() > 64 || !std::all_of(l.begin(), l.end(), short_path))
            return "loops_at_end: expected a list of pad paths";
        for (const Json& pad : l)
            t.loops_at_end.push_back(pad.get<std::string>());
    }
    return "";
}

}  // namespace

std::string settings_text(const ParentSettings& s)
{
    Json j = Json::object();
    // Rounded in double: a float's nearest double would be stored as 0.30000001192092896.
    j["volume_cap"] = std::round(static_cast<double>(s.volume_cap) * 1000) / 1000;
    j["key_names"] = kNames[static_cast<int>(s.key_names)];
    j["back_quits"] = s.back_quits;
    j["midi"] = s.midi;
    j["stars"] = s.stars;
    Json tunes = Json::array();
    for (const Tune& t : s.tunes)
        tunes.push_back(tune_json(t));
    j["tunes"] = std::move(tunes);
    return j.dump() + "\n";
}

ParentSettings parse_settings(std::string_view text, std::string* problem)
{
    ParentSettings s;
    std::vector<std::string> faults;  // every one is named, in the file's order of keys
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        const Json j = Json::parse(text, nullptr, false);
        if (!j.is_object()) {
            faults.push_back("not a JSON object");
        } else {
            if (j.contains("volume_cap")) {
                const Json& v = j["volume_cap"];
                if (v.is_number() && std::isfinite(v.get<double>())) {
                    const double cap = v.get<double>();
                    const double kept = std::clamp(cap, double{ParentSettings::kMinVolumeCap}, 1.0);
                    s.volume_cap = static_cast<float>(kept);
                    if (kept != cap)
                        faults.push_back("volume_cap: " + v.dump() + " is " +
                                         (cap > 1 ? "more than 1" : "less than " + Json(std::round(kept * 1000) / 1000).dump()) +
                                         ", kept as " + Json(std::round(kept * 1000) / 1000).dump());
                } else {
                    faults.push_back("volume_cap: expected a number");
                }
            }
            if (j.contains("key_names")) {
                const Json& v = j["key_names"];
                const auto* name = v.is_string() ? v.get_ptr<const std::string*>() : nullptr;
                const auto it = name ? std::find(std::begin(kNames), std::end(kNames), *name) : std::end(kNames);
                if (it != std::end(kNames))
                    s.key_names = static_cast<KeyNames>(it - std::begin(kNames));
                else
                    faults.push_back("key_names: expected letters, doremi or none");
            }
            if (j.contains("stars")) {
                // Each good song number is kept; a bad one is named and left out.
                const Json& v = j["stars"];
                if (!v.is_array()) {
                    faults.push_back("stars: expected a list of song numbers");
                } else {
                    for (const Json& n : v) {
                        // A number past the catalogue shows on no card and harms nothing.
                        const bool good = n.is_number_integer() && n.get<int64_t>() >= 0 &&
                                          n.get<int64_t>() <= std::numeric_limits<int32_t>::max();
                        if (!good)
                            faults.push_back("stars: " + n.dump() + " is no song number");
                        else if (std::find(s.stars.begin(), s.stars.end(), n.get<int32_t>()) == s.stars.end())
                            s.stars.push_back(n.get<int32_t>());
                    }
                    std::sort(s.stars.begin(), s.stars.end());
                }
            }
            if (j.contains("tunes")) {
                // Each good tune is kept; a damaged one is named and left out.
                const Json& v = j["tunes"];
                if (!v.is_array()) {
                    faults.push_back("tunes: expected a list of tunes");
                } else {
                    for (size_t i = 0; i < v.size(); ++i) {
                        Tune t;
                        const std::string fault = parse_tune(v[i], t);
                        if (!fault.empty())
                            faults.push_back("tunes[" + std::to_string(i) + "]: " + fault);
                        else if (find_tune(s, t.id))
                            faults.push_back("tunes[" + std::to_string(i) + "]: a second tune of id " + std::to_string(t.id));
                        else
                            s.tunes.push_back(std::move(t));
                    }
                    if (s.tunes.size() > ParentSettings::kMaxTunes) {
                        faults.push_back("tunes: more than " + std::to_string(ParentSettings::kMaxTunes) +
                                         ", the newest kept");
                        s.tunes.erase(s.tunes.begin(), s.tunes.end() - ParentSettings::kMaxTunes);
                    }
                }
            }
            for (auto [key, flag] : {std::pair{"back_quits", &s.back_quits}, std::pair{"midi", &s.midi}}) {
                if (!j.contains(key))
                    continue;
                if (j[key].is_boolean())
                    *flag = j[key].get<bool>();
                else
                    faults.push_back(std::string(key) + ": expected true or false");
            }
        }
    }
    if (problem) {
        problem->clear();
        for (const std::string& f : faults)
            *problem += (problem->empty() ? "" : "; ") + f;
    }
    return s;
}

ParentSettings& parent_settings(App& app)
{
    ParentShared& p = app.shared<ParentShared>();
    if (!p.loaded) {
        p.loaded = true;
        ++p.version;
        std::string problem;
        p.settings = parse_settings(app.host().read_settings(), &problem);
        p.as_stored = p.settings;
        if (!problem.empty())
            app.diagnostic("settings: " + problem + "; the rest are kept");
    }
    return p.settings;
}

void reload_parent_settings(App& app)
{
    app.shared<ParentShared>().loaded = false;
    parent_settings(app);
}

void add_tune(ParentSettings& s, Tune tune)
{
    s.tunes.push_back(std::move(tune));
    while (s.tunes.size() > ParentSettings::kMaxTunes) {
        const auto oldest = std::find_if(s.tunes.begin(), s.tunes.end(), [](const Tune& t) { return !t.keep; });
        s.tunes.erase(oldest == s.tunes.end() ? s.tunes.end() - 1 : oldest);
    }
}

const Tune* find_tune(const ParentSettings& s, int64_t id)
{
    const auto it = std::find_if(s.tunes.begin(), s.tunes.end(), [&](const Tune& t) { return t.id == id; });
    return it == s.tunes.end() ? nullptr : &*it;
}

Tune* find_tune(ParentSettings& s, int64_t id)
{
    return const_cast<Tune*>(find_tune(std::as_const(s), id));
}

ParentSettings merge_settings(const ParentSettings& as_read, const ParentSettings& mine, const ParentSettings& stored)
{
    ParentSettings out = stored;
    if (mine.volume_cap != as_read.volume_cap)
        out.volume_cap = mine.volume_cap;
    if (mine.key_names != as_read.key_names)
        out.key_names = mine.key_names;
    if (mine.back_quits != as_read.back_quits)
        out.back_quits = mine.back_quits;
    if (mine.midi != as_read.midi)
        out.midi = mine.midi;
    auto has = [](const std::vector<int32_t>& v, int32_t n) { return std::find(v.begin(), v.end(), n) != v.end(); };
    for (int32_t n : mine.stars)
        if (!has(as_read.stars, n) && !has(out.stars, n))
            out.stars.push_back(n);
    std::erase_if(out.stars, [&](int32_t n) { return has(as_read.stars, n) && !has(mine.stars, n); });
    std::sort(out.stars.begin(), out.stars.end());
    // Tunes by id: this copy's new ones after the store's, its deletions and its marks over them.
    std::erase_if(out.tunes, [&](const Tune& t) { return find_tune(as_read, t.id) && !find_tune(mine, t.id); });
    for (const Tune& t : mine.tunes) {
        const Tune* before = find_tune(as_read, t.id);
        if (Tune* there = find_tune(out, t.id)) {
            if (before && before->keep != t.keep)
                there->keep = t.keep;
        } else if (!before) {
            add_tune(out, t);
        }
    }
    return out;
}

void store_parent_settings(App& app)
{
    ParentShared& p = app.shared<ParentShared>();
    parent_settings(app);
    // Over what the store holds now, which another copy of the app may have changed since.
    std::string problem;
    const ParentSettings stored = parse_settings(app.host().read_settings(), &problem);
    p.settings = merge_settings(p.as_stored, p.settings, stored);
    ++p.version;
    std::string error;
    if (!app.host().write_settings(settings_text(p.settings), &error)) {
        app.diagnostic("settings not kept: " + error);
        return;
    }
    p.as_stored = p.settings;
}

}  // namespace lk
