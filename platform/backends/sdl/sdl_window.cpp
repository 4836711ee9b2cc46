// The SDL backend's window and input, and the loop that runs the app in them.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/backends/sdl/sdl_backend.h"
#include "platform/backends/sdl/sdl_painter.h"

namespace lk {

namespace {

constexpr int64_t kMouseFinger = -1;


}  // namespace

struct SdlBackend::Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlPainter> painter;
    InputMaps input;
    std::vector<SDL_Scancode> key_codes;  // of each key of input.keys, in its order (unknown: none)
    NoteInbox* notes = nullptr;
    Uint32 note_event = 0;  // the event a post pushes to wake the loop; 0 without notes
    std::string program;

    ~Window()
    {
        painter.reset();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

namespace {

// One run of the app in the window: input as it arrives, frames at 60 a second.
class Session {
public:
    Session(SdlBackend::Window& w, App& app, const FrameSource& frame, SdlAudio& audio)
        : w_(w), app_(app), frame_(frame), audio_(audio), input_(app, w.input), start_(std::chrono::steady_clock::now())
    {
    }

    void run()
    {
        SDL_ShowWindow(w_.window);
        update_size();
        const double period = 1.0 / 60.0;
        double next_frame = 0;
        while (running_ && !app_.quit_requested()) {
            const double now = elapsed();
            if (now < next_frame) {
                wait_for_events(next_frame - now);
                continue;
            }
            next_frame = std::max(next_frame + period, now);
            drain_notes();  // any a lost wake-up left behind
            audio_.service(app_, w_.program);
            app_.frame(now);
            frame_(out_w_, out_h_, list_);
            w_.painter->paint(list_);
        }
    }

private:
    double elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // Sleeps in the event queue, so a touch is handled the moment it arrives.
    void wait_for_events(double seconds)
    {
        SDL_Event e;
        const int wait_ms = static_cast<int>(std::ceil(seconds * 1000));
        if (!SDL_WaitEventTimeout(&e, std::max(1, wait_ms)))
            return;
        handle(e);
        while (SDL_PollEvent(&e))
            handle(e);
    }

    void handle(const SDL_Event& e)
    {
        if (w_.note_event != 0 && e.type == w_.note_event) {
            drain_notes();
            return;
        }
        // What an event does is stamped with the moment it arrived, not with the last frame's start.
        app_.set_event_time(elapsed());
        switch (e.type) {
        case SDL_QUIT: running_ = false; break;
        case SDL_WINDOWEVENT: on_window(e.window); break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: on_finger(e.type, e.tfinger); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                on_mouse(e.type, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouse_down_)
                on_mouse(e.type, e.motion.x, e.motion.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat)
                on_key(e.type == SDL_KEYDOWN, e.key.keysym.scancode);
            break;
        default: break;
        }
    }

    void on_window(const SDL_WindowEvent& e)
    {
        if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.event == SDL_WINDOWEVENT_RESIZED)
            update_size();
        // Fingers and a held mouse button end cleanly when the window loses them.
        if (e.event == SDL_WINDOWEVENT_FOCUS_LOST || e.event == SDL_WINDOWEVENT_LEAVE) {
            if (e.event == SDL_WINDOWEVENT_FOCUS_LOST)
                input_.hidden();
            mouse_down_ = false;
            input_.finger_cancel(kMouseFinger);
        }
    }

    void on_finger(Uint32 type, const SDL_TouchFingerEvent& f)
    {
        const float x = f.x * static_cast<float>(out_w_), y = f.y * static_cast<float>(out_h_);
        const auto id = static_cast<int64_t>(f.fingerId);
        if (type == SDL_FINGERDOWN)
            input_.finger_down(id, x, y);
        else if (type == SDL_FINGERMOTION)
            input_.finger_move(id, x, y);
        else
            input_.finger_up(id, x, y);
    }

    // The mouse is one more finger, down while the left button is (our own record: motion
    // events do not always carry the buttons).
    void on_mouse(Uint32 type, int wx, int wy)
    {
        const float x = static_cast<float>(wx) * static_cast<float>(out_w_) / static_cast<float>(std::max(1, win_w_));
        const float y = static_cast<float>(wy) * static_cast<float>(out_h_) / static_cast<float>(std::max(1, win_h_));
        if (type == SDL_MOUSEBUTTONDOWN) {
            mouse_down_ = true;
            input_.finger_down(kMouseFinger, x, y);
        } else if (type == SDL_MOUSEMOTION) {
            input_.finger_move(kMouseFinger, x, y);
        } else {
            mouse_down_ = false;
            input_.finger_up(kMouseFinger, x, y);
        }
    }

    void on_key(bool down, SDL_Scancode code)
    {
        if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK) {
            if (down)
                input_.back();
            return;
        }
        if (code == SDL_SCANCODE_UNKNOWN)
            return;
        for (size_t i = 0; i < w_.key_codes.size(); ++i)
            if (w_.key_codes[i] == code)
                input_.key(i, down);
    }

    // Each note as it came: stamped with its arrival, a tap on its key.
    void drain_notes()
    {
        if (!w_.notes)
            return;
        w_.notes->drain([this](const NoteEvent& n) {
            app_.set_event_time(std::chrono::duration<double>(n.at - start_).count());
            input_.note(n.note, n.velocity);
        });
    }

    void update_size()
    {
        SDL_GetWindowSize(w_.window, &win_w_, &win_h_);
        SDL_GetRendererOutputSize(w_.renderer, &out_w_, &out_h_);
        input_.resize(static_cast<float>(out_w_), static_cast<float>(out_h_));
    }

    SdlBackend::Window& w_;
    App& app_;
    const FrameSource& frame_;
    SdlAudio& audio_;
    InputRouter input_;
    std::chrono::steady_clock::time_point start_;
    DrawList list_;
    int win_w_ = 0, win_h_ = 0;  // in the window's units (mouse positions)
    int out_w_ = 0, out_h_ = 0;  // in pixels (what is painted, finger positions)
    bool running_ = true;
    bool mouse_down_ = false;
};

}  // namespace

