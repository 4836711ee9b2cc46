#include "app/runtime.h"

#include <algorithm>

#include "app/playing/keys.h"
#include "app/playing/music_list.h"
#include "app/recording/record_script.h"
#include "app/register.h"
#include "app/shell/pictures.h"
#include "platform/audio/audio_player.h"
#include "platform/services/ads_overlay.h"

namespace lk {

InputMaps piano_input()
{
    InputMaps maps;
    // Each computer key as a finger tapping its key; key i sounds the lowest note + i.
    for (size_t i = 0; i < keys::kCount; ++i)
        maps.keys.push_back({keys::kComputerKeys[i], std::string(keys::kNames[i])});
    maps.notes = {keys::kLowestMidi, {keys::kNames.begin(), keys::kNames.end()}};
    return maps;
}

std::string font_path(const std::string& data_dir) { return data_dir + "/assets/fonts/LittleKeysSans-Regular.ttf"; }

AppParts::AppParts(const std::string& data_dir, ClipLoading loading, uint32_t output_rate)
    : clips(data_dir + "/assets"), audio(output_rate), songs(SongBook::load(data_dir + "/app/lessons/songs.json")),
      theme(load_theme(data_dir + "/app/shell/theme.json")), loading_(loading)
{
    // A damaged font must not take the words away: the grown-ups' question is written.
    font = TrueTypeFont::read(font_path(data_dir), &font_problem);
    if (!font) {
        const std::span<const uint8_t> copy = builtin_font();
        font = TrueTypeFont::from_bytes({copy.begin(), copy.end()}, "built into the program");
        font_problem += font ? "; the words are drawn in the program's own copy of it"
                             : "; the words are drawn in the browser's own font";
    }
    if (font)
        metrics = TextMetrics::of(*font);
    // Converted to the rate the sound plays at as they are decoded: the mixer only copies.
    clips.set_output_rate(static_cast<int>(output_rate));
    clips.set_deferred(loading != ClipLoading::at_load);
    clips.set_finish_when_needed(loading == ClipLoading::exact || loading == ClipLoading::idle);
    // Without a worker, checking every clip whole would hold up the first frame: the decode
    // checks each one before it reads it.
    clips.set_check_at_load(loading != ClipLoading::idle);
    // One damaged clip costs its key, not the app: it stays silent, shown so, and named once.
    clips.set_damaged_silent(true);
    register_all_types(registry);
    add_product_pictures();
    // The page reads each scene file when it first builds it: its first frame needs only the
    // first (the rest are checked between frames after it, as their clips are decoded).
    scenes = std::make_unique<SceneFiles>(data_dir + "/app/shell/scenes", registry, clips,
                                          loading == ClipLoading::idle ? SceneFiles::Reading::when_built
                                                                       : SceneFiles::Reading::at_start);
}

AppParts::~AppParts()
{
    decoder_.reset();
    app.reset();
    ads.reset();
}

namespace {

// A tune played from its start in an app of its own, on a virtual clock: the frames run as a
// headless run's do, the mixer's sound kept instead of heard.
class PartsTuneRenderer final : public TuneRenderer {
public:
    explicit PartsTuneRenderer(AppParts& parts) : parts_(&parts) {}

    std::vector<uint8_t> render(const Tune& tune, std::string* error) override
    {
        AppParts& p = *parts_;
        p.finish_clips();  // every clip ready: the render never waits for the decoder
        SilentHost host;
        AudioEngine audio(kRate);  // before the app, whose players hand their voices back to it
        App app(host, *p.scenes);
        app.provide<AudioEngine>(&audio);
        app.provide<SongBook>(&p.songs);
        app.provide<ClipLibrary>(&p.clips);
        AdsService ads(app);
        app.provide<AdsService>(&ads);
        RecordScript* recorder = nullptr;
        MusicList* instruments = nullptr;
        for (size_t i = 0; i < p.scenes->scene_count() && !recorder; ++i) {
            app.load_now(i);
            recorder = app.scene()->find_component<RecordScript>();
            instruments = app.scene()->find_component<MusicList>();
        }
        if (!recorder) {
            if (error)
                *error = "no scene plays tunes";
            return {};
        }
        WavBuffer wav(kRate, 2);
        std::vector<float> block(2 * kBlock);
        uint64_t frame = 0, rendered = 0;
        // One frame: the sound up to its time (faded by `gain`), then the frame itself.
        auto step = [&](float gain_from, float gain_to) {
            const double t = static_cast<double>(++frame) / kFps;
            const auto target = static_cast<uint64_t>(std::llround(t * kRate));
            const uint64_t first = rendered;
            while (rendered < target) {
                const auto n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, target - rendered));
                audio.mixer().mix(block.data(), n);
                for (uint32_t i = 0; i < n; ++i) {
                    const float at = static_cast<float>(rendered + i - first) / static_cast<float>(target - first);
                    const float g = gain_from + (gain_to - gain_from) * at;
                    block[2 * i] *= g;
                    block[2 * i + 1] *= g;
                }
                wav.write(block.data(), n);
                rendered += n;
            }
            app.frame(t);
        };
        step(1, 1);  // the scene starts
        if (instruments)
            instruments->select(tune.instrument);
        recorder->PlayTune(tune);
        const auto longest = static_cast<uint64_t>(kLongestSeconds * kFps);
        while (app.shared<RecordShared>().play && frame < longest)
            step(1, 1);
        const auto tail = static_cast<uint64_t>(kTailSeconds * kFps), fade = static_cast<uint64_t>(kFadeSeconds * kFps);
        for (uint64_t f = 0; f < tail; ++f) {
            const auto gain = [&](uint64_t at) {
                return at + fade < tail ? 1.0f : static_cast<float>(tail - at) / static_cast<float>(fade);
            };
            step(gain(f), gain(f + 1));
        }
        return wav.bytes();
    }

private:
    static constexpr uint32_t kRate = 48000, kBlock = 256;
    static constexpr double kFps = 60;
    AppParts* parts_;
};

}  // namespace

