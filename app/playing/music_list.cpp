#include "app/playing/music_list.h"

#include <algorithm>

#include "app/config/settings.h"
#include "app/shell/state/parent_state.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/decode_queue.h"
#include "platform/core/scene.h"
#include "platform/scene/type_builder.h"

namespace lk {

namespace {

// The object the advertising adapter sits on; its rectangle is the banner's area.
constexpr const char* kAdsPanel = "AdsPanel";

}  // namespace

void MusicList::start()
{
    currentInstrument = 0;
    text->text = labels[0];
    show_picture(0);
    // The child's instrument carries over a mode change; no advertisement comes with it.
    const int32_t kept = app().shared<MusicShared>().instrument;
    if (kept > 0 && kept < instrument_count())
        switch_to(kept, {});
}

void MusicList::give_clips(int32_t instrument, size_t count, const std::function<void()>& after_each)
{
    SceneObject& self = object();
    const std::vector<ClipPtr>& list = music[static_cast<size_t>(instrument)];
    if (auto* library = app().service<ClipLibrary>())
        library->queue().to_front(std::span<const ClipPtr>(list.data(), std::min(list.size(), count)));
    for (size_t i = 0; i < count; ++i) {
        if (i >= list.size())
            throw SceneError("music[" + std::to_string(instrument) + "] has no clip for child " + std::to_string(i));
        self.child(i).require<AudioPlayer>().set_clip(list[i]);
        if (after_each)
            after_each();
    }
}

void MusicList::show_picture(int32_t instrument)
{
    if (Image* image = picture.get(); image && static_cast<size_t>(instrument) < pictures.size())
        image->sprite = pictures[static_cast<size_t>(instrument)];
}

void MusicList::changeInstrument()
{
    const int32_t n = currentInstrument;
    if (n >= 0 && n < instrument_count())
        switch_to(n + 1 == instrument_count() ? 0 : n + 1, [&] {
            if (n == 0)
                scene().require<AdsAdapter>(kAdsPanel).ShowInterstitialIfLoaded();
        });
    scene().require<AdsAdapter>(kAdsPanel).RequestInterstitial();
}

void MusicList::select(int32_t n)
{
    if (n < 0 || n >= instrument_count() || n == currentInstrument)
        return;
    switch_to(n, {});
}

void MusicList::switch_to(int32_t n, const std::function<void()>& after_each)
{
    text->text = labels[static_cast<size_t>(n)];
    show_picture(n);
    give_clips(n, object().child_count(), after_each);
    currentInstrument = n;
    app().shared<MusicShared>().instrument = n;
}

std::string_view MusicList::demo_of(int32_t n) const
{
    return n >= 0 && static_cast<size_t>(n) < demos.size() ? std::string_view(demos[static_cast<size_t>(n)]) : "";
}

void MusicList::describe(TypeBuilder<MusicList>& b)
{
    b.required("labels", &MusicList::labels)
        .field("music", &MusicList::music)
        .field("demos", &MusicList::demos)
        .required("text", &MusicList::text)
        .field("picture", &MusicList::picture)
        .field("pictures", &MusicList::pictures)
        .state("currentInstrument", &MusicList::currentInstrument)
        .class_field("instrument", &MusicShared::instrument)
        .op("changeInstrument", &MusicList::changeInstrument)
        .check([](const MusicList& m) -> std::string {
            const SceneObject& self = m.object();
            const size_t count = m.labels.size();
            if (count == 0)
                return "labels holds no instrument: give one label per instrument";
            if (m.music.size() != count)
                return "music holds " + std::to_string(m.music.size()) + " clip lists for " + std::to_string(count) +
                       " labels: give one list per instrument";
            for (size_t l = 0; l < count; ++l)
                if (m.music[l].size() < self.child_count())
                    return "music[" + std::to_string(l) + "] holds " + std::to_string(m.music[l].size()) +
                           " clips for " + std::to_string(self.child_count()) + " children";
            if (!m.demos.empty() && m.demos.size() != count)
                return "demos holds " + std::to_string(m.demos.size()) + " names for " + std::to_string(count) +
                       " labels: give one per instrument, or none";
            for (const auto& child : self.children())
                if (!child->get<AudioPlayer>())
                    return "child '" + child->name() + "' has no AudioPlayer";
            if (!m.pictures.empty() && m.pictures.size() != count)
                return "pictures holds " + std::to_string(m.pictures.size()) + " names: give one per instrument, or none";
            if (!m.pictures.empty() && !m.picture)
                return "pictures needs picture, the image that shows them";
            return "";
        });
}

// Every request as child-directed app rules want it: directed at children, no personalised
// ads, general-audience content only.
AdRequest AdsAdapter::request()
{
    AdRequest r;
    r.test_devices = {"SIMULATOR"};
    r.child_directed = true;
    r.non_personalized = true;
    r.max_content_rating = "G";
    return r;
}

void AdsAdapter::start()
{
    AdsService& s = app().require_service<AdsService>();
    s.set_banner_area(&object());  // the banner fills this object's rectangle
    // Without a network the strip is the app's again: not drawn, and no touch lands on it.
    if (!s.test_network())
        if (auto* strip = object().get<Image>())
            strip->set_enabled(false);
    s.initialize(settings::kAdAppId);
    s.create_banner(settings::kAdBannerUnitId, AdSize::full_width, AdPosition::bottom).load(request());
    RequestInterstitial();
}

void AdsAdapter::update()
{
    // Only where a grown-up chose it: a palm on Back must not leave the app.
    if (app().input().key_down(Key::back) && parent_settings(app()).back_quits)
        app().quit();
}

void AdsAdapter::RequestInterstitial()
{
    // The one held before is dropped without any further call to it.
    interstitial = app().require_service<AdsService>().create_interstitial(settings::kAdInterstitialUnitId);
    interstitial->load(request());
}

void AdsAdapter::ShowInterstitialIfLoaded()
{
    if (interstitial && interstitial->is_loaded())
        interstitial->show();
}

void AdsAdapter::describe(TypeBuilder<AdsAdapter>& b)
{
    b.property<int32_t>("interstitial", [](const AdsAdapter& a) { return a.interstitial ? a.interstitial->id() : 0; })
        .op("RequestInterstitial", &AdsAdapter::RequestInterstitial)
        .op("ShowInterstitialIfLoaded", &AdsAdapter::ShowInterstitialIfLoaded)
        .check([](const AdsAdapter& a) -> std::string {
            return a.object().name() == kAdsPanel ? "" : std::string("belongs on the object named ") + kAdsPanel;
        });
}

}  // namespace lk
