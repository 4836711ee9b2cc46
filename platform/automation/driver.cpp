#include "platform/automation/driver.h"
#include "platform/services/settings_file.h"
#include "platform/services/user_files.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "platform/scene/json.h"
#include "platform/ui/widgets.h"

namespace lk {

namespace {

// A command that cannot be carried out: printed as "error ...".
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Blanks between words. Fixed here rather than taken from the locale, and the same set both
// for skipping blank lines and for splitting, so a line of only \v, \f or \r is blank.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Splits on blanks; "double quotes" keep a word with blanks together. Also reports where
// the text after the 3rd word starts, for commands whose last part is free text.
std::vector<std::string> split(const std::string& line, size_t& after3)
{
    std::vector<std::string> words;
    size_t i = 0;
    after3 = line.size();
    while (true) {
        while (i < line.size() && blank(line[i]))
            ++i;
        if (words.size() == 3 && after3 == line.size())
            after3 = i;
        if (i >= line.size())
            break;
        std::string w;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                throw CommandError("unterminated quote");
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !blank(line[i]))
                w += line[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and decimal digits, nothing else.
bool whole_syntax(const std::string& s)
{
    const size_t from = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    return s.size() > from && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), is_digit);
}

// A decimal number as people write it: sign, digits with an optional point, an optional
// exponent. No hex, "inf" or "nan", which strtod would also take.
bool number_syntax(const std::string& s)
{
    size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    size_t digits = 0;
    for (; i < s.size() && is_digit(s[i]); ++i)
        ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && is_digit(s[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        const size_t exp_from = i;
        while (i < s.size() && is_digit(s[i]))
            ++i;
        if (i == exp_from)
            return false;
    }
    return i == s.size();
}

std::string range_text(long long lo, long long hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

// A bound as text: a float's in the fewest digits that read back as it (a slider's 0.2 is
// "0.2", not the 0.200000003 the float holds), any other double's in nine.
std::string bound_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    if (static_cast<double>(static_cast<float>(v)) != v)
        return text;
    for (int digits = 1; digits <= 9; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
        if (static_cast<float>(std::strtod(shorter, nullptr)) == static_cast<float>(v) && !std::strchr(shorter, 'e'))
            return shorter;
    }
    return text;
}

std::string range_text(double lo, double hi) { return bound_text(lo) + " to " + bound_text(hi); }

// A whole number from lo to hi. Out of range (however many digits) is told apart from not a
// whole number at all.
long long parse_int(const std::string& s, const std::string& what, long long lo, long long hi)
{
    if (!whole_syntax(s))
        throw CommandError("expected " + what + ", got '" + s + "'");
    // The magnitude, stuck at the largest value once it gets there: any such number is out of
    // every range a command takes.
    constexpr unsigned long long kStuck = ULLONG_MAX;
    unsigned long long m = 0;
    for (const char c : s) {
        if (!is_digit(c))
            continue;
        const auto d = static_cast<unsigned long long>(c - '0');
        m = m > (kStuck - d) / 10 ? kStuck : m * 10 + d;
    }
    const bool negative = s[0] == '-';
    constexpr auto kMaxMagnitude = static_cast<unsigned long long>(LLONG_MAX);
    const bool fits = negative ? m <= kMaxMagnitude + 1 : m <= kMaxMagnitude;
    long long v = 0;
    if (fits)
        v = negative ? (m == kMaxMagnitude + 1 ? LLONG_MIN : -static_cast<long long>(m)) : static_cast<long long>(m);
    if (!fits || v < lo || v > hi)
        throw CommandError("expected " + what + " from " + range_text(lo, hi) + ", got " + s);
    return v;
}

// A decimal number from lo to hi. Numbers too small to tell from 0 are taken (as 0 or as
// the nearest tiny value); numbers too big for a double are out of range, never infinite.
double parse_number(const std::string& s, const std::string& what, double lo, double hi)
{
    if (!number_syntax(s))
        throw CommandError("expected " + what + ", got '" + s + "'");
    const double v = std::strtod(s.c_str(), nullptr);
    if (!(v >= lo && v <= hi))
        throw CommandError("expected " + what + " from " + range_text(lo, hi) + ", got " + s);
    return v;
}

// The most frames one `frames` or `wait` runs: half a year of virtual time at 60 fps, far
// beyond any script, and small enough that frame numbers and sample counts stay exact.
constexpr long long kMaxFrames = 1'000'000'000;

// Nesting of an `expect` value. Far deeper than any property, and shallow enough that
// printing or comparing it (recursive) cannot run out of stack.
constexpr int kMaxJsonDepth = 64;

// Text of a value for an output line. A string made of bytes that are not UTF-8 (a text
// set through `call`) is shown with replacement characters rather than failing.
std::string show(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json parse_expected(const std::string& text)
{
    const Json::parser_callback_t limit_depth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth)
            throw CommandError("expected a JSON value nested at most " + std::to_string(kMaxJsonDepth) + " deep");
        return true;
    };
    try {
        return Json::parse(text, limit_depth);
    } catch (const Json::out_of_range&) {
        throw CommandError("expected a JSON value with numbers a double holds, got '" + text + "'");
    } catch (const Json::exception&) {
        throw CommandError("expected a JSON value, got '" + text + "'");
    }
}

}  // namespace

bool json_matches(const Json& expected, const Json& actual)
{
    if (expected.is_number() && actual.is_number()) {
        const double e = expected.get<double>(), a = actual.get<double>();
        return std::fabs(e - a) <= 1e-5 * std::max(1.0, std::fabs(e));
    }
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size())
            return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!json_matches(expected[i], actual[i]))
                return false;
        return true;
    }
    if (expected.is_object() && actual.is_object()) {
        if (expected.size() != actual.size())
            return false;
        for (const auto& [k, v] : expected.items())
            if (!actual.contains(k) || !json_matches(v, actual[k]))
                return false;
        return true;
    }
    return expected == actual;
}

