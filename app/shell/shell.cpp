#include "app/shell/shell.h"

#include "app/config/settings.h"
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
}

void Game::describe(TypeBuilder<Game>& b)
{
    b.required("game", &Game::game)
        .required("exit_button", &Game::exit_button)
        .required("puzzle", &Game::puzzle)
        .required("realpiano", &Game::realpiano)
        .required("puzzle_text", &Game::puzzle_text)
        .required("realpiano_text", &Game::realpiano_text)
        .op("SetActiveTrue", &Game::SetActiveTrue)
        .op("SetActiveFalse", &Game::SetActiveFalse);
}

void UIEvents::RateUsButtonEvent(const std::string& appID)
{
    // Appended as given: the identifier is scene content, fixed in the binding.
    app().open_url(std::string(settings::kStorePagePrefix) + appID);
}

void UIEvents::describe(TypeBuilder<UIEvents>& b) { b.op("RateUsButtonEvent", &UIEvents::RateUsButtonEvent); }

void register_shell_types(Registry& r)
{
    r.add<Menu>(&Menu::describe);
    r.add<levelchanger>(&levelchanger::describe);
    r.add<Game>(&Game::describe);
    r.add<UIEvents>(&UIEvents::describe);
}

Theme app_theme()
{
    Theme t;
    t.glow = {1, 0.8f, 0.1f, 1};  // warm gold around the next key of a lesson
    t.slider_fill = {0.36f, 0.62f, 0.95f, 1};
    t.slider_knob = {1, 1, 1, 1};
    t.slider_ring = {0.25f, 0.45f, 0.8f, 1};
    t.dropdown_text = {0.2f, 0.2f, 0.3f, 1};
    return t;
}

}  // namespace lk
