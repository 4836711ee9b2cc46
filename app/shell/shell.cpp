#include "app/shell/shell.h"

#include "app/config/settings.h"
#include "platform/core/errors.h"
#include "platform/scene/json_file.h"
#include "platform/scene/type_builder.h"

namespace lk {

void Menu::Record() { app().request_load("Record_Mode"); }
void Menu::Song() { app().request_load("Song_Mode"); }

void Menu::describe(TypeBuilder<Menu>& b) { b.op("Record", &Menu::Record).op("Song", &Menu::Song); }

void levelchanger::FadeToLevel(int32_t levelIndex)
{
    levelToLoad = levelIndex;
    animator->set_trigger("FadeOut");
}

void levelchanger::Song()
{
    FadeToLevel(0);
    app().request_load("Song_Mode");
}

void levelchanger::Record()
{
    FadeToLevel(1);
    app().request_load("Record_Mode");
}

void levelchanger::OnFadeComplate()
{
    // A change that cannot happen must not leave the screen black over a running scene.
    if (!app().request_load(levelToLoad))
        animator->set_trigger("FadeIn");
}

void levelchanger::describe(TypeBuilder<levelchanger>& b)
{
    b.required("animator", &levelchanger::animator)
        .state("levelToLoad", &levelchanger::levelToLoad)
        .op("FadeToLevel", &levelchanger::FadeToLevel, Range{0, 1000})
        .op("Song", &levelchanger::Song)
        .op("Record", &levelchanger::Record)
        .op("OnFadeComplate", &levelchanger::OnFadeComplate);
}

void Game::set_all(bool on)
{
    game->set_enabled(on);
    exit_button->set_enabled(on);
    puzzle->set_enabled(on);
    realpiano->set_enabled(on);
    puzzle_text->set_enabled(on);
    realpiano_text->set_enabled(on);
    if (SceneObject* mark = here.get())
        if (auto* image = mark->get<Image>())
            image->set_enabled(on);
}

bool Game::back()
{
    if (!game->enabled())
        return false;
    SetActiveFalse();
    return true;
}

void Game::describe(TypeBuilder<Game>& b)
{
    b.required("game", &Game::game)
        .required("exit_button", &Game::exit_button)
        .required("puzzle", &Game::puzzle)
        .required("realpiano", &Game::realpiano)
        .required("puzzle_text", &Game::puzzle_text)
        .required("realpiano_text", &Game::realpiano_text)
        .field("here", &Game::here)
        .op("SetActiveTrue", &Game::SetActiveTrue)
        .op("SetActiveFalse", &Game::SetActiveFalse);
}

void UIEvents::RateUsButtonEvent(const std::string& appID)
{
    // Appended as given: the identifier is scene content, fixed in the binding.
    app().open_url(std::string(settings::kStorePagePrefix) + appID);
}

void UIEvents::describe(TypeBuilder<UIEvents>& b) { b.op("RateUsButtonEvent", &UIEvents::RateUsButtonEvent); }

Theme load_theme(const std::string& path)
{
    const Json doc = read_json_file(path);
    auto fail = [&](const std::string& where, const std::string& what) {
        return LoadError(path + ": " + where + ": " + what);
    };
    if (!doc.is_object() || !doc.contains("palette") || !doc["palette"].is_object() || !doc.contains("engine") ||
        !doc["engine"].is_object())
        throw fail("-", "expected {\"palette\": {name: [r, g, b, a]}, \"engine\": {role: name}}");
    const Json& palette = doc["palette"];
    auto colour = [&](const char* role) {
        const Json& engine = doc["engine"];
        const std::string where = std::string("engine.") + role;
        if (!engine.contains(role) || !engine[role].is_string())
            throw fail(where, "expected the name of a palette colour");
        const std::string name = engine[role].get<std::string>();
        if (!palette.contains(name))
            throw fail(where, "no colour '" + name + "' in the palette");
        const Json& c = palette[name];
        if (!c.is_array() || c.size() != 4)
            throw fail("palette." + name, "expected [r, g, b, a] of numbers 0..1");
        float v[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!c[i].is_number() || !(c[i].get<double>() >= 0 && c[i].get<double>() <= 1))
                throw fail("palette." + name, "expected [r, g, b, a] of numbers 0..1");
            v[i] = c[i].get<float>();
        }
        return Color{v[0], v[1], v[2], v[3]};
    };
    Theme t;
    t.glow = colour("glow");
    t.slider_fill = colour("slider_fill");
    t.slider_knob = colour("slider_knob");
    t.slider_ring = colour("slider_ring");
    t.dropdown_text = colour("dropdown_text");
    return t;
}

}  // namespace lk