Driver::Driver(const Registry& registry, std::ostream& out, std::ostream& diagnostics)
    : registry_(&registry), out_(&out), diag_(&diagnostics)
{
}

void Driver::emit(const std::string& tag, std::string_view text)
{
    *out_ << tag << ' ' << text << '\n';
}

void Driver::log(std::string_view line) { emit("log", line); }
void Driver::scene_loaded(std::string_view name) { emit("scene", name); }
void Driver::open_url(std::string_view address) { emit("url", address); }
void Driver::quit() { *out_ << "quit\n"; }

std::string Driver::read_settings()
{
    if (settings_file_.empty())
        return settings_;
    std::string error;
    std::string text = SettingsFile(settings_file_).read(&error);
    if (!error.empty())
        diagnostic("settings not read, defaults used: " + error);
    return text;
}

bool Driver::write_settings(std::string_view text, std::string* error)
{
    if (settings_file_.empty()) {
        settings_ = text;
        return true;
    }
    return SettingsFile(settings_file_).write(text, error);
}
bool Driver::share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said)
{
    std::string where = "kept by the driver";
    if (!share_folder_.empty() && !keep_user_file(share_folder_, name, bytes, &where)) {
        if (said)
            *said = where;
        return false;
    }
    shared_[std::string(name)].assign(bytes.begin(), bytes.end());
    *out_ << "shared " << name << " " << bytes.size() << "\n";
    if (said)
        *said = where;
    return true;
}

void Driver::ad(std::string_view line) { emit("ad", line); }
void Driver::diagnostic(std::string_view line) { *diag_ << diagnostic_prefix_ << line << '\n' << std::flush; }

