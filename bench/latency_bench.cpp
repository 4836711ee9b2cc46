// Touch-to-sound latency through the real input and mixer path on a simulated device
// clock: taps land at random phases against frames and audio blocks, and each is timed from
// the touch to the moment its first non-silent sample plays. Side by side: touches handled
// as they arrive (ours) and touches held for the next frame (as frame-polled engines do).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "app/runtime.h"
#include "platform/ui/screen.h"

namespace {

struct Figures {
    double p50 = 0, p99 = 0, max = 0;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.99), ms.back()};
}

// Runs `taps` taps on C3 and returns each latency in milliseconds.
std::vector<double> measure(bool wait_for_frame, double fps, uint32_t buffer, int taps, uint32_t seed)
{
    lk::SilentHost host;
    lk::AppParts parts(LK_SOURCE_DIR);
    parts.make_app(host, true);
    parts.start("Record_Mode");
    lk::App& app = *parts.app;
    lk::PointerRouter router(app);
    router.set_screen(1280, 720);
    const lk::PixelRect key = lk::screen_rect(*app.scene()->find("C3"), 1280, 720);
    const float kx = key.x + key.w / 2, ky = key.y + key.h * 0.85f;

    const double rate = parts.audio.output_rate();
    const double period = buffer / rate;  // one device buffer, mixed as one block
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, 1.0);
    std::vector<float> out(2 * buffer);
    std::vector<double> latencies;

    double next_cb = 0, next_frame = 0;
    int frame_no = 0, cb_no = 0;
    for (int i = 0; i < taps; ++i) {
        // Far enough apart that the last note has ended; a random phase against both clocks.
        const double touch = 1.0 + 2.5 * i + phase(rng) * 0.1;
        bool dispatched = false, heard = false;
        while (!heard) {
            const bool event_due = !dispatched && !wait_for_frame && touch <= std::min(next_cb, next_frame);
            if (event_due) {
                app.set_event_time(touch);  // as the desktop stamps an event that arrives
                router.down(1, kx, ky);
                router.up(1, kx, ky);
                dispatched = true;
                continue;
            }
            if (next_frame <= next_cb) {
                if (!dispatched && wait_for_frame && touch <= next_frame) {
                    router.down(1, kx, ky);
                    router.up(1, kx, ky);
                    dispatched = true;
                }
                app.frame(next_frame);
                next_frame = ++frame_no / fps;
                continue;
            }
            parts.audio.mixer().mix(out.data(), buffer);
            if (dispatched) {
                for (uint32_t j = 0; j < buffer; ++j)
                    if (std::fabs(out[2 * j]) > 1e-4f) {
                        // Mixed at this callback, played once the buffer before it has.
                        latencies.push_back((next_cb + period + j / rate - touch) * 1000.0);
                        heard = true;
                        break;
                    }
            }
            next_cb = ++cb_no * period;
        }
    }
    return latencies;
}

}  // namespace

int main()
{
    const uint32_t buffer = 256;
    const double bound_ms = 2.0 * buffer / 48000.0 * 1000.0;  // one device buffer plus one block
    const int taps = 300;
    std::printf("touch to first sound: %d taps on C3, device buffer %u frames at 48000 Hz\n", taps, buffer);
    bool ok = true;
    for (double fps : {60.0, 30.0}) {
        const Figures now = summarise(measure(false, fps, buffer, taps, 7));
        const Figures polled = summarise(measure(true, fps, buffer, taps, 7));
        std::printf("frames at %2.0f Hz  as they arrive: p50 %5.2f ms  p99 %5.2f ms  max %5.2f ms\n", fps, now.p50,
                    now.p99, now.max);
        std::printf("                next frame:      p50 %5.2f ms  p99 %5.2f ms  max %5.2f ms   (max ratio %.2f)\n",
                    polled.p50, polled.p99, polled.max, polled.max / now.max);
        ok = ok && now.max <= bound_ms + 1e-9;
    }
    std::printf("target: max <= %.2f ms (one buffer plus one block) at every frame rate: %s\n", bound_ms,
                ok ? "MET" : "MISSED");
    return 0;
}
