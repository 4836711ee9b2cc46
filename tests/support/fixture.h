#pragma once
// Test support: an app over scenes given as JSON text, with a host that records every line.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/register.h"
#include "app/headless_app.h"
#include "platform/audio/audio_engine.h"
#include "platform/core/app.h"
#include "platform/scene/loader.h"
#include "platform/ui/shapes.h"

namespace lk::test {

class RecordingHost final : public Host {
public:
    std::vector<std::string> lines;  // "log x", "scene x", "url x", "quit", "ad x"
    std::vector<std::string> diagnostics;

    void log(std::string_view l) override { lines.push_back("log " + std::string(l)); }
    void scene_loaded(std::string_view n) override { lines.push_back("scene " + std::string(n)); }
    void open_url(std::string_view a) override { lines.push_back("url " + std::string(a)); }
    void quit() override { lines.push_back("quit"); }
    void ad(std::string_view l) override { lines.push_back("ad " + std::string(l)); }
    void diagnostic(std::string_view l) override { diagnostics.push_back(std::string(l)); }
};

// Scenes from JSON text, in build order.
class TextScenes final : public SceneSource {
public:
    TextScenes(const Registry& registry, ClipLibrary& clips) : loader_(registry, clips) {}
    void add(const std::string& json_text)
    {
        docs_.push_back(Json::parse(json_text));
        names_.push_back(docs_.back()["scene"].get<std::string>());
    }
    size_t scene_count() const override { return docs_.size(); }
    std::string scene_name(size_t i) const override { return names_.at(i); }
    std::unique_ptr<Scene> build(App& app, size_t i) override { return loader_.build(app, docs_.at(i), names_.at(i)); }

private:
    SceneLoader loader_;
    std::vector<Json> docs_;
    std::vector<std::string> names_;
};

// A whole number from the environment (soak lengths, seeds), or `fallback` when unset.
inline uint64_t env_number(const char* name, uint64_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Two plain pictures for the engine's own tests ("play", a triangle, and "stop", a rounded
// square, drawn as the product draws them); the product's pictures are the app's to test.
inline void add_test_pictures()
{
    const Ink white = Ink::of({1, 1, 1, 1});
    add_picture("play", {shapes::polygon({{0.28f, 0.12f}, {0.94f, 0.5f}, {0.28f, 0.88f}}, white)});
    add_picture("stop", {shapes::box(0.2f, 0.2f, 0.6f, 0.6f, 0.1f, white)});
}

// A folder of small test clips, made once per test run: t/0.25.wav, t/0.255.wav, t/0.5.wav,
// t/1.wav and t/2.wav (silent, 8 kHz mono, of those lengths in seconds). 0.255 s ends between
// two frames at 60 fps, as real clips do.
inline std::string test_assets()
{
    // Removed when the test process ends.
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[] {
        // One folder per process: CTest runs test processes side by side.
        const std::string d = ::testing::TempDir() + "/lk_test_assets_" + std::to_string(::getpid());
        std::filesystem::create_directories(d + "/t");
        for (const char* len : {"0.25", "0.255", "0.5", "1", "2"})
            write_wav(d + "/t/" + len + ".wav", std::vector<int16_t>(static_cast<size_t>(std::stod(len) * 8000), 0),
                      8000, 1);
        std::ofstream(d + "/t/broken.ogg") << "not a clip";
        return d;
    }()};
    return folder.path;
}

// An app over test scenes with a 60 fps virtual clock, silent (positions follow the clock).
class AppFixture : public ::testing::Test {
protected:
    AppFixture() : clips(test_assets()), scenes(registry, clips)
    {
        register_all_types(registry);
    }

