#include "app/runtime.h"

#include "app/register.h"

namespace lk {

std::string default_data_dir() { return LK_DEFAULT_DATA_DIR; }

HeadlessApp::HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps,
                         const std::string& audio_out)
    : clips_(data_dir + "/assets"), driver_(registry_, out, diagnostics)
{
    register_all_types(registry_);
    scenes_ = std::make_unique<SceneFiles>(data_dir + "/app/shell/scenes", registry_, clips_);
    app_ = std::make_unique<App>(driver_, *scenes_);
    app_->provide<AudioEngine>(&audio_);
    ads_ = std::make_unique<AdsService>(*app_);
    app_->provide<AdsService>(ads_.get());
    scenes_->validate_all(*app_);
    std::unique_ptr<WavWriter> wav;
    if (!audio_out.empty())
        wav = std::make_unique<WavWriter>(audio_out, static_cast<int>(audio_.output_rate()), 2);
    runner_ = std::make_unique<HeadlessRunner>(*app_, fps, &audio_, std::move(wav));
    driver_.attach(*app_, *runner_);
}

HeadlessApp::~HeadlessApp()
{
    runner_->finish();
    runner_.reset();
    app_.reset();
    ads_.reset();
}

void HeadlessApp::start(const std::string& scene)
{
    size_t index = 0;
    if (!scene.empty()) {
        index = scenes_->scene_count();
        for (size_t i = 0; i < scenes_->scene_count(); ++i)
            if (scenes_->scene_name(i) == scene)
                index = i;
        if (index == scenes_->scene_count())
            throw LoadError("no scene named '" + scene + "' in the build order");
    }
    app_->load_now(index);
}

}  // namespace lk
