#pragma once
// The rest of the playing surface: the volume slider's target and the touch decorations.
#include "platform/scene/registry.h"

namespace lk {

// Sets the volume of the audio players on its object's direct children.
class Sliders final : public Behaviour {
public:
    LK_KIND(Sliders)
    void VolumeChange(float value);
    static void describe(TypeBuilder<Sliders>& b);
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
