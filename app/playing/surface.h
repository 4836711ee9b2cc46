#pragma once
// The rest of the playing surface: the volume slider's target and the touch decorations.
#include "platform/core/app.h"
#include "platform/scene/registry.h"

namespace lk {

// Sets the volume of the audio players on its object's direct children (the keys), and the
// listener's volume over every other sound (loops, demos, decorations), so the child's slider
// governs all the child hears, under the grown-ups' cap. The child's choice is kept for the
// run: a scene that starts takes it, and shows it on `slider`.
class Sliders final : public Behaviour {
public:
    LK_KIND(Sliders)
    Weak<SceneObject> slider;  // the slider bound to VolumeChange, if the scene says which

    void start() override;
    void VolumeChange(float value);
    static void describe(TypeBuilder<Sliders>& b);
};

// The child's volume, kept across scene changes; unset until the child moves the slider.
struct SlidersShared : SharedState {
    bool chosen = false;
    float volume = 1;
};

// A decoration that answers a touch with its sound and a burst of particles.
class sound_click final : public Behaviour {
public:
    LK_KIND(sound_click)
    bool handles_pointer_enter() const override { return true; }
    void pointer_enter() override;
    static void describe(TypeBuilder<sound_click>& b);
};

// A decoration that answers a touch with its animation.
class anim final : public Behaviour {
public:
    LK_KIND(anim)
    bool handles_pointer_enter() const override { return true; }
    void pointer_enter() override;
    static void describe(TypeBuilder<anim>& b);
};

}  // namespace lk