namespace {

// One line of the script, of at most `limit` characters: the rest of a longer one is read
// past, not kept. False at the end of the input.
bool read_line(std::istream& in, std::string& line, size_t limit, bool& too_long)
{
    line.clear();
    too_long = false;
    std::streambuf* buf = in.rdbuf();
    bool any = false;
    while (true) {
        const int c = buf ? buf->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
}

}  // namespace

int Driver::run(std::istream& script)
{
    std::string line;
    bool too_long = false;
    while (read_line(script, line, kMaxLineLength, too_long)) {
        if (too_long) {
            refuse_long_line();
            continue;
        }
        if (!execute(line))
            break;
    }
    out_->flush();
    return failed_ ? 1 : 0;
}

void Driver::refuse_long_line()
{
    failed_ = true;
    emit("error", "a line longer than " + std::to_string(kMaxLineLength) + " characters: not run");
}

std::string Driver::command_word(const std::string& line)
{
    const auto first = std::find_if(line.begin(), line.end(), [](char c) { return !blank(c); });
    if (first == line.end() || *first == '#' || line.size() > kMaxLineLength)
        return "";
    try {
        size_t after3 = 0;
        const auto words = split(line, after3);
        return words.empty() ? "" : words[0];
    } catch (const CommandError&) {
        return "";
    }
}

bool Driver::execute(const std::string& raw)
{
    if (raw.size() > kMaxLineLength) {
        refuse_long_line();
        out_->flush();
        return true;
    }
    // Trailing blanks (a \r of a Windows line ending among them) are not part of the last word.
    const auto last = std::find_if(raw.rbegin(), raw.rend(), [](char c) { return !blank(c); });
    const std::string line(raw.begin(), last.base());
    const auto first = std::find_if(line.begin(), line.end(), [](char c) { return !blank(c); });
    if (first == line.end() || *first == '#')
        return true;
    try {
        size_t after3 = 0;
        const auto words = split(line, after3);
        command(words, line.substr(after3));
    } catch (const CommandError& e) {
        failed_ = true;
        emit("error", e.what());
    }
    out_->flush();
    return !app_->quit_requested();
}

SceneObject& Driver::target(const std::string& spec)
{
    Scene* scene = app_->scene();
    if (!scene)
        throw CommandError("no scene is loaded");
    SceneObject* o = nullptr;
    if (spec.starts_with("#")) {
        o = scene->find(spec.substr(1));
    } else if (spec.starts_with("@")) {
        const std::string body = spec.substr(1);
        const size_t dot = body.find('.');
        const std::string cls = body.substr(0, dot);
        const TypeInfo* type = registry_->type(cls);
        if (!type)
            throw CommandError("unknown type '" + cls + "' in target " + spec);
        Component* carrier = nullptr;
        scene->for_each_object([&](SceneObject& x) {
            if (!carrier)
                carrier = type->find(x);
        });
        if (dot == std::string::npos) {
            if (!carrier)
                throw CommandError("no object carries " + cls);
            return carrier->object();
        }
        const std::string field = body.substr(dot + 1);
        if (const FieldInfo* f = type->field(field); f && f->target) {
            if (!carrier)
                throw CommandError("no object carries " + cls);
            o = f->target(*carrier);
        } else if (const ClassFieldInfo* cf = type->class_field(field); cf && cf->target) {
            o = cf->target(*app_);
        } else {
            throw CommandError(cls + " has no reference field '" + field + "'");
        }
        if (!o)
            throw CommandError(spec + " is empty");
        return *o;
    } else {
        o = scene->find_path(spec);
    }
    if (!o)
        throw CommandError("no object " + spec);
    return *o;
}

Json Driver::read_property(const std::string& target_spec, const std::string& property)
{
    if (const size_t cc = property.find("::"); cc != std::string::npos) {
        const std::string cls = property.substr(0, cc), field = property.substr(cc + 2);
        const TypeInfo* type = registry_->type(cls);
        if (!type)
            throw CommandError("unknown type '" + cls + "'");
        const ClassFieldInfo* f = type->class_field(field);
        if (!f)
            throw CommandError(cls + " has no class-wide field '" + field + "'");
        if (target_spec != "-")
            throw CommandError("a class-wide field takes the target -");
        return f->read(*app_);
    }
    const size_t dot = property.find('.');
    if (dot == std::string::npos)
        throw CommandError("expected a property Kind.name or Class::name, got '" + property + "'");
    const std::string kind = property.substr(0, dot), name = property.substr(dot + 1);
    // The app's own start-up timings (wall-clock milliseconds: read them, never expect them).
    // Reading the second waits for the clips still being decoded.
    if (target_spec == "-" && kind == "App") {
        if (name != "startup")
            throw CommandError("App has no property '" + name + "' (App.startup is the one)");
        Json times = Json::object();
        times["first_frame_ms"] = app_->first_frame_ms();
        times["clips_ready_ms"] = app_->ready_ms();
        return times;
    }
    SceneObject& o = target(target_spec);
    if (kind == "Object") {
        if (name == "active")
            return o.active_self();
        if (name == "active_in_hierarchy")
            return o.active_in_hierarchy();
        if (name == "path")
            return o.path();
        if (name == "children") {
            Json names = Json::array();
            for (const auto& c : o.children())
                names.push_back(c->name());
            return names;
        }
        throw CommandError("Object has no property '" + name + "'");
    }
    const TypeInfo* type = registry_->type(kind);
    if (!type)
        throw CommandError("unknown kind '" + kind + "'");
    Component* c = type->find(o);
    if (!c)
        throw CommandError("object " + o.path() + " has no " + kind);
    const FieldInfo* f = type->field(name);
    if (!f)
        throw CommandError(kind + " has no field '" + name + "'");
    return f->read(*c);
}

// The commands: what a line may say, its usage errors and --help all come from here.
const std::vector<Driver::Command>& Driver::commands()
{
    constexpr size_t kAny = SIZE_MAX;
    static const std::vector<Command> table = {
        {"frames", "frames N", "run N frames (up to 10^9)", 2, 2, &Driver::frames},
        {"wait", "wait SECONDS", "run the frames whose time comes within SECONDS", 2, 2, &Driver::wait},
        {"tap", "tap TARGET", "a finger lands on TARGET and lifts: pointer-enter, then its button's click (not a button that must be held)", 2, 2, &Driver::tap},
        {"hold", "hold TARGET SECONDS",
         "a finger lands on TARGET, stays while the frames of SECONDS run, and lifts: a click if it held long enough", 3,
         3, &Driver::hold},
        {"palm", "palm TARGET TARGET...",
         "fingers land on every TARGET at once and lift: pointer-enter on each, clicks on none that a palm cannot press",
         2, kAny, &Driver::palm},
        {"slide", "slide TARGET TARGET...", "one finger lands on the first and slides onto each next", 3, kAny,
         &Driver::slide},
        {"click", "click TARGET", "the button's click only", 2, 2, &Driver::click},
        {"select", "select TARGET INDEX", "the user picks a dropdown option", 3, 3, &Driver::select},
        {"set", "set TARGET VALUE", "the user moves a slider", 3, 3, &Driver::set},
        {"key", "key back", "the device's back key goes down", 2, 2, &Driver::key},
        {"call", "call TARGET OPERATION [ARG]", "invoke a bound operation (Op or Class.Op) as a binding would", 3,
         kAny, &Driver::call},
        {"load", "load NAME|INDEX", "request a scene load (an index of the build order)", 2, 2, &Driver::load},
        {"get", "get TARGET PROPERTY", "print value JSON", 3, 3, &Driver::get},
        {"expect", "expect TARGET PROPERTY JSON", "print fail ... on a mismatch", 4, kAny, &Driver::expect},
        {"note", "note N [VELOCITY]",
         "a MIDI keyboard's note-on taps its key (octaves fold in; VELOCITY default 100, 0 is a note-off)", 2, 3,
         &Driver::note},
        {"shot", "shot FILE.png [WIDTH HEIGHT]", "paint the current frame into a PNG file (default 1280 x 720)", 2, 4,
         &Driver::shot_command},
        {"layout", "layout WIDTH HEIGHT",
         "print each control a finger can reach (rect PATH X Y W H), other touched areas and each word's size and "
         "contrast, at that screen size",
         3, 3, &Driver::layout_command},
    };
    return table;
}

std::string Driver::command_help()
{
    size_t width = 0;
    for (const Command& c : commands())
        width = std::max(width, std::string_view(c.usage).size());
    std::string out = "Driver commands, one a line (see README.md):\n";
    for (const Command& c : commands())
        out += "  " + std::string(c.usage) + std::string(width + 2 - std::string_view(c.usage).size(), ' ') + c.effect +
               "\n";
    return out;
}

void Driver::usage_error(const Command& c)
{
    throw CommandError(std::string("usage: ") + c.usage);
}

void Driver::command(const std::vector<std::string>& w, const std::string& after3)
{
    for (const Command& c : commands()) {
        if (w[0] != c.name)
            continue;
        if (w.size() < c.min_words || w.size() > c.max_words)
            usage_error(c);
        (this->*c.run)(Words{w, after3});
        return;
    }
    throw CommandError("unknown command '" + w[0] + "'");
}

void Driver::frames(const Words& c)
{
    frames_->run_frames(static_cast<uint64_t>(parse_int(c.w[1], "a frame count", 0, kMaxFrames)));
}

void Driver::wait(const Words& c)
{
    // The frames whose time has come by then (a hair under a whole frame counts as one).
    const double fps = frames_->fps();
    const double s = parse_number(c.w[1], "seconds", 0, static_cast<double>(kMaxFrames) / fps);
    const double n = std::ceil(s * fps - 1e-6);
    frames_->run_frames(n > 0 ? static_cast<uint64_t>(std::min(n, static_cast<double>(kMaxFrames))) : 0);
}

void Driver::tap(const Words& c)
{
    SceneObject& o = target(c.w[1]);
    if (app_->touch_overlay())
        return;
    Weak<SceneObject> alive(&o);
    app_->pointer_enter(o);
    // A tap lifts at once: a button that wants holding does not click.
    if (SceneObject* still = alive.get())
        if (auto* b = still->get<Button>(); b && b->hold <= 0)
            b->click();
}

void Driver::hold(const Words& c)
{
    SceneObject& o = target(c.w[1]);
    const double fps = frames_->fps();
    const double s = parse_number(c.w[2], "seconds", 0, static_cast<double>(kMaxFrames) / fps);
    if (app_->touch_overlay())
        return;
    Weak<SceneObject> alive(&o);
    const double since = app_->now();
    app_->pointer_enter(o);
    Weak<Button> held;
    if (SceneObject* still = alive.get())
        if (auto* b = still->get<Button>(); b && b->hold > 0) {
            b->held_since = since;
            held = b;
        }
    const double n = std::ceil(s * fps - 1e-6);
    frames_->run_frames(n > 0 ? static_cast<uint64_t>(std::min(n, static_cast<double>(kMaxFrames))) : 0);
    if (Button* b = held.get())
        b->held_since = -1;
    if (SceneObject* still = alive.get())
        if (auto* b = still->get<Button>(); b && app_->now() - since >= b->hold - 1e-9)
            b->click();
}

std::vector<Weak<SceneObject>> Driver::enter_all(const Words& c)
{
    std::vector<Weak<SceneObject>> under;
    for (size_t i = 1; i < c.w.size(); ++i)
        under.emplace_back(&target(c.w[i]));
    if (app_->touch_overlay())
        return {};
    for (auto& o : under)
        if (SceneObject* x = o.get())
            app_->pointer_enter(*x);
    return under;
}

void Driver::palm(const Words& c)
{
    const std::vector<Weak<SceneObject>> under = enter_all(c);
    // One finger alone is a tap; more at once keep their hands off guarded buttons.
    for (auto& o : under)
        if (SceneObject* x = o.get())
            if (auto* b = x->get<Button>(); b && b->hold <= 0 && (!b->guarded || under.size() == 1))
                b->click();
}

void Driver::slide(const Words& c) { enter_all(c); }

void Driver::click(const Words& c)
{
    SceneObject& o = target(c.w[1]);
    auto* b = o.get<Button>();
    if (!b)
        throw CommandError("object " + o.path() + " has no Button");
    app_->start_pending();
    b->click();
}

void Driver::select(const Words& c)
{
    SceneObject& o = target(c.w[1]);
    auto* d = o.get<Dropdown>();
    if (!d)
        throw CommandError("object " + o.path() + " has no Dropdown");
    if (d->options.empty())
        throw CommandError("the dropdown " + o.path() + " has no options");
    const long long i = parse_int(c.w[2], "an option index", 0, static_cast<long long>(d->options.size()) - 1);
    if (!d->enabled() || !o.active_in_hierarchy())
        throw CommandError("the dropdown " + o.path() + " is not enabled");
    app_->start_pending();
    d->set_selected(static_cast<int32_t>(i));
}

void Driver::set(const Words& c)
{
    SceneObject& o = target(c.w[1]);
    auto* s = o.get<Slider>();
    if (!s)
        throw CommandError("object " + o.path() + " has no Slider");
    if (!s->enabled() || !o.active_in_hierarchy())
        throw CommandError("the slider " + o.path() + " is not enabled");
    // A finger cannot move a slider past its ends, so a value past them is a mistake. The
    // ends are floats: a number that reads as one of them (0.2 for 0.2f) is at that end.
    const float lo = std::min(s->min, s->max), hi = std::max(s->min, s->max);
    const std::string what = "a value of the slider " + o.path();
    if (!number_syntax(c.w[2]))
        parse_number(c.w[2], what, lo, hi);  // says what is wrong with it
    const double v = std::strtod(c.w[2].c_str(), nullptr);
    const bool near = v >= std::nextafter(lo, -HUGE_VALF) && v <= std::nextafter(hi, HUGE_VALF);
    const float f = near ? static_cast<float>(v) : 0;
    if (!near || !(f >= lo && f <= hi))
        throw CommandError("expected " + what + " from " + range_text(lo, hi) + ", got " + c.w[2]);
    app_->start_pending();
    s->set_value(f);
}

void Driver::key(const Words& c)
{
    if (c.w[1] != "back")
        throw CommandError("unknown key '" + c.w[1] + "' (known: back)");
    input_->back();
}

void Driver::call(const Words& c)
{
    const std::vector<std::string>& w = c.w;
    SceneObject& o = target(w[1]);
    std::string type_name, op_name = w[2];
    if (const size_t dot = op_name.find('.'); dot != std::string::npos) {
        type_name = op_name.substr(0, dot);
        op_name = op_name.substr(dot + 1);
    }
    Component* comp = nullptr;
    const OperationInfo* op = nullptr;
    for (const auto& k : o.components()) {
        const TypeInfo* t = registry_->type(k->kind());
        if (!t || (!type_name.empty() && t->name != type_name))
            continue;
        if ((op = t->operation(op_name))) {
            comp = k.get();
            break;
        }
    }
    if (!op)
        throw CommandError("object " + o.path() + " has no operation '" + w[2] + "'");
    ArgValue arg;
    if (op->arg == ArgKind::none) {
        if (w.size() > 3)
            throw CommandError(w[2] + " takes no argument");
    } else if (op->arg == ArgKind::string) {
        arg = w.size() == 4 ? w[3] : c.after3;
    } else {
        if (w.size() != 4)
            throw CommandError(w[2] + std::string(" takes ") + arg_kind_name(op->arg));
        // What the operation takes, as a binding in a scene file may pass it, and never
        // more than its type holds.
        const double lo = op->range ? op->range->min : -HUGE_VAL, hi = op->range ? op->range->max : HUGE_VAL;
        if (op->arg == ArgKind::int32) {
            arg = static_cast<int32_t>(parse_int(w[3], "an argument of " + w[2],
                                                 static_cast<long long>(std::max<double>(INT32_MIN, std::ceil(lo))),
                                                 static_cast<long long>(std::min<double>(INT32_MAX, std::floor(hi)))));
        } else if (op->arg == ArgKind::float32) {
            arg = static_cast<float>(
                parse_number(w[3], "an argument of " + w[2], std::max<double>(-FLT_MAX, lo), std::min<double>(FLT_MAX, hi)));
        } else if (w[3] == "true" || w[3] == "false") {
            arg = w[3] == "true";
        } else {
            throw CommandError("expected true or false");
        }
    }
    app_->start_pending();
    app_->guard(w[2] + " on " + o.path(), [&] { op->invoke(*comp, arg); });
}

void Driver::load(const Words& c)
{
    const std::string& name = c.w[1];
    if (whole_syntax(name)) {
        const auto count = static_cast<long long>(app_->scenes().scene_count());
        if (count == 0)
            throw CommandError("the build order is empty");
        const long long i = parse_int(name, "a build index", 0, std::min<long long>(count - 1, INT32_MAX));
        if (!app_->request_load(static_cast<int32_t>(i)))
            throw CommandError("no scene " + name + " in the build order");
    } else if (!app_->request_load(name)) {
        throw CommandError("no scene " + name + " in the build order");
    }
}

namespace {

// A side of a painted screen: big enough for any screen, small enough that a typo does not
// ask for gigabytes.
long long screen_side(const std::string& text, const char* what)
{
    if (!whole_syntax(text))
        throw CommandError(std::string("expected ") + what + ", got '" + text + "'");
    try {
        return parse_int(text, what, 1, 8192);
    } catch (const CommandError&) {
        throw CommandError("expected a size from 1x1 to 8192x8192 pixels");
    }
}

}  // namespace

void Driver::shot_command(const Words& c)
{
    const std::vector<std::string>& w = c.w;
    if (w.size() == 3)  // a width without its height
        for (const Command& shot_entry : commands())
            if (shot_entry.run == &Driver::shot_command)
                usage_error(shot_entry);
    long long width = 1280, height = 720;
    if (w.size() == 4) {
        width = screen_side(w[2], "a width in pixels");
        height = screen_side(w[3], "a height in pixels");
    }
    if (!shot)
        throw CommandError("shot: this program cannot paint");
    if (!app_->scene())
        throw CommandError("no scene is loaded");
    const std::string problem = shot(w[1], static_cast<int>(width), static_cast<int>(height));
    if (!problem.empty())
        throw CommandError(problem);
}

void Driver::layout_command(const Words& c)
{
    const long long width = screen_side(c.w[1], "a width in pixels");
    const long long height = screen_side(c.w[2], "a height in pixels");
    if (!layout)
        throw CommandError("layout: this program cannot paint");
    if (!app_->scene())
        throw CommandError("no scene is loaded");
    std::vector<std::string> lines;
    const std::string problem = layout(static_cast<int>(width), static_cast<int>(height), lines);
    if (!problem.empty())
        throw CommandError(problem);
    for (const std::string& line : lines)
        *out_ << line << '\n';
}

void Driver::note(const Words& c)
{
    const int n = static_cast<int>(parse_int(c.w[1], "a MIDI note", 0, 127));
    const int velocity = c.w.size() == 3 ? static_cast<int>(parse_int(c.w[2], "a velocity", 0, 127)) : 100;
    if (maps_.notes.objects.empty())
        throw CommandError("note: this program has no keys for MIDI notes");
    if (!app_->scene())
        throw CommandError("no scene is loaded");
    input_->note(n, velocity);
}

void Driver::get(const Words& c)
{
    emit("value", show(read_property(c.w[1], c.w[2])));
}

void Driver::expect(const Words& c)
{
    const Json expected = parse_expected(c.after3);
    const Json actual = read_property(c.w[1], c.w[2]);
    if (!json_matches(expected, actual)) {
        failed_ = true;
        emit("fail", c.w[1] + " " + c.w[2] + ": expected " + show(expected) + ", got " + show(actual));
    }
}

}  // namespace lk
