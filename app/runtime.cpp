#include "app/runtime.h"

#include "app/register.h"
#include "platform/services/ads_overlay.h"

namespace lk {

AppParts::AppParts(const std::string& data_dir)
    : clips(data_dir + "/assets"), songs(SongBook::load(data_dir + "/app/lessons/songs.json")),
      theme(load_theme(data_dir + "/app/shell/theme.json"))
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
    app->provide<Theme>(&theme);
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

void AppParts::draw_frame(int width, int height, DrawList& list) const
{
    list.cmds.clear();
    if (const Scene* scene = app ? app->scene() : nullptr)
        build_draw_list(*scene, width, height, list);
    list.width = width;
    list.height = height;
    if (ads)
        add_ads_overlay(*ads, list);
}

}  // namespace lk
