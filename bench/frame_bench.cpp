// One full frame of the app as the desktop runs it (every behaviour's update, due routines,
// animation and effects, and the draw list at 1280 x 720), for each scene: idle, and busy
// with ten fingers held on keys and every loop pad sounding. The mixer runs between frames,
// untimed, as the audio thread would. Microseconds per frame beside the 16.7 ms budget.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/audio/audio_player.h"
#include "platform/ui/screen.h"

namespace {

struct Figures {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
    int sounding = 0;  // players playing after the warm-up, so a busy row shows it is busy
};

int sounding(const lk::SceneObject& o)
{
    const lk::AudioPlayer* a = o.get<lk::AudioPlayer>();
    int n = a && a->playing() ? 1 : 0;
    for (const auto& c : o.children())
        n += sounding(*c);
    return n;
}

Figures measure(const char* scene, bool busy, int frames)
{
    lk::SilentHost host;
    lk::AppParts parts(LK_SOURCE_DIR);
    parts.make_app(host, true);
    parts.start(scene);
    lk::App& app = *parts.app;
    lk::PointerRouter router(app);
    router.set_screen(1280, 720);
    const double fps = 60.0;
    std::vector<float> mix(2 * 800);
    lk::DrawList list;
    int frame_no = 0;
    auto frame = [&] {
        const double t = ++frame_no / fps;
        app.frame(t);
        parts.draw_frame(1280, 720, list);
    };
    frame();
    if (busy) {
        const lk::SceneObject* keyboard = app.scene()->find("Keyboard");
        int finger = 0;
        for (const auto& key : keyboard->children()) {
            if (finger == 10)
                break;
            const lk::PixelRect r = lk::screen_rect(*key, 1280, 720);
            router.down(++finger, r.x + r.w / 2, r.y + r.h * 0.85f);
        }
        if (const lk::SceneObject* pads = app.scene()->find("LoopPads"))
            for (const auto& pad : pads->children()) {
                const lk::PixelRect r = lk::screen_rect(*pad, 1280, 720);
                router.down(100, r.x + r.w / 2, r.y + r.h / 2);
                router.up(100, r.x + r.w / 2, r.y + r.h / 2);
            }
    }
    for (int i = 0; i < 60; ++i) {  // past start-up animations and the loops' fade-in
        frame();
        parts.audio.mixer().mix(mix.data(), 800);
    }
    Figures f;
    for (const auto& o : app.scene()->roots())
        f.sounding += sounding(*o);
    std::vector<double> us;
    us.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        parts.audio.mixer().mix(mix.data(), 800);
    }
    std::sort(us.begin(), us.end());
    for (double v : us)
        f.mean += v / static_cast<double>(us.size());
    f.p50 = us[us.size() / 2];
    f.p99 = us[static_cast<size_t>(0.99 * static_cast<double>(us.size() - 1))];
    f.max = us.back();
    return f;
}

}  // namespace

int main()
{
    const int frames = 3000;
    const double budget_us = 1e6 / 60.0, target_us = 300.0;
    std::printf("one full frame (update, routines, draw list at 1280x720), %d frames each, in microseconds\n", frames);
    std::printf("scene        load                   sounding     mean     p50     p99     max   of 16.7 ms\n");
    bool ok = true;
    for (const char* scene : {"Song_Mode", "Record_Mode"})
        for (bool busy : {false, true}) {
            const Figures f = measure(scene, busy, frames);
            std::printf("%-12s %-22s %8d  %7.1f %7.1f %7.1f %7.1f   %5.2f%%\n", scene,
                        busy ? "ten fingers, loops on" : "idle", f.sounding, f.mean, f.p50, f.p99, f.max,
                        100.0 * f.mean / budget_us);
            ok = ok && f.p99 <= target_us;
        }
    std::printf("target: p99 of every row <= %.0f us: %s\n", target_us, ok ? "MET" : "MISSED");
    return 0;
}