    // Adds scenes (JSON text) to the build order; the first one is loaded by start().
    void scene(const std::string& json_text) { scenes.add(json_text); }
    void start(size_t index = 0)
    {
        app = std::make_unique<App>(host, scenes);
        if (mixer)
            app->provide<AudioEngine>(mixer.get());
        ads = std::make_unique<AdsService>(*app);
        ads->set_test_network(true);  // the adapter's calls show as ad lines
        app->provide<AdsService>(ads.get());
        app->load_now(index);
    }
    // Before start(): positions come from a real mixer rendered on the virtual clock.
    void use_mixer() { mixer = std::make_unique<AudioEngine>(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++frame_count;
            const double t = static_cast<double>(frame_count) / 60.0;
            if (mixer) {
                const auto target = static_cast<uint64_t>(std::llround(t * 48000));
                std::vector<float> block(2 * 256);
                while (mixed < target) {
                    const auto m = static_cast<uint32_t>(std::min<uint64_t>(256, target - mixed));
                    mixer->mixer().mix(block.data(), m);
                    mixed += m;
                }
            }
            app->frame(t);
        }
    }
    SceneObject& obj(const std::string& path)
    {
        SceneObject* o = app->scene()->find_path(path);
        if (!o)
            throw std::runtime_error("test scene has no " + path);
        return *o;
    }
    template <class T>
    T& get(const std::string& path)
    {
        return obj(path).require<T>();
    }
    // What the loader says of a scene file's text ("t.json: ..."), or "" when it builds.
    std::string fault(const std::string& text)
    {
        SilentHost silent;
        TextScenes none(registry, clips);
        App bare(silent, none);
        try {
            SceneLoader(registry, clips).build(bare, Json::parse(text), "t.json");
        } catch (const LoadError& e) {
            return e.what();
        }
        return "";
    }

