#pragma once
// Our own local advertising service: the calls a real one offers (initialise, a banner,
// interstitials loaded with a request and shown), without any network. Out of the box it has
// no network to reach, so nothing ever loads and nothing is shown: the app a child meets has
// no advertising on its screen. Asked for its test network (set_test_network, the program's
// `--ads test`), loading completes after a short delay on the app's clock, a shown
// interstitial is a full-screen, clearly labelled test placeholder that a touch closes, and
// every call is reported as an "ad" line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app.h"

namespace lk {

// What a request asks of the ad network. An app for children marks every request as
// directed at children, asks for no personalised ads (no advertising identifier goes with
// it) and limits the content to a rating: the service passes each on with the request.
struct AdRequest {
    std::vector<std::string> test_devices;
    bool child_directed = false;
    bool non_personalized = false;
    std::string max_content_rating;  // "G", "PG", "T", "MA"; empty: the network's default
};

enum class AdSize { full_width };
enum class AdPosition { bottom };

class AdsService;

class BannerAd {
public:
    void load(const AdRequest& request);
    bool loaded() const;
    const std::string& unit_id() const { return unit_; }

private:
    friend class AdsService;
    AdsService* service_ = nullptr;
    std::string unit_;
    double load_started_ = -1;
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    void load(const AdRequest& request);
    bool is_loaded() const;
    // Shows it full-screen once; later requests for the same ad change nothing.
    void show();
    int id() const { return id_; }
    bool shown() const { return shown_; }

private:
    friend class AdsService;
    AdsService* service_ = nullptr;
    std::string unit_;
    int id_ = 0;
    double load_started_ = -1;
    bool shown_ = false;
};

class AdsService {
public:
    static constexpr std::string_view kService = "advertising service";  // as App::require_service names it
    static constexpr double kLoadSeconds = 1.0;

    explicit AdsService(App& app) : app_(&app) {}

    // The test network: ads load, show and are reported. Set before the adapter starts.
    void set_test_network(bool on) { test_ = on; }
    bool test_network() const { return test_; }

    void initialize(const std::string& app_id);
    BannerAd& create_banner(const std::string& unit_id, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> create_interstitial(const std::string& unit_id);

    bool initialized() const { return initialized_; }
    const BannerAd* banner() const { return banner_.get(); }
    // The interstitial on screen, if any.
    const InterstitialAd* showing() const { return showing_.get(); }
    // The object whose rectangle the banner fills, given by the app; the banner runs along
    // the bottom of the screen while there is none (or once it has ended with its scene).
    void set_banner_area(SceneObject* area) { banner_area_ = area; }
    const SceneObject* banner_area() const { return banner_area_.get(); }
    void close_interstitial();

private:
    friend class BannerAd;
    friend class InterstitialAd;
    void report(const std::string& line)
    {
        if (test_)
            app_->ad(line);
    }
    double now() const { return app_->now(); }
    void present(InterstitialAd& ad);

    App* app_;
    bool initialized_ = false;
    bool test_ = false;
    std::unique_ptr<BannerAd> banner_;
    std::shared_ptr<InterstitialAd> showing_;
    Weak<SceneObject> banner_area_;
    int next_id_ = 1;
};

}  // namespace lk
