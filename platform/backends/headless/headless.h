#pragma once
// Headless backend: no window and no audio device. Implements frames on a virtual clock
// (frame n runs at n / fps seconds, so timing in tests is exact) and renders the mixer on
// that clock, block by block, before each frame, optionally into a WAV file; pictures of a
// frame come from the software painter (painter.h). Not implemented: input devices (the
// scripted driver stands in for the user).
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/audio/clip.h"
#include "platform/automation/driver.h"
#include "platform/core/app.h"

namespace lk {

class HeadlessRunner final : public FrameRunner {
public:
    static constexpr uint32_t kBlock = 256;

    HeadlessRunner(App& app, double fps, AudioEngine* audio = nullptr, std::unique_ptr<WavWriter> out = nullptr)
        : app_(&app), fps_(fps), audio_(audio), out_(std::move(out)), buffer_(2 * kBlock)
    {
    }

    void run_frames(uint64_t count) override
    {
        for (uint64_t i = 0; i < count && !app_->quit_requested(); ++i) {
            ++frames_;
            // From the frame number, not by summing steps: frame 60 at 60 fps is exactly 1 s.
            const double t = static_cast<double>(frames_) / fps_;
            render_audio_until(t);
            app_->frame(t);
        }
    }
    double fps() const override { return fps_; }
    uint64_t frames() const { return frames_; }
    uint64_t audio_frames() const { return rendered_; }
    // Ends the audio file, if any; false with the reason when it could not be written whole.
    bool finish(std::string* error = nullptr) { return !out_ || out_->close(error); }

private:
    // The sound of the time up to t: commands given at the previous frame's time start at
    // its exact sample.
    void render_audio_until(double t)
    {
        if (!audio_)
            return;
        const auto target = static_cast<uint64_t>(std::llround(t * audio_->output_rate()));
        while (rendered_ < target) {
            const auto n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, target - rendered_));
            audio_->mixer().mix(buffer_.data(), n);
            if (out_)
                out_->write(buffer_.data(), n);
            rendered_ += n;
        }
    }

    App* app_;
    double fps_;
    AudioEngine* audio_;
    std::unique_ptr<WavWriter> out_;
    std::vector<float> buffer_;
    uint64_t frames_ = 0;
    uint64_t rendered_ = 0;
};

}  // namespace lk
