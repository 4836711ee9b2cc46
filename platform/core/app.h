#pragma once
// The running app: one per run. It owns the loaded scene, the clock, the routines, the
// class-wide state of behaviours and the pending scene load, and it is the one place where
// callbacks into behaviours are dispatched (so scene errors are caught in one spot).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace lk {

// What the app does to the world outside it. Backends implement it: the headless driver
// prints tagged lines, the desktop prints the log and hands addresses to the system.
class Host {
public:
    virtual ~Host() = default;
    virtual void log(std::string_view line) = 0;
    virtual void scene_loaded(std::string_view name) = 0;
    virtual void open_url(std::string_view address) = 0;
    virtual void quit() = 0;
    virtual void ad(std::string_view line) = 0;
    // Engine diagnostics for developers (scene errors caught at dispatch). Never shown to users.
    virtual void diagnostic(std::string_view line) = 0;
    // The app's settings kept between runs, as the text it stored last: empty when none was
    // stored (or the host keeps none). Writing gives false, with the reason, when the text
    // could not be kept; the app then runs on with it in memory.
    virtual std::string read_settings() { return {}; }
    // MIDI keyboards: whether this host must ask the user's leave before it listens to them (a
    // browser shows a prompt), and the app's wish that it listen (or stop). A host that needs no
    // leave listens from the start and ignores the wish.
    virtual bool midi_needs_permission() const { return false; }
    virtual void listen_to_midi(bool on) { (void)on; }
    // Where the app's chance starts (the grown-ups' questions): a different one each run on
    // a device; a host that replays scripts gives a fixed one.
    virtual uint64_t random_seed()
    {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    virtual bool write_settings(std::string_view text, std::string* error)
    {
        (void)text;
        if (error)
            *error = "this host keeps no settings";
        return false;
    }
    // Hands a file the app made (a tune as a WAV) to the user: the desktop keeps it in the
    // user's music folder, the page offers it as a download or to the device's share sheet.
    // True with where it went in `said` (for the grown-up), or false with the reason.
    virtual bool share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said)
    {
        (void)name;
        (void)bytes;
        if (said)
            *said = "this host cannot hand files to the user";
        return false;
    }
};

// Builds scenes by build index. The scene loader implements it over the scene files.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual size_t scene_count() const = 0;
    virtual std::string scene_name(size_t index) const = 0;
    // Throws LoadError when the scene cannot be built.
    virtual std::unique_ptr<Scene> build(App& app, size_t index) = 0;
};

enum class Key { back };

class Input {
public:
    // True during the frame in which the key went down.
    bool key_down(Key k) const { return k == Key::back && back_down_; }
    void press(Key k)
    {
        if (k == Key::back)
            back_down_ = true;
    }
    // The key is handled: nothing else sees it this frame.
    void take(Key k)
    {
        if (k == Key::back)
            back_down_ = false;
    }
    void end_frame() { back_down_ = false; }

private:
    bool back_down_ = false;
};

// Base of a behaviour class's class-wide state, kept per app run.
struct SharedState {
    virtual ~SharedState() = default;
};

class App {
public:
    App(Host& host, SceneSource& scenes);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- clock: seconds since start-up, advanced by the backend at each frame and, by a
    // backend that handles input as it arrives, to the moment each event came in, so a
    // press between frames is stamped with its own time.
    double now() const { return now_; }
    void set_event_time(double time)
    {
        if (time > now_)
            now_ = time;
    }
    float realtime() const { return static_cast<float>(now_); }
    uint64_t frame_index() const { return frame_index_; }

    // ---- scenes
    Scene* scene() const { return scene_.get(); }
    SceneSource& scenes() const { return *scenes_; }
    // Load requests are carried out after the current frame; the last request wins.
    // An unknown name or index is refused with a diagnostic and changes nothing.
    bool request_load(std::string_view name);
    bool request_load(int32_t build_index);
    bool load_pending() const { return pending_load_ >= 0; }
    // Replaces the scene at once; used at start-up and between frames by the backend.
    void load_now(size_t build_index);

    // A routine is due once the clock is within this of its time: waits are single-precision
    // seconds, and rounding must never cost a whole frame. Whoever compares the clock with a
    // due time of its own uses the same slack, or things due together split over two frames.
    static constexpr double kDueSlack = 1e-6;

    // ---- one frame: audio positions, update, due routines, pending load, animation.
    // Input is dispatched by the backend before (or between) frames, as it arrives.
    void frame(double time);

