#pragma once
// Which device buffer the desktop plays through: the smallest that keeps up. The audio
// callback reports when it runs; a callback that comes so late that the device must have
// played out what it held is an underrun, and a few of them close together ask for the next
// larger buffer. Standard library only; the backend owns the device and reopens it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lk {

class UnderrunWatch {
public:
    static constexpr std::array<uint32_t, 3> kSizes{128, 256, 512};
    static constexpr int kStepAfter = 3;     // underruns
    static constexpr double kWithin = 5.0;   // seconds, for those underruns
    // A device is taken to hold one callback's frames: a callback later than that by more
    // than half a buffer found it empty.
    static constexpr double kLateBy = 0.5;  // buffers
    static constexpr double kSettle = 1.0 / 32;  // per callback

    // Main thread, while no callback runs: a device opened at `rate` with `frames` a callback.
    void opened(uint32_t frames, uint32_t rate = 48000)
    {
        frames_ = frames;
        rate_ = rate;
        first_ = true;
        recent_ = 0;
        step_wanted_.store(false, std::memory_order_relaxed);
    }

    // Audio thread: a callback for `frames` began at `now` seconds (a steady clock). True
    // when it was an underrun. Early callbacks (a device filling its buffer in a burst) bank
    // at most one buffer, so a late one after them is still judged against what was held.
    bool on_callback(double now, uint32_t frames)
    {
        bool late = false;
        if (!first_) {
            held_ -= (now - last_) * rate_;
            late = held_ < -kLateBy * frames;
        }
        first_ = false;
        last_ = now;
        if (late) {
            held_ = 0;
            underruns_.fetch_add(1, std::memory_order_relaxed);
            times_[recent_ % kStepAfter] = now;
            ++recent_;
            if (recent_ >= kStepAfter && now - times_[recent_ % kStepAfter] <= kWithin && next_size() != 0)
                step_wanted_.store(true, std::memory_order_release);
        }
        held_ = std::min<double>(held_ + frames, frames);
        // Our clock and the device's drift apart slowly; without this a device a little
        // slower than the clock would in time look late.
        held_ += (frames - held_) * kSettle;
        return late;
    }

    // Main thread: every underrun seen, across reopenings.
    uint32_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    // Main thread: the device should be reopened at next_size().
    bool step_wanted() const { return step_wanted_.load(std::memory_order_acquire); }
    // The next larger buffer than the one open, 0 at the largest.
    uint32_t next_size() const
    {
        for (uint32_t s : kSizes)
            if (s > frames_)
                return s;
        return 0;
    }
    uint32_t frames() const { return frames_; }

private:
    double rate_ = 48000;
    uint32_t frames_ = 0;
    // Audio thread's own, reset by opened() while no callback runs.
    bool first_ = true;
    double last_ = 0;
    double held_ = 0;  // frames the device still held at last_, by our clock
    std::array<double, kStepAfter> times_{};
    size_t recent_ = 0;
    std::atomic<uint32_t> underruns_{0};
    std::atomic<bool> step_wanted_{false};
};

}  // namespace lk
