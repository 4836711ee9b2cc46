#pragma once
// The scripted driver: reads one command a line, acts as a user (taps, slides, clicks,
// picks, the back key) or as a binding (call), runs frames, and prints one tagged line per
// effect: log, scene, url, quit, ad, value, fail, error. Used by tests and automation.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/input/input_router.h"
#include "platform/core/app.h"
#include "platform/scene/registry.h"

namespace lk {

// Runs frames of the app on some clock; the headless backend provides a virtual one.
class FrameRunner {
public:
    virtual ~FrameRunner() = default;
    virtual void run_frames(uint64_t count) = 0;
    virtual double fps() const = 0;
};

class Driver final : public Host {
public:
    Driver(const Registry& registry, std::ostream& out, std::ostream& diagnostics);

    void attach(App& app, FrameRunner& frames)
    {
        app_ = &app;
        frames_ = &frames;
        make_input();
    }

    // The keys the `note` command plays, as a MIDI input of a backend plays them, and the
    // back key: handed to the engine's input router as a backend hands its own.
    void set_input(const InputMaps& maps)
    {
        maps_ = maps;
        make_input();
    }

    // Runs every command of the script; returns the exit status (1 after any fail or error).
    int run(std::istream& script);
    // One command line; false once the app has quit and no more commands should run.
    bool execute(const std::string& line);
    bool failed() const { return failed_; }

    // The commands with their usage and effect, one a line, from the table the driver runs:
    // for a program's --help.
    static std::string command_help();
    // The command a line names, read as execute() reads it (blanks, quotes), or "" for a blank
    // line, a comment or a line that cannot be split: for a host that runs some commands its
    // own way (the page runs frames at its own pace).
    static std::string command_word(const std::string& line);
    // Longer lines are refused with an error, and read no further into memory than this.
    static constexpr size_t kMaxLineLength = 64 * 1024;

    // Engine diagnostics go to the diagnostics stream after this prefix (the program's name
    // and ": ", as the entry point that owns the driver wants them).
    void set_diagnostic_prefix(std::string prefix) { diagnostic_prefix_ = std::move(prefix); }

    // The `shot` command: paints the current frame at width x height into a PNG file and
    // returns what went wrong, or "". Set by whoever owns a painter, so the driver paints nothing.
    std::function<std::string(const std::string& path, int width, int height)> shot;
    // The `layout` command: the report lines of the current frame at width x height (see
    // platform/backends/headless/layout_report.h), or what went wrong; set beside `shot`.
    std::function<std::string(int width, int height, std::vector<std::string>& lines)> layout;

    // Host
    void log(std::string_view line) override;
    void scene_loaded(std::string_view name) override;
    void open_url(std::string_view address) override;
    void quit() override;
    void ad(std::string_view line) override;
    void diagnostic(std::string_view line) override;
    // Settings live in memory for the run, or in the file given here (kept between runs).
    std::string read_settings() override;
    bool write_settings(std::string_view text, std::string* error) override;
    void set_settings_file(std::string path) { settings_file_ = std::move(path); }
    // A file the app hands the user: a line "shared NAME BYTES", the bytes kept for the run,
    // and the file written into the folder given here (none by default).
    bool share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said) override;
    void set_share_folder(std::string folder) { share_folder_ = std::move(folder); }
    const std::map<std::string, std::vector<uint8_t>>& shared_files() const { return shared_; }
    // A script sees the same chance on every run: the seed is fixed unless set here.
    uint64_t random_seed() override { return seed_; }
    void set_random_seed(uint64_t seed) { seed_ = seed; }

private:
    struct Resolved {
        SceneObject* object = nullptr;
        Component* component = nullptr;  // for @Class.field naming a component
    };
    // One command line: its words, and the text after the third word (for free text).
    struct Words {
        const std::vector<std::string>& w;
        const std::string& after3;
    };
    struct Command {
        const char* name;
        const char* usage;   // also the message of a usage error: "usage: frames N"
        const char* effect;  // for command_help()
        size_t min_words, max_words;  // the name included
        void (Driver::*run)(const Words&);
    };
    static const std::vector<Command>& commands();
    [[noreturn]] static void usage_error(const Command& c);

    void command(const std::vector<std::string>& words, const std::string& rest_after_3);
    void frames(const Words& c);
    void wait(const Words& c);
    void tap(const Words& c);
    void hold(const Words& c);
    void palm(const Words& c);
    // Every target of the command, each entered by a finger (none while an overlay takes them).
    std::vector<Weak<SceneObject>> enter_all(const Words& c);
    void slide(const Words& c);
    void click(const Words& c);
    void select(const Words& c);
    void set(const Words& c);
    void key(const Words& c);
    void call(const Words& c);
    void load(const Words& c);
    void shot_command(const Words& c);
    void layout_command(const Words& c);
    void note(const Words& c);
    void get(const Words& c);
    void expect(const Words& c);
    SceneObject& target(const std::string& spec);
    Json read_property(const std::string& target_spec, const std::string& property);
    void emit(const std::string& tag, std::string_view text);
    void refuse_long_line();  // an error line: the line was longer than kMaxLineLength

    const Registry* registry_;
    std::ostream* out_;
    std::ostream* diag_;
    std::string diagnostic_prefix_;
    App* app_ = nullptr;
    FrameRunner* frames_ = nullptr;
    bool failed_ = false;
    std::string settings_;       // in memory, without a file
    std::string settings_file_;  // empty: none
    std::string share_folder_;   // empty: shared files stay in memory
    std::map<std::string, std::vector<uint8_t>> shared_;
    uint64_t seed_ = 1;
    // `note` lands its finger through the input router as a backend's MIDI input does, on a
    // screen of this size (what a finger hits does not depend on it).
    static constexpr float kNoteScreenWidth = 1280, kNoteScreenHeight = 720;
    void make_input()
    {
        if (!app_)
            return;
        input_ = std::make_unique<InputRouter>(*app_, maps_);
        input_->resize(kNoteScreenWidth, kNoteScreenHeight);
    }
    InputMaps maps_;
    std::unique_ptr<InputRouter> input_;
};

// Numbers match when they agree to about single precision; everything else exactly.
bool json_matches(const Json& expected, const Json& actual);

}  // namespace lk
