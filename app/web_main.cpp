// The browser's entry: the app's parts on the web backend. main() makes them and hands them
// to the page (web/app.js), whose animation frames and events run the app from then on.
#include <emscripten.h>

#include <exception>
#include <string>

#include "app/shell/state/parent_state.h"
#include "app/shell/parents.h"
#include "app/runtime.h"
#include "platform/backends/web/web_audio.h"
#include "platform/backends/web/web_backend.h"
#include "platform/core/errors.h"
#include "platform/scene/json_file.h"

namespace {

// The clips the page fetches after the first frame (web/pack_later.py lists them): their
// slots are handed out from the list until their bytes come.
void expect_later_clips(lk::ClipLibrary& clips, const std::string& path)
{
    const lk::Json list = lk::read_json_file(path);
    try {
        for (const lk::Json& c : list.at("clips"))
            clips.expect(c.at("name").get<std::string>(),
                         {c.at("rate").get<int>(), c.at("channels").get<int>(), c.at("frames").get<uint64_t>()});
    } catch (const lk::Json::exception& e) {
        throw lk::LoadError(path + ": " + e.what());
    }
}

}  // namespace

int main()
{
    using namespace lk;
    // The parts live as long as the page: main returns, the runtime stays.
    static WebHost host("littlekeys");
    static WebAudio audio;
    static std::unique_ptr<AppParts> parts;
    try {
        const uint32_t rate = WebAudio::context_rate();
        // The first frame comes before the clips: the page decodes them between frames, the
        // shown keyboard's notes first; a key played before its clip is ready decodes it then.
        parts = std::make_unique<AppParts>("/data", ClipLoading::idle, rate ? rate : 48000);
        expect_later_clips(parts->clips, "/data/later.json");
        const bool sound = rate && audio.open(parts->audio);
        // Every scene is checked after the first frame, between frames: a child waits for none.
        parts->make_app(host, sound, false);
        // The test network only where the address asks for it (?ads=test).
        parts->ads->set_test_network(EM_ASM_INT({ return new URLSearchParams(location.search).get("ads") === "test"; }) != 0);
        parts->start();
    } catch (const std::exception& e) {
        const std::string what = std::string("littlekeys: cannot start: ") + e.what();
        EM_ASM({ if (Module.lkFatal) Module.lkFatal(UTF8ToString($0)); else console.error(UTF8ToString($0)); },
               what.c_str());
        return 1;
    }
    WebRun run;
    run.app = parts->app.get();
    run.registry = &parts->registry;
    AppParts* p = parts.get();
    run.frame = [p](int width, int height, DrawList& list) { p->draw_frame(width, height, list); };
    run.audio = audio.is_open() ? &audio : nullptr;
    run.idle = [p, checked = false](double budget_ms) mutable {
        if (!checked) {
            checked = true;
            try {
                p->validate_scenes();
            } catch (const std::exception& e) {
                const std::string what = std::string("littlekeys: ") + e.what();
                EM_ASM({ console.error(UTF8ToString($0)); }, what.c_str());
            }
            return true;
        }
        return p->decode_for(budget_ms);
    };
    run.clips_ready = [p] {
        const auto at = p->clips.queue().emptied_at();
        return at ? App::ms_since_start(*at) : -1.0;
    };
    run.input = p->input;
    run.arrived = [p](const std::string& name) {
        p->clips.arrived(name);
        for (const std::string& line : p->clips.take_failures())
            p->app->diagnostic(line);
    };
    run.settings_changed = [p] {
        Scene* scene = p->app->scene();
        if (auto* corner = scene ? scene->find_component<ParentCorner>() : nullptr)
            corner->Refresh();
        else
            reload_parent_settings(*p->app);
    };
    run_in_page(std::move(run), host);
    return 0;
}
