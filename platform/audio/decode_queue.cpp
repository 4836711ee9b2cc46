#include "platform/audio/decode_queue.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace lk {

void DecodeQueue::push(std::shared_ptr<Clip> clip, std::string path, int tier, bool held)
{
    const std::lock_guard lock(mutex_);
    queued_.push_back({Job{std::move(clip), std::move(path)}, tier_key(tier), held});
    emptied_at_.reset();
    changed_.notify_all();
}

bool DecodeQueue::release(const Clip& clip)
{
    const std::lock_guard lock(mutex_);
    const auto it = find(clip);
    if (it == queued_.end() || !it->held)
        return false;
    it->held = false;
    changed_.notify_all();
    return true;
}

std::optional<DecodeQueue::Job> DecodeQueue::drop(const Clip& clip)
{
    const std::lock_guard lock(mutex_);
    const auto it = find(clip);
    if (it == queued_.end() || !it->held)
        return std::nullopt;
    Job job = std::move(it->job);
    queued_.erase(it);
    finish_locked();
    return job;
}

bool DecodeQueue::any_free_locked() const
{
    return std::any_of(queued_.begin(), queued_.end(), [](const Entry& e) { return !e.held; });
}

std::vector<DecodeQueue::Entry>::iterator DecodeQueue::find(const Clip& clip)
{
    return std::find_if(queued_.begin(), queued_.end(), [&](const Entry& e) { return e.job.clip.get() == &clip; });
}

void DecodeQueue::raise(const Clip& clip, int tier)
{
    const std::lock_guard lock(mutex_);
    const auto it = find(clip);
    if (it != queued_.end() && (it->key >> 32) > tier)
        it->key = tier_key(tier);
}

void DecodeQueue::to_front(std::span<const ClipPtr> clips)
{
    const std::lock_guard lock(mutex_);
    // Backwards, each before the one after it: the first given goes first.
    for (auto c = clips.rbegin(); c != clips.rend(); ++c)
        if (*c)
            if (const auto it = find(**c); it != queued_.end())
                it->key = std::numeric_limits<int64_t>::min() / 2 + --front_;
}

void DecodeQueue::to_front(const Clip& clip)
{
    const std::lock_guard lock(mutex_);
    if (const auto it = find(clip); it != queued_.end())
        it->key = std::numeric_limits<int64_t>::min() / 2 + --front_;
}

std::optional<DecodeQueue::Job> DecodeQueue::pop_locked()
{
    // The most urgent of the jobs not held.
    auto it = queued_.end();
    for (auto e = queued_.begin(); e != queued_.end(); ++e)
        if (!e->held && (it == queued_.end() || e->key < it->key))
            it = e;
    if (it == queued_.end())
        return std::nullopt;
    Job job = std::move(it->job);
    queued_.erase(it);
    working_.push_back(job.clip.get());
    return job;
}

std::optional<DecodeQueue::Job> DecodeQueue::next()
{
    const std::lock_guard lock(mutex_);
    return pop_locked();
}

std::optional<DecodeQueue::Job> DecodeQueue::wait_next()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || any_free_locked(); });
    if (closed_)
        return std::nullopt;
    return pop_locked();
}

void DecodeQueue::done(const Job& job)
{
    const std::lock_guard lock(mutex_);
    std::erase(working_, job.clip.get());
    finish_locked();
}

void DecodeQueue::finish_locked()
{
    if (queued_.empty() && working_.empty() && !emptied_at_)
        emptied_at_ = std::chrono::steady_clock::now();
    changed_.notify_all();
}

void DecodeQueue::close()
{
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

std::optional<DecodeQueue::Job> DecodeQueue::take(const Clip& clip)
{
    std::unique_lock lock(mutex_);
    if (const auto it = find(clip); it != queued_.end()) {
        if (it->held)
            return std::nullopt;
        Job job = std::move(it->job);
        queued_.erase(it);
        working_.push_back(job.clip.get());
        return job;
    }
    changed_.wait(lock, [&] { return std::find(working_.begin(), working_.end(), &clip) == working_.end(); });
    return std::nullopt;
}

void DecodeQueue::wait_workers()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return working_.empty(); });
}

size_t DecodeQueue::remaining() const
{
    const std::lock_guard lock(mutex_);
    return queued_.size() + working_.size();
}

std::vector<std::string> DecodeQueue::order() const
{
    std::vector<const Entry*> sorted;
    std::vector<std::string> names;
    const std::lock_guard lock(mutex_);
    for (const Entry& e : queued_)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->key < b->key; });
    for (const Entry* e : sorted)
        names.push_back(e->job.clip->name);
    return names;
}

std::optional<std::chrono::steady_clock::time_point> DecodeQueue::emptied_at() const
{
    const std::lock_guard lock(mutex_);
    return emptied_at_;
}

struct DecodeThread::Impl {
    ClipLibrary& library;
    std::thread thread;
    explicit Impl(ClipLibrary& lib) : library(lib)
    {
        thread = std::thread([this] {
            OggArena arena;
            while (library.decode_next(arena, true)) {
            }
        });
    }
};

DecodeThread::DecodeThread(ClipLibrary& library) : impl_(std::make_unique<Impl>(library)) {}

DecodeThread::~DecodeThread()
{
    impl_->library.queue().close();
    impl_->thread.join();
}

}  // namespace lk