void AppParts::make_app(Host& host, bool with_audio, bool validate)
{
    app = std::make_unique<App>(host, *scenes);
    tune_renderer = std::make_unique<PartsTuneRenderer>(*this);
    app->provide<TuneRenderer>(tune_renderer.get());
    if (!font_problem.empty())
        host.diagnostic(font_problem);
    if (with_audio)
        app->provide<AudioEngine>(&audio);
    app->provide<SongBook>(&songs);
    app->provide<Theme>(&theme);
    if (metrics)
        app->provide<TextMetrics>(metrics.get());
    app->provide<ClipLibrary>(&clips);
    app->set_ready_time([this] { return finish_clips(); });
    ads = std::make_unique<AdsService>(*app);
    app->provide<AdsService>(ads.get());
    app->set_min_aspect(kMinAspect);
    if (validate)
        validate_scenes();
    if (!clips.deferred() && ready_ms_ == 0)
        ready_ms_ = App::ms_since_start(std::chrono::steady_clock::now());
}

void AppParts::validate_scenes()
{
    scenes->validate_all(*app);
    report_clip_failures();
}

void AppParts::report_clip_failures()
{
    if (app)
        for (const std::string& line : clips.take_failures())
            app->diagnostic(line);
}

void AppParts::start(const std::string& scene)
{
    size_t index = 0;
    if (!scene.empty()) {
        index = scenes->scene_count();
        for (size_t i = 0; i < scenes->scene_count(); ++i)
            if (scenes->scene_name(i) == scene)
                index = i;
        if (index == scenes->scene_count())
            throw LoadError("no scene named '" + scene + "' in the build order");
    }
    app->load_now(index);
    report_clip_failures();
    if (clips.deferred() && !ranked_) {
        ranked_ = true;
        rank_clips(*app->scene());
        if (loading_ != ClipLoading::idle)
            decoder_ = std::make_unique<DecodeThread>(clips);
    }
}

bool AppParts::decode_for(double budget_ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(budget_ms);
    bool more = true;
    while ((more = clips.decode_next(idle_arena_, false)) && std::chrono::steady_clock::now() < until) {
    }
    report_clip_failures();
    return more && clips.queue().remaining() > 0;
}

void AppParts::draw_turn(int width, int height, DrawList& list)
{
    // The paper of the scenes, and on it a big tile with the phone turning.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    list.width = width;
    list.height = height;
    DrawCmd paper;
    paper.rect = {0, 0, w, h};
    paper.color = {0.99f, 0.95f, 0.86f, 1};
    DrawCmd tile;
    const float side = std::min(w * 0.7f, h * 0.4f);
    tile.rect = {(w - side) / 2, (h - side) / 2, side, side};
    tile.color = {0.25f, 0.55f, 0.9f, 1};
    tile.corner = side * 0.12f;
    tile.picture = "turn";
    list.cmds.push_back(paper);
    list.cmds.push_back(tile);
}

void AppParts::rank_clips(const Scene& scene)
{
    // The keys the child sees first (the players under the instrument selector), then every
    // other player of the scene (loops, the backing track, decorations); the other
    // instruments and scenes keep their load order after them.
    scene.for_each_object([this](SceneObject& o) {
        const AudioPlayer* player = o.get<AudioPlayer>();
        if (!player || !player->clip())
            return;
        const bool key = o.parent() && o.parent()->get<MusicList>();
        clips.queue().raise(*player->clip(), key ? 0 : 1);
    });
}

double AppParts::finish_clips()
{
    clips.finish_all();
    report_clip_failures();
    if (!clips.deferred())
        return ready_ms_;
    const auto at = clips.queue().emptied_at();
    return at ? App::ms_since_start(*at) : 0.0;
}

void AppParts::draw_frame(int width, int height, DrawList& list) const
{
    list.cmds.clear();
    if (app && app->needs_turn(static_cast<float>(width), static_cast<float>(height))) {
        draw_turn(width, height, list);
        return;
    }
    if (const Scene* scene = app ? app->scene() : nullptr)
        build_draw_list(*scene, width, height, list);
    list.width = width;
    list.height = height;
    if (ads)
        add_ads_overlay(*ads, list);
}

}  // namespace lk
