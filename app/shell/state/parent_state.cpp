#include "app/shell/state/parent_state.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/json.h"

namespace lk {

namespace {

constexpr const char* kNames[] = {"letters", "doremi", "none"};

}  // namespace

std::string settings_text(const ParentSettings& s)
{
    Json j = Json::object();
    j["volume_cap"] = std::round(s.volume_cap * 1000) / 1000;
    j["key_names"] = kNames[static_cast<int>(s.key_names)];
    j["back_quits"] = s.back_quits;
    j["midi"] = s.midi;
    return j.dump() + "\n";
}

ParentSettings parse_settings(std::string_view text, std::string* problem)
{
    ParentSettings s;
    std::string why;
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        const Json j = Json::parse(text, nullptr, false);
        if (!j.is_object()) {
            why = "not a JSON object";
        } else {
            if (j.contains("volume_cap")) {
                const Json& v = j["volume_cap"];
                if (v.is_number() && std::isfinite(v.get<double>()))
                    s.volume_cap = std::clamp(v.get<float>(), ParentSettings::kMinVolumeCap, 1.0f);
                else
                    why = "volume_cap: expected a number";
            }
            if (j.contains("key_names")) {
                const Json& v = j["key_names"];
                const auto* name = v.is_string() ? v.get_ptr<const std::string*>() : nullptr;
                const auto it = name ? std::find(std::begin(kNames), std::end(kNames), *name) : std::end(kNames);
                if (it != std::end(kNames))
                    s.key_names = static_cast<KeyNames>(it - std::begin(kNames));
                else
                    why = "key_names: expected letters, doremi or none";
            }
            if (j.contains("back_quits")) {
                if (j["back_quits"].is_boolean())
                    s.back_quits = j["back_quits"].get<bool>();
                else
                    why = "back_quits: expected true or false";
            }
            if (j.contains("midi")) {
                if (j["midi"].is_boolean())
                    s.midi = j["midi"].get<bool>();
                else
                    why = "midi: expected true or false";
            }
        }
    }
    if (problem)
        *problem = why;
    return s;
}

ParentSettings& parent_settings(App& app)
{
    ParentShared& p = app.shared<ParentShared>();
    if (!p.loaded) {
        p.loaded = true;
        std::string problem;
        p.settings = parse_settings(app.host().read_settings(), &problem);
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

void store_parent_settings(App& app)
{
    std::string error;
    if (!app.host().write_settings(settings_text(parent_settings(app)), &error))
        app.diagnostic("settings not kept: " + error);
}

}  // namespace lk
