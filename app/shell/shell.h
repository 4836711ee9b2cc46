#pragma once
// The app shell: the mode menu, the fading scene change, the panel toggle and the rating link.
#include <cstdint>
#include <string>

#include "platform/fx/effects.h"
#include "platform/scene/registry.h"
#include "platform/ui/theme.h"
#include "platform/ui/widgets.h"

namespace lk {

// Changes the mode scene at once.
class Menu final : public Behaviour {
public:
    LK_KIND(Menu)
    void Record();
    void Song();
    static void describe(TypeBuilder<Menu>& b);
};

// Starts the fade-out and changes the scene by name in the same call; the fade's end event
// asks for a second load by build index, which only happens if the old scene still runs.
class levelchanger final : public Behaviour {
public:
    LK_KIND(levelchanger)
    Ref<Animator> animator;

    void FadeToLevel(int32_t levelIndex);
    void Song();
    void Record();
    void OnFadeComplate();
    static void describe(TypeBuilder<levelchanger>& b);

private:
    int32_t levelToLoad = 0;
};

// Shows or hides a panel of four images and two labels together.
class Game final : public Behaviour {
public:
    LK_KIND(Game)
    Ref<Image> game, exit_button, puzzle, realpiano;
    Ref<Text> puzzle_text, realpiano_text;
    Weak<SceneObject> here;  // marks the tile of the mode the child is in, shown with the panel

    void SetActiveTrue() { set_all(true); }
    void SetActiveFalse() { set_all(false); }
    bool back() override;  // closes the panel when it is shown
    static void describe(TypeBuilder<Game>& b);

private:
    void set_all(bool on);
};

// The rating link: opens the store's details page of the given app.
class UIEvents final : public Behaviour {
public:
    LK_KIND(UIEvents)
    void RateUsButtonEvent(const std::string& appID);
    static void describe(TypeBuilder<UIEvents>& b);
};

// The product's colours for what the engine draws itself (the lesson's glow, sliders, the
// dropdown's text), named by role in the app's theme file (app/shell/theme.json), whose
// palette the scene files are generated from. LoadError for a file that cannot be used.
Theme load_theme(const std::string& path);

}  // namespace lk