SdlBackend::SdlBackend() : window_(std::make_unique<Window>()) {}
SdlBackend::~SdlBackend() { audio_.close(); }

bool SdlBackend::open_window(const SdlOptions& o, std::string* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + SDL_GetError();
        return false;
    };
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail("cannot open a window: ");
    // Hidden until the app runs, so nothing is touched before it can answer.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (o.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    Window& w = *window_;
    w.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!w.window)
        return fail("cannot open a window: ");
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    if (!w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer)
        return fail("cannot draw in the window: ");
    w.painter = std::make_unique<SdlPainter>(w.renderer, o.program);
    w.program = o.program;
    return true;
}

void SdlBackend::set_font(std::shared_ptr<const TrueTypeFont> font) { window_->painter->set_font(std::move(font)); }

void SdlBackend::set_input(const InputMaps& input)
{
    window_->input = input;
    window_->key_codes.clear();
    for (const KeyBinding& k : input.keys) {
        const char name[] = {k.key, 0};
        const SDL_Scancode code = SDL_GetScancodeFromName(name);
        if (code == SDL_SCANCODE_UNKNOWN)
            std::fprintf(stderr, "%s: no key '%c' on the keyboard to tap %s with\n", window_->program.c_str(), k.key,
                         k.object.c_str());
        window_->key_codes.push_back(code);
    }
}

void SdlBackend::set_note_inbox(NoteInbox& inbox)
{
    Window& w = *window_;
    if (w.note_event == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        if (type == static_cast<Uint32>(-1)) {
            // No event of our own: notes are still played, at the next frame.
            std::fprintf(stderr, "%s: MIDI notes wait for the next frame: %s\n", w.program.c_str(), SDL_GetError());
        } else {
            w.note_event = type;
        }
    }
    const Uint32 type = w.note_event;
    inbox.set_wake([type] {
        if (type == 0)
            return;
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    });
    w.notes = &inbox;
}

void SdlBackend::run(App& app, const FrameSource& frame)
{
    Session(*window_, app, frame, audio_).run();
    if (audio_.is_open())
        std::fprintf(stderr, "%s: sound: %u-frame device buffers, %u underruns\n", window_->program.c_str(),
                     audio_.buffer_frames(), audio_.underruns());
}

}  // namespace lk
