// The driver's command parser on a live headless app: each input is a script, run line by
// line against a fresh run of the app with the real mixer (the scene files, clips and song
// book are read once, in a static). Any script must leave the app alive.
//
// Kept fast and harmless: frames are capped per input (a `frames 1000000000` or a `wait`
// runs what is left of the budget, and loads only happen at frames), and `shot` paints into
// memory at no more than 96 x 96 pixels, never into a file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/backends/headless/headless.h"
#include "platform/backends/headless/painter.h"
#include "platform/services/ads_overlay.h"
#include "platform/ui/screen.h"

namespace {

// Two seconds of virtual time at 60 fps: presses, fades, loads and the first notes of a demo
// or a take run in it. A frame of the whole app under the sanitizers takes about 0.1 ms, so
// an input that uses it all stays near 15 ms.
constexpr uint64_t kFramesPerInput = 120;
constexpr int kMaxShotSide = 96;

// The headless runner, up to a budget of frames.
class BudgetRunner final : public lk::FrameRunner {
public:
    BudgetRunner(lk::FrameRunner& inner, uint64_t budget) : inner_(&inner), left_(budget) {}
    void run_frames(uint64_t count) override
    {
        const uint64_t n = std::min(count, left_);
        left_ -= n;
        inner_->run_frames(n);
    }
    double fps() const override { return inner_->fps(); }

private:
    lk::FrameRunner* inner_;
    uint64_t left_;
};

struct Shared {
    lk::AppParts parts{LK_SOURCE_DIR};
    lk::SoftPainter painter{lk::font_path(LK_SOURCE_DIR)};
    std::vector<uint8_t> pixels;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Shared* shared = new Shared;  // lives for the process: reading the assets is slow
    lk::AppParts& parts = shared->parts;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::ostream nowhere(nullptr);  // the driver's lines are not what is tested here
    lk::Driver driver(parts.registry, nowhere, nowhere);
    // As AppParts::make_app, without building every scene again to check it: the first input's
    // run did that, and it is most of an input's time.
    static bool checked = false;
    if (!checked) {
        parts.make_app(driver, true);
        checked = true;
    } else {
        parts.app = std::make_unique<lk::App>(driver, *parts.scenes);
        parts.app->provide<lk::AudioEngine>(&parts.audio);
        parts.app->provide<lk::SongBook>(&parts.songs);
        parts.ads = std::make_unique<lk::AdsService>(*parts.app);
        parts.app->provide<lk::AdsService>(parts.ads.get());
    }
    // As the driver's test scripts do, a first line "# args: --scene NAME" picks the scene.
    const std::string args = "# args: --scene ";
    std::string scene;
    if (text.starts_with(args))
        scene = text.substr(args.size(), text.find('\n') == std::string::npos ? std::string::npos
                                                                               : text.find('\n') - args.size());
    try {
        parts.start(scene);
    } catch (const lk::LoadError&) {
        parts.start();
    }
    lk::HeadlessRunner runner(*parts.app, 60, &parts.audio);
    BudgetRunner budget(runner, kFramesPerInput);
    driver.attach(*parts.app, budget);
    driver.set_input(parts.input);
    driver.shot = [&](const std::string&, int width, int height) -> std::string {
        lk::DrawList list;
        const int w = std::min(width, kMaxShotSide), h = std::min(height, kMaxShotSide);
        if (const lk::Scene* scene = parts.app->scene())
            lk::build_draw_list(*scene, w, h, list);
        list.width = w;
        list.height = h;
        lk::add_ads_overlay(*parts.ads, parts.app->scene(), list);
        std::string error;
        return shared->painter.paint(list, shared->pixels, &error) ? "" : error;
    };

    std::istringstream script(text);
    driver.run(script);

    // The app ends before the next input makes its own; the parts read once stay, and the
    // mixer takes every command left (the players' last stops too), so no input hands any
    // state on to the next.
    parts.app.reset();
    parts.ads.reset();
    std::vector<float> block(2 * lk::HeadlessRunner::kBlock);
    do
        parts.audio.mixer().mix(block.data(), lk::HeadlessRunner::kBlock);
    while (!parts.audio.flush());
    parts.audio.mixer().mix(block.data(), lk::HeadlessRunner::kBlock);
    return 0;
}
