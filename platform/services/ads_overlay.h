#pragma once
#include "platform/core/scene.h"
#include "platform/services/ads.h"
#include "platform/ui/screen.h"

namespace lk {

// What the advertising service has on screen, added over a scene's draw list: once the banner
// has loaded, a small "Test banner" label inside the object named AdsPanel (along the bottom
// if there is none); while an interstitial is shown, a full-screen placeholder over everything.
void add_ads_overlay(const AdsService& ads, const Scene* scene, DrawList& list);

}  // namespace lk
