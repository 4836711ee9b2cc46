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
    std::string error;
    if (!app.host().write_settings(settings_text(p.settings), &error)) {
        app.diagnostic("settings not kept: " + error);
        return;
    }
    p.as_stored = p.settings;
}

}  // namespace lk
