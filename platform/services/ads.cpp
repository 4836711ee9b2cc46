#include "platform/services/ads.h"

namespace lk {

namespace {

std::string describe(const AdRequest& r)
{
    std::string out;
    for (const auto& d : r.test_devices)
        out += " test-device=" + d;
    if (r.child_directed)
        out += " child-directed";
    if (r.non_personalized)
        out += " non-personalized";
    if (!r.max_content_rating.empty())
        out += " max-rating=" + r.max_content_rating;
    return out;
}

}  // namespace

void AdsService::initialize(const std::string& app_id)
{
    initialized_ = true;
    report("initialize " + app_id);
}

BannerAd& AdsService::create_banner(const std::string& unit_id, AdSize, AdPosition)
{
    banner_ = std::make_unique<BannerAd>();
    banner_->service_ = this;
    banner_->unit_ = unit_id;
    report("banner create " + unit_id + " full-width bottom");
    return *banner_;
}

void BannerAd::load(const AdRequest& request)
{
    load_started_ = service_->now();
    service_->report("banner load " + unit_ + describe(request));
}

bool BannerAd::loaded() const
{
    return service_->test_ && load_started_ >= 0 && service_->now() >= load_started_ + AdsService::kLoadSeconds;
}

std::shared_ptr<InterstitialAd> AdsService::create_interstitial(const std::string& unit_id)
{
    auto ad = std::make_shared<InterstitialAd>();
    ad->service_ = this;
    ad->unit_ = unit_id;
    ad->id_ = next_id_++;
    report("interstitial create " + unit_id + " #" + std::to_string(ad->id_));
    return ad;
}

void InterstitialAd::load(const AdRequest& request)
{
    load_started_ = service_->now();
    service_->report("interstitial load #" + std::to_string(id_) + describe(request));
}

bool InterstitialAd::is_loaded() const
{
    const bool loaded = service_->test_ && load_started_ >= 0 && service_->now() >= load_started_ + AdsService::kLoadSeconds;
    service_->report("interstitial is-loaded #" + std::to_string(id_) + (loaded ? " yes" : " no"));
    return loaded;
}

void InterstitialAd::show()
{
    if (shown_) {
        service_->report("interstitial show #" + std::to_string(id_) + " ignored (already shown)");
        return;
    }
    shown_ = true;
    service_->report("interstitial show #" + std::to_string(id_));
    service_->present(*this);
}

void AdsService::present(InterstitialAd& ad)
{
    // Kept alive while on screen, even if the adapter drops it meanwhile.
    showing_ = ad.shared_from_this();
    app_->set_overlay([this] { close_interstitial(); });
}

void AdsService::close_interstitial()
{
    if (!showing_)
        return;
    report("interstitial closed #" + std::to_string(showing_->id()));
    showing_.reset();
    app_->clear_overlay();
}

}  // namespace lk
