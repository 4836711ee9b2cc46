#include "app/playing/surface.h"

#include "platform/audio/audio_player.h"
#include "platform/fx/effects.h"
#include "platform/scene/type_builder.h"

namespace lk {

void Sliders::VolumeChange(float value)
{
    SceneObject& self = object();
    for (size_t i = 0; i < self.child_count(); ++i)
        if (auto* player = self.child(i).get<AudioPlayer>())
            player->set_volume(value);
}

void Sliders::describe(TypeBuilder<Sliders>& b) { b.op("VolumeChange", &Sliders::VolumeChange, Range{0, 1}); }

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
