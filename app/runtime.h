#pragma once
// The app put together: types, clips, scene files, the song catalogue, the mixer and the
// advertising service around one App, on whatever host the entry point gives it. No backend
// is reached from here: the entry points (main, the desktop window, the headless app) pick one.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/lessons/song_book.h"
#include "app/recording/tune_shelf.h"
#include "app/shell/shell.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/clip.h"
#include "platform/audio/decode_queue.h"
#include "platform/input/input_router.h"
#include "platform/scene/loader.h"
#include "platform/services/ads.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/truetype.h"
#include "platform/ui/theme.h"

namespace lk {

// When clips are decoded. at_load: all of them before the first frame (tools, fuzzing).
// background: checked at load, decoded by a worker thread after start(); a clip played before
// it is ready goes to the front and sounds from the first frame that finds it ready (the
// window). exact: as background, but a clip played before it is ready is decoded there and
// then on the main thread (or waited for, when the worker has it), so a headless run's output
// and sound never depend on the worker's timing. idle: as exact, with no worker: the host
// decodes between frames (decode_for), as a browser page without threads does; each clip is
// only probed at load and checked whole when it is decoded.
// The font every word of the app is drawn in, under the data folder.
std::string font_path(const std::string& data_dir);
// The same font built into the program, drawn when the file cannot be (none in the page,
// which then draws with the browser's own fonts).
std::span<const uint8_t> builtin_font();

enum class ClipLoading { at_load, background, exact, idle };

// The keyboard's computer keys and the notes of its keys, from the app's key table: what
// every backend and the driver hand their keys and notes to.
InputMaps piano_input();

class AppParts {
public:
    // The scenes are laid out for a screen at least this wide for its height: a phone held
    // upright (9:16 to 9:21) would put controls under a fingertip's 9 mm, so it is asked to
    // turn; an upright tablet (3:4) keeps the layout.
    static constexpr float kMinAspect = 0.7f;

    // Reads the song catalogue and every scene file; throws LoadError on the first fault.
    // The mixer runs at output_rate (the device's or the page's audio rate).
    explicit AppParts(const std::string& data_dir, ClipLoading loading = ClipLoading::at_load,
                      uint32_t output_rate = 48000);
    ~AppParts();

    // Makes the app around `host` and checks every scene of the build order (unless told
    // not to: a host that must show its first frame at once checks them later, with
    // validate_scenes). Without audio the players run silent, their positions following the
    // clock.
    void make_app(Host& host, bool with_audio, bool validate = true);
    // Builds every scene of the build order once; LoadError on the first that cannot be.
    void validate_scenes();
    // Loads the first scene, or the one named; LoadError for a name the build order lacks.
    // The first start ranks the clips (the shown keyboard's notes, then the scene's other
    // players, then the rest in load order) and starts decoding them in the background.
    void start(const std::string& scene = "");
    // Decodes every clip not yet ready, on this thread and the worker; returns the
    // milliseconds from the process's start to the moment the last was ready.
    double finish_clips();
    // idle: decodes clips in the queue's order until about `budget_ms` have gone by; false
    // when none is left.
    bool decode_for(double budget_ms);

    // What the screen shows at width x height pixels: the scene, then what the advertising
    // service has over it. Every painter (a window, a screenshot) takes its frame from here.
    void draw_frame(int width, int height, DrawList& list) const;

    const InputMaps input = piano_input();
    Registry registry;
    ClipLibrary clips;
    AudioEngine audio;
    SongBook songs;
    Theme theme;  // the product's colours for what the engine draws itself
    // The font every painter draws with: the data folder's, or the built-in copy when that one
    // cannot be read (font_problem says why, and make_app reports it); null without either.
    std::shared_ptr<const TrueTypeFont> font;
    std::string font_problem;
    std::unique_ptr<TextMetrics> metrics;  // the font's widths, so a row of labels shares a size; null without the font
    std::unique_ptr<SceneFiles> scenes;
    // Renders kept tunes as WAV files (the grown-ups save them from their corner).
    std::unique_ptr<TuneRenderer> tune_renderer;
    std::unique_ptr<App> app;  // after the services it uses, so it ends first
    std::unique_ptr<AdsService> ads;

private:
    static void draw_turn(int width, int height, DrawList& list);
    void report_clip_failures();  // each clip that failed, once, as a diagnostic
    void rank_clips(const Scene& scene);
    double ready_ms_ = 0;  // at_load: when make_app had decoded them all
    ClipLoading loading_;
    bool ranked_ = false;
    OggArena idle_arena_;  // idle: the host's decodes
    std::unique_ptr<DecodeThread> decoder_;  // last: it stops before the clips it fills go
};

}  // namespace lk