    // ---- dispatch: every call into a behaviour goes through here
    template <class Fn>
    bool guard(std::string_view what, Fn&& fn)
    {
        return guard_named([what] { return std::string(what); }, fn);
    }
    // As guard, but the label is only made when something went wrong (per-frame hooks).
    template <class Label, class Fn>
    bool guard_named(Label&& label, Fn&& fn)
    {
        try {
            fn();
            return true;
        } catch (const SceneError& e) {
            report_scene_error(label(), e.what());
        } catch (const std::exception& e) {
            report_scene_error(label(), std::string("internal error: ") + e.what());
        }
        return false;
    }
    // A finger landed on or slid onto the object.
    void pointer_enter(SceneObject& object);
    // Starts behaviours that have not started yet (before any event reaches them).
    void start_pending();

    // ---- routines
    void start_routine(Component& owner, std::unique_ptr<Routine> routine);
    void after(Component& owner, float seconds, std::function<void()> action)
    {
        start_routine(owner, std::make_unique<WaitThen>(seconds, std::move(action)));
    }
    size_t routine_count() const { return routines_.size(); }

    // ---- effects outside the app
    void log(std::string_view line) { host_->log(line); }
    void diagnostic(std::string_view line) { host_->diagnostic(line); }
    void open_url(std::string_view address) { host_->open_url(address); }
    void ad(std::string_view line) { host_->ad(line); }
    void quit();
    // What the app asks of the world outside it (settings, say) beyond the calls above.
    Host& host() const { return *host_; }
    bool quit_requested() const { return quit_; }

    Input& input() { return input_; }

    // ---- start-up timings, in milliseconds from the process's start (the static
    // initialisation of the program): to the end of the first frame, and to the moment the
    // work loaded in the background (clips) was all done. The second comes from the function
    // the app's assembly gives, which may finish that work first; 0 when there is none.
    static double ms_since_start(std::chrono::steady_clock::time_point t);
    double first_frame_ms() const { return first_frame_ms_; }
    void set_ready_time(std::function<double()> when) { ready_time_ = std::move(when); }
    double ready_ms() const { return ready_time_ ? ready_time_() : 0.0; }

    // The narrowest screen the scenes are laid out for, as width over height (0: any). On a
    // narrower one (a phone held upright) the app asks to be turned: no touch reaches the
    // scene, and the host draws the request instead of it.
    void set_min_aspect(float width_over_height) { min_aspect_ = width_over_height; }
    bool needs_turn(float width, float height) const { return min_aspect_ > 0 && width < height * min_aspect_; }

    // A full-screen layer (an advertisement) that takes every touch while it is up.
    void set_overlay(std::function<void()> on_touch) { overlay_ = std::move(on_touch); }
    void clear_overlay() { overlay_ = nullptr; }
    bool overlay_active() const { return static_cast<bool>(overlay_); }
    // A touch while an overlay is up goes to it; returns whether it did.
    bool touch_overlay()
    {
        if (!overlay_)
            return false;
        auto fn = overlay_;
        fn();
        return true;
    }

    // ---- class-wide state of behaviour classes, created on first use, kept for the run
    template <class T>
    T& shared()
    {
        // A slot a type, numbered once per process: behaviours ask for these every frame.
        static const size_t id = next_shared_id();
        if (id >= shared_.size())
            shared_.resize(id + 1);
        auto& slot = shared_[id];
        if (!slot)
            slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }

    // ---- platform services provided by the backend (advertising, ...), looked up by type
    template <class T>
    void provide(T* service)
    {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* service() const
    {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // The service; a SceneError when none was provided, naming T by its kService if it has one.
    template <class T>
    T& require_service() const
    {
        if (T* s = service<T>())
            return *s;
        if constexpr (requires { T::kService; })
            throw SceneError("no " + std::string(T::kService));
        else
            throw SceneError("a required service was not provided");
    }

private:
    struct Scheduled {
        Weak<Component> owner;
        std::unique_ptr<Routine> routine;
        double due = 0;
        uint64_t scheduled_in_frame = 0;
        bool done = false;
    };

    void run_due_routines();
    void apply_pending_load();
    void schedule(Scheduled& entry, std::optional<float> wait);
    void report_scene_error(std::string_view what, std::string_view message);

    Host* host_;
    SceneSource* scenes_;
    std::unique_ptr<Scene> scene_;
    double now_ = 0;
    double frame_time_ = 0;  // the last frame's time: frame steps are measured from it
    uint64_t frame_index_ = 0;
    int64_t pending_load_ = -1;
    bool quit_ = false;
    Input input_;
    std::function<void()> overlay_;
    float min_aspect_ = 0;
    std::vector<Scheduled> routines_;
    static size_t next_shared_id();
    std::vector<std::unique_ptr<SharedState>> shared_;
    std::unordered_map<std::type_index, void*> services_;
    double first_frame_ms_ = 0;
    std::function<double()> ready_time_;
};

}  // namespace lk
