// The web backend's loop and input: the page calls in at each animation frame and at each
// event, through the functions exported below (web/app.js is the caller).
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "platform/automation/driver.h"
#include "platform/backends/web/web_audio.h"
#include "platform/backends/web/web_backend.h"
#include "platform/backends/web/web_painter.h"
#include "platform/ui/screen.h"

namespace lk {

namespace {

// The page's animation frames run the app: the bridge refuses the driver's frames and wait
// (its frames(n) waits for frames instead), so this runner is never asked to run any.
class PageFrames final : public FrameRunner {
public:
    void run_frames(uint64_t) override {}
    double fps() const override { return 60; }
};

// Frames run at the page's own pace: the bridge refuses the driver's frame commands, read as
// the driver reads them (any blank, quotes).
bool runs_frames(const std::string& line)
{
    const std::string word = Driver::command_word(line);
    return word == "frames" || word == "wait";
}

struct Page {
    WebRun run;
    WebHost* host = nullptr;
    std::unique_ptr<InputRouter> input;
    WebPainter painter;
    DrawList list;
    int width = 0, height = 0;
    double origin_ms = -1;  // the page's clock (performance.now) at the app's time 0
    bool clips_left = true;
    std::ostringstream driver_out, driver_diag;
    std::unique_ptr<Driver> driver;
    PageFrames frames;
    std::string reply;  // what the last call that returns text returned
};

Page* g_page = nullptr;

double app_time(double page_ms)
{
    if (g_page->origin_ms < 0)
        g_page->origin_ms = page_ms;
    return (page_ms - g_page->origin_ms) / 1000.0;
}

void after_input()
{
    if (g_page->run.audio)
        g_page->run.audio->pump();
}

// A fault in a call from the page is reported, never thrown across into JavaScript.
template <class Fn>
void guarded(const char* what, Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        g_page->run.app->diagnostic(std::string(what) + ": " + e.what());
    }
}

}  // namespace

void run_in_page(WebRun run, WebHost& host)
{
    g_page = new Page;  // lives as long as the page
    g_page->run = std::move(run);
    g_page->host = &host;
    g_page->input = std::make_unique<InputRouter>(*g_page->run.app, g_page->run.input);
    g_page->driver = std::make_unique<Driver>(*g_page->run.registry, g_page->driver_out, g_page->driver_diag);
    g_page->driver->attach(*g_page->run.app, g_page->frames);
    g_page->driver->set_input(g_page->run.input);
}

}  // namespace lk

using lk::g_page;

