#include "app/playing/surface.h"

#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_player.h"
#include "platform/fx/effects.h"
#include "platform/scene/type_builder.h"

namespace lk {

void Sliders::start()
{
    SceneObject& self = object();
    for (size_t i = 0; i < self.child_count(); ++i)
        if (auto* player = self.child(i).get<AudioPlayer>())
            player->set_own_listener_volume(true);
    Slider* control = nullptr;
    if (SceneObject* o = slider.get())
        control = o->get<Slider>();
    const SlidersShared& kept = app().shared<SlidersShared>();
    if (kept.chosen) {
        VolumeChange(kept.volume);
        if (control)
            control->set_value_without_notify(kept.volume);
    } else if (auto* engine = app().service<AudioEngine>()) {
        // Until the child moves it, every other sound sits where the slider starts.
        engine->set_listener_volume(control ? control->value() : 1.0f);
    }
}

void Sliders::VolumeChange(float value)
{
    SceneObject& self = object();
    for (size_t i = 0; i < self.child_count(); ++i)
        if (auto* player = self.child(i).get<AudioPlayer>())
            player->set_volume(value);
    SlidersShared& kept = app().shared<SlidersShared>();
    kept.chosen = true;
    kept.volume = value;
    if (auto* engine = app().service<AudioEngine>())
        engine->set_listener_volume(value);
}

void Sliders::describe(TypeBuilder<Sliders>& b)
{
    b.field("slider", &Sliders::slider)
        .op("VolumeChange", &Sliders::VolumeChange, Range{0, 1})
        .class_field("volume", &SlidersShared::volume)
        .check([](const Sliders& s) -> std::string {
            if (SceneObject* o = s.slider.get(); o && !o->get<Slider>())
                return "slider '" + o->path() + "' has no Slider";
            return "";
        });
}

void sound_click::pointer_enter()
{
    object().require<AudioPlayer>().play();
    object().require<ParticleEffect>().play(true);
}

void sound_click::describe(TypeBuilder<sound_click>& b)
{
    b.requires_component<AudioPlayer>().requires_component<ParticleEffect>();
}

void anim::pointer_enter() { object().require<Animation>().play(); }

void anim::describe(TypeBuilder<anim>& b)
{
    b.requires_component<Animation>().check([](const anim& a) -> std::string {
        const Animation* an = a.object().get<Animation>();
        if (!an)
            return "";
        for (const auto& c : an->clips)
            if (c.name == an->default_clip)
                return "";
        return "needs its Animation's clip to name one of its animations";
    });
}

}  // namespace lk
