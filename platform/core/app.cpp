#include "platform/core/app.h"

#include <algorithm>
#include <atomic>

namespace lk {

size_t App::next_shared_id()
{
    static std::atomic<size_t> next{0};
    return next.fetch_add(1);
}

namespace {

// Taken while the program's statics are made, before main: the nearest portable mark of the
// process's start.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

double App::ms_since_start(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t - kProcessStart).count();
}

App::App(Host& host, SceneSource& scenes) : host_(&host), scenes_(&scenes) {}

App::~App()
{
    // The scene ends as at a scene change, so what its behaviours keep at their end (a setting
    // not yet written) is kept when the app quits too. Then routines and the scene go first:
    // their destructors may still read shared state.
    routines_.clear();
    if (scene_)
        scene_->end();
    scene_.reset();
}

bool App::request_load(std::string_view name)
{
    for (size_t i = 0; i < scenes_->scene_count(); ++i)
        if (scenes_->scene_name(i) == name) {
            pending_load_ = static_cast<int64_t>(i);
            return true;
        }
    diagnostic("load of unknown scene '" + std::string(name) + "' ignored");
    return false;
}

bool App::request_load(int32_t build_index)
{
    if (build_index < 0 || static_cast<size_t>(build_index) >= scenes_->scene_count()) {
        diagnostic("load of unknown build index " + std::to_string(build_index) + " ignored");
        return false;
    }
    pending_load_ = build_index;
    return true;
}

void App::load_now(size_t build_index)
{
    // Build first, so a scene that cannot be built leaves the current one running.
    std::unique_ptr<Scene> next = scenes_->build(*this, build_index);
    if (scene_)
        scene_->end();
    scene_.reset();
    scene_ = std::move(next);
    // Routines whose owners ended with the old scene end now.
    std::erase_if(routines_, [](const Scheduled& r) { return r.owner.empty(); });
    host_->scene_loaded(scene_->name());
    scene_->start_pending();
}

void App::apply_pending_load()
{
    if (pending_load_ < 0)
        return;
    const auto index = static_cast<size_t>(pending_load_);
    pending_load_ = -1;
    try {
        load_now(index);
    } catch (const LoadError& e) {
        diagnostic(std::string("scene load failed: ") + e.what());
    }
}

void App::start_pending()
{
    if (scene_)
        scene_->start_pending();
}

void App::frame(double time)
{
    const double dt = std::max(0.0, time - frame_time_);
    frame_time_ = time;
    now_ = std::max(now_, time);
    ++frame_index_;
    if (scene_) {
        scene_->tick(TickPhase::audio, dt);
        scene_->start_pending();
        // The back key closes what is on top before any behaviour's frame sees it.
        if (input_.key_down(Key::back) && scene_->back())
            input_.take(Key::back);
        scene_->update();
    }
    run_due_routines();
    apply_pending_load();
    if (scene_)
        scene_->tick(TickPhase::animation, dt);
    input_.end_frame();
    if (first_frame_ms_ == 0)
        first_frame_ms_ = std::max(ms_since_start(std::chrono::steady_clock::now()), 1e-3);
}

void App::pointer_enter(SceneObject& object)
{
    if (!object.active_in_hierarchy())
        return;
    start_pending();
    Weak<SceneObject> alive(&object);
    for (size_t i = 0; alive && i < object.components().size(); ++i) {
        auto* b = object.components()[i]->as_behaviour();
        if (b && b->enabled())
            guard_named([&] { return hook_label(*b, "pointer_enter"); }, [&] { b->pointer_enter(); });
    }
}

void App::schedule(Scheduled& entry, std::optional<float> wait)
{
    if (!wait) {
        entry.done = true;
        return;
    }
    entry.due = now_ + static_cast<double>(*wait);
    entry.scheduled_in_frame = frame_index_;
}

void App::start_routine(Component& owner, std::unique_ptr<Routine> routine)
{
    Scheduled entry;
    entry.owner = &owner;
    entry.routine = std::move(routine);
    std::optional<float> wait;
    const bool ok = guard_named([&] { return hook_label(owner, "routine"); },
                                [&] { wait = entry.routine->step(); });
    if (!ok || !wait)
        return;
    schedule(entry, wait);
    routines_.push_back(std::move(entry));
}

void App::run_due_routines()
{
    // Only routines scheduled before this frame are due; one started or rescheduled during
    // this pass waits for a later frame, even with a zero wait.
    for (size_t i = 0; i < routines_.size(); ++i) {
        Scheduled& r = routines_[i];
        if (r.done)
            continue;
        Component* owner = r.owner.get();
        if (!owner) {
            r.done = true;
            continue;
        }
        if (r.scheduled_in_frame >= frame_index_ || now_ + kDueSlack < r.due)
            continue;
        std::optional<float> wait;
        // The routine's step may start routines, growing the vector: keep no reference.
        Routine* routine = r.routine.get();
        const bool ok = guard_named([&] { return hook_label(*owner, "routine"); },
                                    [&] { wait = routine->step(); });
        Scheduled& again = routines_[i];
        if (!ok)
            again.done = true;
        else
            schedule(again, wait);
    }
    std::erase_if(routines_, [](const Scheduled& r) { return r.done; });
}

void App::quit()
{
    if (quit_)
        return;
    quit_ = true;
    host_->quit();
}

void App::report_scene_error(std::string_view what, std::string_view message)
{
    host_->diagnostic("scene error in " + std::string(what) + ": " + std::string(message));
}

}  // namespace lk
