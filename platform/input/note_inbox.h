#pragma once
// Note-ons on their way from the threads of a MIDI system to the main thread. Any number of
// threads post (a MIDI library may run one a port); the main thread drains. No locks and no
// allocation after construction; a post wakes the main thread's loop once until it drains.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>

namespace lk {

struct NoteEvent {
    int note = 0;
    int velocity = 0;
    std::chrono::steady_clock::time_point at{};  // when it arrived
};

class NoteInbox {
public:
    static constexpr size_t kCapacity = 256;  // far more than ten fingers play between two frames

    NoteInbox()
    {
        for (size_t i = 0; i < kCapacity; ++i)
            cells_[i].seq.store(i, std::memory_order_relaxed);
    }
    NoteInbox(const NoteInbox&) = delete;
    NoteInbox& operator=(const NoteInbox&) = delete;

    // Main thread, before any thread posts: how a post wakes the loop that drains.
    void set_wake(std::function<void()> wake) { wake_ = std::move(wake); }

    // Any thread. False when full: the note is dropped (a flood, not a child playing).
    bool post(const NoteEvent& e)
    {
        size_t pos = tail_.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        while (true) {
            cell = &cells_[pos % kCapacity];
            const size_t seq = cell->seq.load(std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t>(seq - pos);
            if (lag == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    break;
            } else if (lag < 0) {
                return false;
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
        cell->event = e;
        cell->seq.store(pos + 1, std::memory_order_release);
        // Once until the next drain: a burst of notes is one wake-up.
        if (!wake_pending_.exchange(true, std::memory_order_acq_rel) && wake_)
            wake_();
        return true;
    }

    // Main thread: hands every note posted so far to fn, oldest first.
    template <class Fn>
    void drain(Fn&& fn)
    {
        // Cleared before reading, so a note posted after the last pop wakes the loop again.
        wake_pending_.exchange(false, std::memory_order_acq_rel);
        while (true) {
            Cell& cell = cells_[head_ % kCapacity];
            if (cell.seq.load(std::memory_order_acquire) != head_ + 1)
                return;
            const NoteEvent e = cell.event;
            cell.seq.store(head_ + kCapacity, std::memory_order_release);
            ++head_;
            fn(e);
        }
    }

private:
    // A cell is free for the post at position p when its seq is p, and holds that post's
    // note when its seq is p + 1.
    struct Cell {
        std::atomic<size_t> seq{0};
        NoteEvent event;
    };
    std::array<Cell, kCapacity> cells_;
    alignas(64) std::atomic<size_t> tail_{0};
    alignas(64) size_t head_ = 0;
    std::atomic<bool> wake_pending_{false};
    std::function<void()> wake_;
};

}  // namespace lk
