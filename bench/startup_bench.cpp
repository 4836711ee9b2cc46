// Start-up of the app as the window runs it (clips decoded on a worker, none waited for):
// process start to the first frame, to the shown keyboard's notes ready, and to every clip
// ready, and the peak memory with every clip resident, beside the targets. One run, no
// window: the frame is the app's own (update and draw list), the host drops its output.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/playing/music_list.h"
#include "app/runtime.h"
#include "platform/audio/audio_player.h"
#include "platform/scene/loader.h"

namespace {

double now_ms() { return lk::App::ms_since_start(std::chrono::steady_clock::now()); }

long peak_kib()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;  // KiB on Linux
}

}  // namespace

int main()
{
    lk::SilentHost host;
    lk::AppParts parts(LK_SOURCE_DIR, lk::ClipLoading::background);
    parts.make_app(host, true);
    parts.start();
    parts.app->frame(1.0 / 60);
    lk::DrawList list;
    parts.draw_frame(1280, 720, list);
    const double first_frame = now_ms();

    // The keys under the instrument selector are what a first touch plays.
    std::vector<lk::ClipPtr> keys;
    parts.app->scene()->for_each_object([&](lk::SceneObject& o) {
        if (o.parent() && o.parent()->get<lk::MusicList>())
            if (const auto* p = o.get<lk::AudioPlayer>(); p && p->clip())
                keys.push_back(p->clip());
    });
    auto all_ready = [](const std::vector<lk::ClipPtr>& clips) {
        for (const auto& c : clips)
            if (!c->ready() && !c->failed())
                return false;
        return true;
    };
    while (!all_ready(keys))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double keys_ready = now_ms();
    while (parts.clips.queue().remaining() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto emptied = parts.clips.queue().emptied_at();
    const double clips_ready = emptied ? lk::App::ms_since_start(*emptied) : now_ms();
    const long peak = peak_kib();

    std::printf("startup_bench: the app as the window starts it, one run\n");
    std::printf("  first frame (update + draw list)  %8.1f ms   target <= 100 ms and <= %.1f ms (a third of all clips)\n",
                first_frame, clips_ready / 3);
    std::printf("  shown keyboard's %2zu notes ready   %8.1f ms\n", keys.size(), keys_ready);
    std::printf("  every clip ready                  %8.1f ms\n", clips_ready);
    std::printf("  peak memory, every clip resident  %8.1f MiB  target <= 32 MiB\n", static_cast<double>(peak) / 1024);
    const bool ok = first_frame <= 100 && first_frame <= clips_ready / 3 && peak <= 32 * 1024;
    std::printf("  %s\n", ok ? "all targets met" : "a target is missed");
    return 0;
}
