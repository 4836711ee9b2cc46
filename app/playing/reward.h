#pragma once
// A reward on an object (a lesson's phrase or end, a tune lesson's end): its particle
// effects burst, its children's too, and its sound plays.
#include "platform/audio/audio_player.h"
#include "platform/core/object.h"
#include "platform/fx/effects.h"

namespace lk {

inline void play_reward(SceneObject* on)
{
    if (!on)
        return;
    if (auto* light = on->get<ParticleEffect>())
        light->play(true);
    if (auto* sound = on->get<AudioPlayer>())
        sound->play();
}

}  // namespace lk