extern "C" {

// One frame at the page's clock (ms), painted at width x height canvas pixels. Returns the
// paint stream's length in floats.
EMSCRIPTEN_KEEPALIVE int lk_web_frame(double now_ms, int width, int height)
{
    if (!g_page)
        return 0;
    lk::Page& p = *g_page;
    lk::guarded("frame", [&] {
        if (width != p.width || height != p.height) {
            p.width = width;
            p.height = height;
            p.input->resize(static_cast<float>(width), static_cast<float>(height));
        }
        p.run.app->frame(lk::app_time(now_ms));
        p.run.frame(width, height, p.list);
        p.painter.build(p.list);
        if (p.run.audio)
            p.run.audio->pump();
    });
    return static_cast<int>(p.painter.size());
}

// Between frames: decodes clips for up to `budget_ms`.
EMSCRIPTEN_KEEPALIVE void lk_web_idle(double budget_ms)
{
    if (!g_page || !g_page->clips_left || !g_page->run.idle)
        return;
    lk::Page& p = *g_page;
    lk::guarded("decode", [&] { p.clips_left = p.run.idle(budget_ms); });
    // A key that waited for its clip starts at the next frame; its command goes out then.
}

// Milliseconds from the process-start mark to the moment every clip was ready, or -1.
EMSCRIPTEN_KEEPALIVE double lk_web_clips_ready_ms()
{
    return g_page && g_page->run.clips_ready ? g_page->run.clips_ready() : -1;
}

EMSCRIPTEN_KEEPALIVE const float* lk_web_paint_data() { return g_page ? g_page->painter.data() : nullptr; }

EMSCRIPTEN_KEEPALIVE const char* lk_web_text(uint32_t id)
{
    return g_page ? g_page->painter.text_of(id).c_str() : "";
}

// A pointer event: phase 0 down, 1 move, 2 up, 3 cancel; position in canvas pixels; time
// on the page's clock (the event's timeStamp).
EMSCRIPTEN_KEEPALIVE void lk_web_pointer(int phase, double finger, float x, float y, double time_ms)
{
    if (!g_page)
        return;
    lk::Page& p = *g_page;
    lk::guarded("pointer", [&] {
        p.run.app->set_event_time(lk::app_time(time_ms));
        const auto id = static_cast<int64_t>(finger);
        switch (phase) {
        case 0: p.input->finger_down(id, x, y); break;
        case 1: p.input->finger_move(id, x, y); break;
        case 2: p.input->finger_up(id, x, y); break;
        default: p.input->finger_cancel(id); break;
        }
    });
    lk::after_input();
}

// A key went down or up: `back` for Escape or a device's back key, else the character the
// key carries in the US layout (the page reads it from KeyboardEvent.code).
EMSCRIPTEN_KEEPALIVE void lk_web_key(int down, int back, int character, double time_ms)
{
    if (!g_page)
        return;
    lk::Page& p = *g_page;
    lk::guarded("key", [&] {
        p.run.app->set_event_time(lk::app_time(time_ms));
        if (back) {
            if (down)
                p.input->back();
            return;
        }
        if (const auto i = p.input->key_index(static_cast<char>(character)))
            p.input->key(*i, down != 0);
    });
    lk::after_input();
}

// A MIDI note-on from the page's Web MIDI (web/midi.js): a finger taps the note's key, as a
// device's note does on the desktop; velocity 0 is a note-off and does nothing. Time on the
// page's clock (the MIDI event's timeStamp).
EMSCRIPTEN_KEEPALIVE void lk_web_note(int note, int velocity, double time_ms)
{
    if (!g_page)
        return;
    lk::Page& p = *g_page;
    lk::guarded("note", [&] {
        p.run.app->set_event_time(lk::app_time(time_ms));
        p.input->note(note, velocity);
    });
    lk::after_input();
}

// The page lost focus or was hidden: every finger ends without a click.
EMSCRIPTEN_KEEPALIVE void lk_web_blur()
{
    if (g_page)
        g_page->input->hidden();
}

// Another page of the app stored new settings.
EMSCRIPTEN_KEEPALIVE void lk_web_settings_changed()
{
    if (g_page && g_page->run.settings_changed)
        lk::guarded("settings", [] { g_page->run.settings_changed(); });
}

// A file that came after the first frame was written to the data folder (web/app.js).
EMSCRIPTEN_KEEPALIVE void lk_web_arrived(const char* name)
{
    if (!g_page || !g_page->run.arrived)
        return;
    lk::guarded("arrived", [&] { g_page->run.arrived(name); });
    g_page->clips_left = true;
}

// The bridge: one driver command; returns the lines it printed.
EMSCRIPTEN_KEEPALIVE const char* lk_web_command(const char* line)
{
    if (!g_page)
        return "";
    lk::Page& p = *g_page;
    p.driver_out.str("");
    p.driver_diag.str("");
    if (lk::runs_frames(line)) {
        p.reply = "error frames run by themselves in the page: the bridge's frames(n) waits for them\n";
        return p.reply.c_str();
    }
    lk::guarded("command", [&] { p.driver->execute(line); });
    p.reply = p.driver_out.str() + p.driver_diag.str();
    lk::after_input();
    return p.reply.c_str();
}

// The bridge: an object's rectangle in canvas pixels as JSON ({"x":..,"y":..,"w":..,"h":..}),
// or "null"; named by its path from a root ("Panel/Button") or as #Name anywhere.
EMSCRIPTEN_KEEPALIVE const char* lk_web_rect(const char* spec)
{
    if (!g_page)
        return "null";
    lk::Page& p = *g_page;
    p.reply = "null";
    const lk::Scene* scene = p.run.app->scene();
    const std::string s(spec);
    const lk::SceneObject* o = !scene ? nullptr : s.starts_with("#") ? scene->find(s.substr(1)) : scene->find_path(s);
    if (o && o->active_in_hierarchy()) {
        const lk::PixelRect r = lk::screen_rect(*o, static_cast<float>(p.width), static_cast<float>(p.height));
        char buf[160];
        std::snprintf(buf, sizeof buf, "{\"x\":%.2f,\"y\":%.2f,\"w\":%.2f,\"h\":%.2f}", static_cast<double>(r.x),
                      static_cast<double>(r.y), static_cast<double>(r.w), static_cast<double>(r.h));
        p.reply = buf;
    }
    return p.reply.c_str();
}

// The bridge: the lines the app wrote since the last call (log, scene, url, ad, quit).
EMSCRIPTEN_KEEPALIVE const char* lk_web_lines()
{
    if (!g_page)
        return "";
    g_page->reply = g_page->host->take_lines();
    return g_page->reply.c_str();
}

// The page's clock (ms) at the app's process-start mark, so start-up timings can be given
// from the page's navigation.
EMSCRIPTEN_KEEPALIVE double lk_web_start_mark_ms()
{
    return -lk::App::ms_since_start(std::chrono::steady_clock::time_point{});
}

}  // extern "C"
