#pragma once
#include "platform/core/scene.h"
#include "platform/services/ads.h"
#include "platform/ui/screen.h"

namespace lk {

// What the advertising service has on screen, added over a scene's draw list: once the banner
// has loaded, a small "Test banner" label inside the service's banner area (along the bottom
// if it has none); while an interstitial is shown, a full-screen placeholder over everything.
void add_ads_overlay(const AdsService& ads, DrawList& list);
// The same; the scene is not read (the service knows its banner area). Kept for callers
// that still pass one.
inline void add_ads_overlay(const AdsService& ads, const Scene* /*scene*/, DrawList& list) { add_ads_overlay(ads, list); }

}  // namespace lk
