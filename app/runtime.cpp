#include "app/runtime.h"

#include "app/register.h"

namespace lk {

std::string default_data_dir() { return LK_DEFAULT_DATA_DIR; }

HeadlessApp::HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps)
    : clips_(data_dir + "/assets"), driver_(registry_, out, diagnostics)
{
    register_all_types(registry_);
    scenes_ = std::make_unique<SceneFiles>(data_dir + "/app/shell/scenes", registry_, clips_);
    app_ = std::make_unique<App>(driver_, *scenes_);
    scenes_->validate_all(*app_);
    runner_ = std::make_unique<HeadlessRunner>(*app_, fps);
    driver_.attach(*app_, *runner_);
}

HeadlessApp::~HeadlessApp()
{
    runner_.reset();
    app_.reset();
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
