#pragma once
// The order in which pending clips are decoded, and who decodes which. It decodes nothing
// and starts no thread: a worker (DecodeThread here, or a browser's idle callback) takes the
// next clip with next() or wait_next() and reports done(); the main thread ranks clips, moves
// them to the front, or takes one out to decode itself at once. Safe to call from any thread.
//
// Order: tier by tier (lower first), each tier in the order clips entered it; to_front()
// puts clips before every tier, the last call's first.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/clip.h"

namespace lk {

class DecodeQueue {
public:
    struct Job {
        std::shared_ptr<Clip> clip;  // the slot to fill
        std::string path;            // the file, checked at load
    };
    // Where a clip goes when it is first queued: after everything ranked higher.
    static constexpr int kLastTier = 1000;

    // `held`: ranked like any other, but not handed out until release() (its file is still to
    // come); it counts as remaining.
    void push(std::shared_ptr<Clip> clip, std::string path, int tier = kLastTier, bool held = false);
    // A held job may be decoded now; false when `clip` has no held job.
    bool release(const Clip& clip);
    // Takes a held job out for good (its file never came right); nothing when there is none.
    std::optional<Job> drop(const Clip& clip);
    // Moves a queued clip up to `tier` (to the end of it); never down.
    void raise(const Clip& clip, int tier);
    // Moves the queued ones of `clips` before everything, in the order given.
    void to_front(std::span<const ClipPtr> clips);
    void to_front(const Clip& clip);

    // The worker's side. next() takes the most urgent job, or nothing when none is queued;
    // wait_next() waits for one until close(). Each job taken must be reported done().
    std::optional<Job> next();
    std::optional<Job> wait_next();
    void done(const Job& job);
    // Wakes every wait_next() with nothing; jobs still queued stay queued.
    void close();

    // The main thread's side: a job still queued for `clip` is taken out and returned for
    // the caller to decode (and report done()); one a worker holds is waited for; a held one
    // stays where it is (nothing is returned).
    std::optional<Job> take(const Clip& clip);
    // Waits until no worker holds a job (queued ones are not waited for).
    void wait_workers();

    // Clips queued or being decoded.
    size_t remaining() const;
    // Names of the queued clips, most urgent first: for tests.
    std::vector<std::string> order() const;
    // When the last job queued so far was done (the queue emptied), if it has.
    std::optional<std::chrono::steady_clock::time_point> emptied_at() const;

private:
    struct Entry {
        Job job;
        int64_t key;  // smaller goes first
        bool held = false;
    };
    int64_t tier_key(int tier) { return (static_cast<int64_t>(tier) << 32) + static_cast<int64_t>(seq_++); }
    std::vector<Entry>::iterator find(const Clip& clip);
    std::optional<Job> pop_locked();
    bool any_free_locked() const;
    void finish_locked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> queued_;
    std::vector<const Clip*> working_;  // taken, not yet done
    uint32_t seq_ = 0;
    int64_t front_ = 0;  // keys below every tier's, counting down
    bool closed_ = false;
    std::optional<std::chrono::steady_clock::time_point> emptied_at_;
};

// A thread that decodes a library's pending clips in the queue's order, one arena for all of
// them; it stops (after the clip in hand) when it is destroyed.
class DecodeThread {
public:
    explicit DecodeThread(ClipLibrary& library);
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lk
