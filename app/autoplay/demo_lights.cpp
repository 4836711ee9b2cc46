#include "app/autoplay/demo_lights.h"

#include <algorithm>
#include <cmath>

#include "app/autoplay/autoplay.h"
#include "app/autoplay/state/autoplay_state.h"
#include "app/playing/keys.h"
#include "app/playing/pad.h"
#include "platform/audio/audio_player.h"
#include "platform/core/errors.h"
#include "platform/scene/json.h"
#include "platform/scene/json_file.h"
#include "platform/scene/type_builder.h"

namespace lk {

namespace {

constexpr size_t kMaxNotes = 10000;
constexpr double kMaxSeconds = 600;

}  // namespace

std::vector<DemoNote> demo_notes(const Json& doc, const std::string& name)
{
    auto fail = [&](const std::string& where, const std::string& what) {
        return LoadError(name + ": " + where + ": " + what);
    };
    if (!doc.is_object() || !doc.contains("notes") || !doc["notes"].is_array())
        throw fail("-", "expected {\"notes\": [[key, attack, release], ...]}");
    const Json& list = doc["notes"];
    if (list.size() > kMaxNotes)
        throw fail("notes", "expected at most " + std::to_string(kMaxNotes) + " notes");
    std::vector<DemoNote> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "notes[" + std::to_string(i) + "]";
        const Json& n = list[i];
        if (!n.is_array() || n.size() != 3 || !n[0].is_string() || !n[1].is_number() || !n[2].is_number())
            throw fail(where, "expected [key name, attack seconds, release seconds]");
        DemoNote d{n[0].get<std::string>(), n[1].get<double>(), n[2].get<double>()};
        if (!keys::chromatic_index(d.key))
            throw fail(where, "expected a key name (C3 ... E4, C3_1 ... D4_1)");
        if (!(d.on >= 0 && d.off >= d.on && d.off <= kMaxSeconds))
            throw fail(where, "expected 0 <= attack <= release <= " + std::to_string(static_cast<int>(kMaxSeconds)));
        out.push_back(std::move(d));
    }
    return out;
}

void DemoLights::start()
{
    const auto* library = app().service<ClipLibrary>();
    for (size_t i = 0; i < object().child_count(); ++i) {
        SceneObject& el = object().child(i);
        const auto* auto_play = el.get<AutoPlay>();
        const auto* player = el.get<AudioPlayer>();
        if (!auto_play || !player || !player->clip() || !library)
            continue;
        std::string file = library->assets_dir() + "/" + player->clip()->name;
        if (const size_t dot = file.rfind('.'); dot != std::string::npos)
            file.replace(dot, std::string::npos, ".json");
        // A demo without its notes still plays; it only lights nothing.
        try {
            notes_[auto_play] = demo_notes(read_json_file(file), file);
        } catch (const LoadError& e) {
            app().diagnostic(std::string("demo lights: ") + e.what());
        }
    }
}

void DemoLights::update()
{
    const AutoPlayShared& s = app().shared<AutoPlayShared>();
    std::vector<std::string>& now = now_;  // kept between frames, so a frame allocates nothing
    now.clear();
    if (const AutoPlay* current = s.locked ? s.currentAuto.get() : nullptr) {
        const auto it = notes_.find(current);
        const auto* player = current->object().get<AudioPlayer>();
        if (it != notes_.end() && player && player->playing()) {
            const double t = player->position();
            for (const DemoNote& n : it->second)
                if (t >= n.on && t < n.off)
                    now.push_back(n.key);
        }
    }
    light(now);
}

void DemoLights::end() { light({}); }

void DemoLights::light(const std::vector<std::string>& keys)
{
    if (keys == lit_)
        return;
    auto set = [&](const std::string& key, bool on) {
        for (const auto& k : keyboard->children())
            if (k->name() == key)
                if (auto* pad = k->get<Pad>())
                    pad->lit = on;
    };
    for (const std::string& k : lit_)
        set(k, false);
    for (const std::string& k : keys)
        set(k, true);
    lit_ = keys;
}

void DemoLights::describe(TypeBuilder<DemoLights>& b)
{
    b.required("keyboard", &DemoLights::keyboard).state("lit", &DemoLights::lit_);
}

}  // namespace lk
