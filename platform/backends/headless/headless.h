#pragma once
// Headless backend: no window and no audio device. Implements frames on a virtual clock
// (frame n runs at n / fps seconds, so timing in tests is exact). Drawing and the audio
// device are not implemented here; audio positions advance with the clock.
#include <cstdint>

#include "platform/automation/driver.h"
#include "platform/core/app.h"

namespace lk {

class HeadlessRunner final : public FrameRunner {
public:
    HeadlessRunner(App& app, double fps) : app_(&app), fps_(fps) {}

    void run_frames(uint64_t count) override
    {
        for (uint64_t i = 0; i < count && !app_->quit_requested(); ++i) {
            ++frames_;
            // From the frame number, not by summing steps: frame 60 at 60 fps is exactly 1 s.
            app_->frame(static_cast<double>(frames_) / fps_);
        }
    }
    double fps() const override { return fps_; }
    uint64_t frames() const { return frames_; }

private:
    App* app_;
    double fps_;
    uint64_t frames_ = 0;
};

}  // namespace lk
