#pragma once
// The grown-ups' corner: behind a gate a young child cannot pass (a sum to answer), a panel
// that holds the volume cap, the names the keys show, whether the back key leaves the app,
// and the rating link. The choices are kept between runs (app/shell/state/parent_state.h).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

// The gate to the grown-ups' corner. The padlock opens it only after a hold (its Button's
// hold), and it asks for three digits written as words ("three, eight, one"), drawn anew at
// every opening, tapped on a keypad of ten: one chance in a thousand for a child tapping at
// random. Two wrong answers in a row and the padlock rests a minute, greyed and filling back
// up as the minute goes. The back key closes the gate or the corner.
class ParentGate final : public Behaviour {
public:
    LK_KIND(ParentGate)
    static constexpr int kDigits = 3;
    static constexpr int kTries = 2;           // wrong answers in a row before the rest
    static constexpr double kRestSeconds = 60;

    Ref<SceneObject> gate;    // shown while the question is asked
    Ref<SceneObject> corner;  // shown once it is answered
    Ref<Text> question;       // the digits as words
    Ref<Text> entry;          // what has been tapped so far
    Weak<SceneObject> padlock;  // the button that opens the gate: greyed while it rests

    void start() override;
    void update() override;
    bool back() override;
    void Open();
    void Digit(int32_t digit);  // 0 to 9
    void Close();
    static void describe(TypeBuilder<ParentGate>& b);

private:
    void show_entry();
    void show_rest();
    std::string asked_;    // the digits asked, as "381"
    std::string entered_;  // the digits tapped
    Weak<Button> padlock_button_;  // the padlock's, found at start
    Weak<Image> padlock_image_;
    FillMethod padlock_fill_ = FillMethod::none;  // its own, given back after a rest
};

// The gate's class-wide state: the rest outlives a scene change, so a child cannot reset it
// by changing mode, and the questions come from one generator for the run.
struct GateShared : SharedState {
    std::mt19937 random;
    bool seeded = false;
    int32_t wrong = 0;         // wrong answers in a row
    double rest_until = -1;    // the app's clock when the padlock wakes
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
    // MIDI keyboards, shown only where the host must ask leave to listen to them.
    Weak<SceneObject> midi;
    Weak<SceneObject> midi_text;
    std::vector<Weak<SceneObject>> midi_row;
    Weak<SceneObject> key_names_of;  // the object with the scene's noteeraser, if it has one

    // A slider's drag makes hundreds of changes: the cap sounds at once, and is kept once the
    // slider has rested kCapRest seconds (or the corner's scene ends).
    static constexpr float kCapRest = 0.4f;
    void start() override;
    void end() override;
    void CapChange(float cap);
    void KeyNamesChange(int32_t choice);  // 0 letters, 1 do-re-mi, 2 none
    void BackKeyToggle();
    void MidiToggle();
    // The settings were changed elsewhere (another page of the app): read, show and apply them.
    void Refresh();
    static void describe(TypeBuilder<ParentCorner>& b);

private:
    void apply();
    void show_choices();
    Color chosen_{}, not_chosen_{};  // the choices' colours as the scene gives them
    uint32_t cap_moves_ = 0;   // the volume slider's moves: the cap is kept once it rests
    bool cap_unkept_ = false;  // moved since it was last kept
};

}  // namespace lk
