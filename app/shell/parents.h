#pragma once
// The grown-ups' corner: behind a gate a young child cannot pass (a sum to answer), a panel
// that holds the volume cap, the names the keys show, whether the back key leaves the app,
// and the rating link. The choices are kept between runs (app/playing/parent_state.h).
#include <cstdint>

#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

// Asks a sum with four answers to pick from: the right one opens the corner, a wrong one
// closes the gate (the next opening asks another). The back key, when it does not leave the
// app, closes the gate, the corner or the mode panel, whichever is open.
class ParentGate final : public Behaviour {
public:
    LK_KIND(ParentGate)
    Ref<SceneObject> gate;    // shown while the sum is asked
    Ref<SceneObject> corner;  // shown once it is answered
    Ref<Text> question;
    Ref<Text> answer1, answer2, answer3, answer4;
    Weak<SceneObject> menu;  // carries the Game that closes the mode panel on the back key

    void start() override;
    void update() override;
    void Open();
    void Answer(int32_t choice);  // 1 to 4
    void Close();
    static void describe(TypeBuilder<ParentGate>& b);

private:
    int32_t right = 0;  // which answer is the sum
    uint32_t asked = 0;
};

// The corner's controls, and what the settings do to the scene: the master volume, the
// key names shown.
class ParentCorner final : public Behaviour {
public:
    LK_KIND(ParentCorner)
    Ref<Slider> volume_cap;
    Ref<Image> letters, doremi, no_names;  // the three key-name choices
    Ref<Image> back_key;                   // the back key's choice
    Ref<Text> back_key_text;
    Weak<SceneObject> key_names_of;  // the object with the scene's noteeraser, if it has one

    void start() override;
    void CapChange(float cap);
    void KeyNamesChange(int32_t choice);  // 0 letters, 1 do-re-mi, 2 none
    void BackKeyToggle();
    static void describe(TypeBuilder<ParentCorner>& b);

private:
    void apply();
    void show_choices();
    Color chosen_{}, not_chosen_{};  // the choices' colours as the scene gives them
};

void register_parent_types(Registry& registry);

}  // namespace lk
