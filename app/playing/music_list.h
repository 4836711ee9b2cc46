#pragma once
// The instrument selector: cycles the keyboard through the instruments of its table (one row
// per instrument, written into the scene from app/playing/instruments.json) by giving every
// key the clip at its position in the new instrument's list.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/app.h"
#include "platform/scene/registry.h"
#include "platform/services/ads.h"
#include "platform/ui/widgets.h"

namespace lk {

class MusicList final : public Behaviour {
public:
    LK_KIND(MusicList)
    // The table, one entry per instrument in cycle order: its clip list (clip i for child i),
    // its label and the demo variant its chains run (read by AutoPlay).
    std::vector<std::vector<ClipPtr>> music;
    std::vector<std::string> labels;
    std::vector<std::string> demos;
    Ref<Text> text;
    // Optional: the image that shows the instrument as a picture, and its picture for each list.
    Ref<Image> picture;
    std::vector<Picture> pictures;
    int32_t currentInstrument = 1;

    int32_t instrument_count() const { return static_cast<int32_t>(labels.size()); }
    // The demo variant of instrument `n`; "" for a number outside the table.
    std::string_view demo_of(int32_t n) const;

    void start() override;
    void changeInstrument();
    // Plays on instrument `n` from now on (a kept tune's): no advertisement comes with it, as
    // the child did not ask for a change. A number outside the table changes nothing.
    void select(int32_t n);
    static void describe(TypeBuilder<MusicList>& b);

private:
    void show_picture(int32_t instrument);
    // Gives each of the first `count` children the clip of the instrument's list (moved ahead
    // in the decoder), calling `after_each` after each one's clip is set.
    void give_clips(int32_t instrument, size_t count, const std::function<void()>& after_each);
    // Shows instrument `n` (a row of the table) and gives the keys its clips: the child's
    // instrument from now on.
    void switch_to(int32_t n, const std::function<void()>& after_each);
};

// The instrument the child chose, kept across scene changes: a scene that starts shows it.
struct MusicShared : SharedState {
    int32_t instrument = 0;
};

// The advertising adapter on "AdsPanel": a banner in that object's rectangle (it gives the
// service the area at start), one interstitial at a time, and the back key quits.
class AdsAdapter final : public Behaviour {
public:
    LK_KIND(AdsAdapter)
    void start() override;
    void update() override;

    void RequestInterstitial();
    void ShowInterstitialIfLoaded();
    static void describe(TypeBuilder<AdsAdapter>& b);

private:
    static AdRequest request();
    std::shared_ptr<InterstitialAd> interstitial;
};

}  // namespace lk
