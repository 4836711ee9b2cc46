#pragma once
#include <functional>
#include <optional>

namespace lk {

// A timed routine written as a small state machine: each step either asks to wait a number
// of seconds before the next step or reports that it has finished. The first step runs at
// once when the routine is started; later steps run on the main thread in the first frame
// whose clock has reached the due time.
class Routine {
public:
    virtual ~Routine() = default;
    // Returns the seconds to wait before the next step, or nothing when finished.
    virtual std::optional<float> step() = 0;
};

// Waits once, then runs an action and finishes.
class WaitThen final : public Routine {
public:
    WaitThen(float seconds, std::function<void()> action)
        : seconds_(seconds), action_(std::move(action))
    {
    }
    std::optional<float> step() override
    {
        if (!waited_) {
            waited_ = true;
            return seconds_;
        }
        action_();
        return std::nullopt;
    }

private:
    float seconds_;
    std::function<void()> action_;
    bool waited_ = false;
};

}  // namespace lk
