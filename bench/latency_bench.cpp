// Touch-to-sound latency through the real input and mixer path on a simulated device
// clock: taps land at random phases against frames and audio blocks, and each is timed from
// the touch to the moment its first non-silent sample plays. Side by side: touches handled
// as they arrive (ours) and touches held for the next frame (as frame-polled engines do), on
// the 128-frame device the desktop opens and on the 256-frame one it falls back to.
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
    const int taps = 300;
    const uint32_t small = 128, large = 256;
    const double rate = 48000.0;
    std::printf("touch to first sound: %d taps on C3 for each row, at %.0f Hz, in ms\n", taps, rate);
    std::printf("buffer  frames  path                p50     p99     max\n");
    // [device][fps]: as they arrive, then held for the next frame.
    Figures now[2][2], polled[2][2];
    const uint32_t devices[2] = {small, large};
    const double rates[2] = {60.0, 30.0};
    for (int d = 0; d < 2; ++d)
        for (int f = 0; f < 2; ++f) {
            now[d][f] = summarise(measure(false, rates[f], devices[d], taps, 7));
            polled[d][f] = summarise(measure(true, rates[f], devices[d], taps, 7));
            std::printf("%6u  %3.0f Hz  as they arrive    %6.2f  %6.2f  %6.2f\n", devices[d], rates[f], now[d][f].p50,
                        now[d][f].p99, now[d][f].max);
            std::printf("%6u  %3.0f Hz  next frame        %6.2f  %6.2f  %6.2f\n", devices[d], rates[f],
                        polled[d][f].p50, polled[d][f].p99, polled[d][f].max);
        }
    // One device buffer plus one block, the block being the buffer.
    const double bound_ms = 2.0 * small / rate * 1000.0;
    bool bound = true;
    for (int f = 0; f < 2; ++f)
        bound = bound && now[0][f].max <= bound_ms + 1e-9;
    const double same_device = polled[0][0].p99 / now[0][0].p99, old_device = polled[1][0].p99 / now[0][0].p99;
    std::printf("target: %u-frame device max <= %.2f ms (one buffer plus one block) at every frame rate: %s\n", small,
                bound_ms, bound ? "MET" : "MISSED");
    // Against the frame-polled path on the 256-frame device the app had; on the same small
    // device it cannot reach 4x: its p99 is under a frame (16.7 ms) plus our own maximum.
    std::printf("target: p99 at least 4x lower than the frame-polled path at 60 Hz on %u frames: %.2fx: %s "
                "(%.2fx against it on the same %u-frame device)\n",
                large, old_device, old_device >= 4.0 ? "MET" : "MISSED", same_device, small);
    return 0;
}
