#include "app/runtime.h"

#include "app/register.h"
#include "platform/backends/headless/painter.h"
#include "platform/services/ads_overlay.h"

namespace lk {

std::string default_data_dir() { return LK_DEFAULT_DATA_DIR; }

namespace {

// The driver's `shot`: the scene as it stands, then what the advertising service shows over it.
std::string paint_frame(const App& app, SoftPainter& painter, const std::string& path, int width, int height)
{
    DrawList list;
    if (const Scene* scene = app.scene())
        build_draw_list(*scene, width, height, list);
    list.width = width;
    list.height = height;
    if (const AdsService* ads = app.service<AdsService>())
        add_ads_overlay(*ads, app.scene(), list);
    std::string error;
    return painter.write_png(list, path, &error) ? "" : error;
}

}  // namespace

AppParts::AppParts(const std::string& data_dir)
    : clips(data_dir + "/assets"), songs(SongBook::load(data_dir + "/app/lessons/songs.json"))
{
    register_all_types(registry);
    scenes = std::make_unique<SceneFiles>(data_dir + "/app/shell/scenes", registry, clips);
}

AppParts::~AppParts()
{
    app.reset();
    ads.reset();
}

void AppParts::make_app(Host& host, bool with_audio)
{
    app = std::make_unique<App>(host, *scenes);
    if (with_audio)
        app->provide<AudioEngine>(&audio);
    app->provide<SongBook>(&songs);
    ads = std::make_unique<AdsService>(*app);
    app->provide<AdsService>(ads.get());
    scenes->validate_all(*app);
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
}

HeadlessApp::HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps,
                         const std::string& audio_out)
    : parts_(data_dir), driver_(parts_.registry, out, diagnostics)
{
    parts_.make_app(driver_, true);
    std::unique_ptr<WavWriter> wav;
    if (!audio_out.empty())
        wav = std::make_unique<WavWriter>(audio_out, static_cast<int>(parts_.audio.output_rate()), 2);
    runner_ = std::make_unique<HeadlessRunner>(*parts_.app, fps, &parts_.audio, std::move(wav));
    driver_.attach(*parts_.app, *runner_);
    driver_.shot = [this, painter = std::make_shared<SoftPainter>(font_path(data_dir))](
                       const std::string& path, int width, int height) {
        return paint_frame(*parts_.app, *painter, path, width, height);
    };
}

HeadlessApp::~HeadlessApp()
{
    runner_->finish();
    runner_.reset();
    parts_.app.reset();  // before the driver, its host
}

}  // namespace lk