    Registry registry;
    ClipLibrary clips;
    TextScenes scenes;
    RecordingHost host;
    std::unique_ptr<AudioEngine> mixer;  // before app: it outlives the players
    uint64_t mixed = 0;
    std::unique_ptr<App> app;
    std::unique_ptr<AdsService> ads;
    uint64_t frame_count = 0;
};

// Runs a driver script against the shipped scenes; returns everything it printed.
struct ScriptResult {
    std::string out;
    std::string diagnostics;
    int status = 0;
};
// test_ads: the advertising service's test network (ads load, show and print ad lines).
inline ScriptResult run_script(const std::string& script, const std::string& scene = "", bool test_ads = false)
{
    std::ostringstream out, diag;
    HeadlessApp happ(LK_SOURCE_DIR, out, diag);
    if (test_ads)
        happ.use_test_ads();
    happ.start(scene);
    std::istringstream in(script);
    ScriptResult r;
    r.status = happ.run_script(in);
    r.out = out.str();
    r.diagnostics = diag.str();
    return r;
}

// When a pitch first sounds strongly: the first 100 ms window, stepping by 50 ms, in which
// its Goertzel magnitude reaches 60% of its loudest. Notes that overlap keep apart by pitch.
inline double first_heard(const std::vector<float>& stereo, int rate, double freq)
{
    const size_t win = static_cast<size_t>(rate) / 10, step = static_cast<size_t>(rate) / 20;
    const size_t frames = stereo.size() / 2;
    std::vector<double> mags;
    const double c = 2 * std::cos(2 * std::numbers::pi * freq / rate);
    for (size_t s = 0; s + win <= frames; s += step) {
        double s1 = 0, s2 = 0;
        for (size_t i = s; i < s + win; ++i) {
            const double s0 = stereo[2 * i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        mags.push_back(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)));
    }
    const double peak = mags.empty() ? 0 : *std::max_element(mags.begin(), mags.end());
    if (peak < 1.0)
        return -1;  // never sounded
    for (size_t k = 0; k < mags.size(); ++k)
        if (mags[k] >= 0.6 * peak)
            return static_cast<double>(k * step) / rate;
    return -1;
}

// How a loop that joined others lines up with them in a mix. `together` are looping clips
// started from their first frame at one moment (a loop and the backing track it started);
// `joining` started later and should be in step with them. Works on the left channel of an
// interleaved stereo mix that is a plain sum (below the limiter's knee).
struct LoopJoin {
    int64_t start = -1;    // the frame of the mix where `together` began
    int64_t joined = -1;   // where the joining loop was first heard
    int64_t offset = 0;    // how far out of step it is, in frames: 0 is in step to the sample
    double error = 0;      // mean square difference at that offset
    double runner_up = 0;  // the same at the best other offset, for contrast
};

inline float loop_sample(const Clip& c, int64_t frame)
{
    const auto len = static_cast<int64_t>(c.frames());
    const int64_t i = ((frame % len) + len) % len;
    return static_cast<float>(c.samples[static_cast<size_t>(i) * static_cast<size_t>(c.channels)]) / 32768.0f;
}

// The loops sound at their volumes in the mix: `after` gives those of `together` once the
// joining loop sounds (pads share their room), `joining_gain` that of the joining loop.
inline LoopJoin loop_join(const std::vector<float>& stereo, const std::vector<const Clip*>& together,
                          const Clip& joining, int64_t search = 2400, const std::vector<double>& after = {},
                          double joining_gain = 1)
{
    LoopJoin j;
    const auto frames = static_cast<int64_t>(stereo.size() / 2);
    auto x = [&](int64_t t) { return static_cast<double>(stereo[2 * static_cast<size_t>(t)]); };
    auto base = [&](int64_t t, int64_t start) {
        double v = 0;
        for (const Clip* c : together)
            v += loop_sample(*c, t - start);
        return v;
    };
    int64_t onset = 0;
    while (onset < frames && std::fabs(x(onset)) < 1e-4)
        ++onset;
    const int64_t settle = 480;  // past any fade-in
    if (onset + settle + 4096 >= frames)
        return j;
    double best = 1e300;
    for (int64_t s = std::max<int64_t>(0, onset - 400); s <= onset + 50; ++s) {
        double e = 0;
        for (int64_t t = onset + settle; t < onset + settle + 2048; ++t)
            e += (x(t) - base(t, s)) * (x(t) - base(t, s));
        if (e < best) {
            best = e;
            j.start = s;
        }
    }
    int64_t t = onset + settle + 2048;
    while (t < frames && std::fabs(x(t) - base(t, j.start)) < 2e-3)
        ++t;
    // Half a second of the joined mix: long enough to take in notes of the joining loop,
    // not just a quiet stretch of it where every offset matches.
    const int64_t from = t + settle, to = std::min(from + 24000, frames);
    if (to - from < 4096)
        return j;
    j.joined = t;
    auto base_after = [&](int64_t u) {
        double v = 0;
        for (size_t i = 0; i < together.size(); ++i)
            v += (i < after.size() ? after[i] : 1.0) * loop_sample(*together[i], u - j.start);
        return v;
    };
    std::vector<double> residual(static_cast<size_t>(to - from));
    for (int64_t u = from; u < to; ++u)
        residual[static_cast<size_t>(u - from)] = (x(u) - base_after(u)) / joining_gain;
    std::vector<double> err;
    for (int64_t d = -search; d <= search; ++d) {
        double e = 0;
        for (int64_t u = from; u < to; ++u) {
            const double diff = residual[static_cast<size_t>(u - from)] - loop_sample(joining, u - j.start - d);
            e += diff * diff;
        }
        err.push_back(e / static_cast<double>(to - from));
    }
    const auto at = static_cast<int64_t>(std::min_element(err.begin(), err.end()) - err.begin());
    j.offset = at - search;
    j.error = err[static_cast<size_t>(at)];
    j.runner_up = 1e300;
    for (int64_t k = 0; k < static_cast<int64_t>(err.size()); ++k)
        if (std::abs(k - at) >= 2)
            j.runner_up = std::min(j.runner_up, err[static_cast<size_t>(k)]);
    return j;
}

// A property as the driver reads it (`get TARGET PROPERTY`), from what the run printed after
// `out`'s present end: the JSON of its "value" line.
inline Json driver_get(HeadlessApp& app, std::ostringstream& out, const std::string& target, const std::string& property)
{
    const size_t before = out.str().size();
    std::istringstream in("get " + target + " " + property + "\n");
    app.run_script(in);
    const std::string line = out.str().substr(before);
    EXPECT_TRUE(line.starts_with("value ")) << line;
    return line.starts_with("value ") ? Json::parse(line.substr(6)) : Json();
}

}  // namespace lk::test
