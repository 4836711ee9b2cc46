#include "platform/automation/driver.h"

#include <climits>
#include <cmath>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "platform/ui/widgets.h"

namespace lk {

namespace {

// A command that cannot be carried out: printed as "error ...".
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits on blanks; "double quotes" keep a word with blanks together. Also reports where
// the text after the 3rd word starts, for commands whose last part is free text.
std::vector<std::string> split(const std::string& line, size_t& after3)
{
    std::vector<std::string> words;
    size_t i = 0;
    after3 = line.size();
    while (true) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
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
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

long long parse_int(const std::string& s, const char* what)
{
    try {
        size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (used == s.size())
            return v;
    } catch (const std::exception&) {
    }
    throw CommandError(std::string("expected ") + what + ", got '" + s + "'");
}

double parse_number(const std::string& s, const char* what)
{
    try {
        size_t used = 0;
        const double v = std::stod(s, &used);
        if (used == s.size() && std::isfinite(v))
            return v;
    } catch (const std::exception&) {
    }
    throw CommandError(std::string("expected ") + what + ", got '" + s + "'");
}

void need(const std::vector<std::string>& w, size_t n, const char* usage)
{
    if (w.size() != n)
        throw CommandError(std::string("usage: ") + usage);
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
void Driver::ad(std::string_view line) { emit("ad", line); }
void Driver::diagnostic(std::string_view line) { *diag_ << "littlekeys: " << line << '\n' << std::flush; }

int Driver::run(std::istream& script)
{
    std::string line;
    while (std::getline(script, line)) {
        if (!execute(line))
            break;
    }
    out_->flush();
    return failed_ ? 1 : 0;
}

bool Driver::execute(const std::string& raw)
{
    std::string line = raw;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#')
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

void Driver::command(const std::vector<std::string>& w, const std::string& after3)
{
    const std::string& cmd = w[0];
    if (cmd == "frames") {
        need(w, 2, "frames N");
        const long long n = parse_int(w[1], "a frame count");
        if (n < 0)
            throw CommandError("expected a frame count of 0 or more");
        frames_->run_frames(static_cast<uint64_t>(n));
    } else if (cmd == "wait") {
        need(w, 2, "wait SECONDS");
        const double s = parse_number(w[1], "seconds");
        if (s < 0)
            throw CommandError("expected seconds of 0 or more");
        frames_->run_frames(static_cast<uint64_t>(std::ceil(s * frames_->fps() - 1e-6)));
    } else if (cmd == "tap") {
        need(w, 2, "tap TARGET");
        SceneObject& o = target(w[1]);
        if (app_->touch_overlay())
            return;
        Weak<SceneObject> alive(&o);
        app_->pointer_enter(o);
        if (SceneObject* still = alive.get())
            if (auto* b = still->get<Button>())
                b->click();
    } else if (cmd == "slide") {
        if (w.size() < 3)
            throw CommandError("usage: slide TARGET TARGET...");
        std::vector<Weak<SceneObject>> path;
        for (size_t i = 1; i < w.size(); ++i)
            path.emplace_back(&target(w[i]));
        if (app_->touch_overlay())
            return;
        for (auto& o : path)
            if (SceneObject* x = o.get())
                app_->pointer_enter(*x);
    } else if (cmd == "click") {
        need(w, 2, "click TARGET");
        SceneObject& o = target(w[1]);
        auto* b = o.get<Button>();
        if (!b)
            throw CommandError("object " + o.path() + " has no Button");
        app_->start_pending();
        b->click();
    } else if (cmd == "select") {
        need(w, 3, "select TARGET INDEX");
        SceneObject& o = target(w[1]);
        auto* d = o.get<Dropdown>();
        if (!d)
            throw CommandError("object " + o.path() + " has no Dropdown");
        const long long i = parse_int(w[2], "an option index");
        if (i < 0 || static_cast<size_t>(i) >= d->options.size())
            throw CommandError("the dropdown " + o.path() + " has no option " + w[2]);
        if (!d->enabled() || !o.active_in_hierarchy())
            throw CommandError("the dropdown " + o.path() + " is not enabled");
        app_->start_pending();
        d->set_selected(static_cast<int32_t>(i));
    } else if (cmd == "set") {
        need(w, 3, "set TARGET VALUE");
        SceneObject& o = target(w[1]);
        auto* s = o.get<Slider>();
        if (!s)
            throw CommandError("object " + o.path() + " has no Slider");
        if (!s->enabled() || !o.active_in_hierarchy())
            throw CommandError("the slider " + o.path() + " is not enabled");
        app_->start_pending();
        s->set_value(static_cast<float>(parse_number(w[2], "a slider value")));
    } else if (cmd == "key") {
        need(w, 2, "key back");
        if (w[1] != "back")
            throw CommandError("unknown key '" + w[1] + "' (known: back)");
        app_->input().press(Key::back);
    } else if (cmd == "call") {
        if (w.size() < 3)
            throw CommandError("usage: call TARGET OPERATION [ARG]");
        SceneObject& o = target(w[1]);
        std::string type_name, op_name = w[2];
        if (const size_t dot = op_name.find('.'); dot != std::string::npos) {
            type_name = op_name.substr(0, dot);
            op_name = op_name.substr(dot + 1);
        }
        Component* comp = nullptr;
        const OperationInfo* op = nullptr;
        for (const auto& c : o.components()) {
            const TypeInfo* t = registry_->type(c->kind());
            if (!t || (!type_name.empty() && t->name != type_name))
                continue;
            if ((op = t->operation(op_name))) {
                comp = c.get();
                break;
            }
        }
        if (!op)
            throw CommandError("object " + o.path() + " has no operation '" + w[2] + "'");
        ArgValue arg;
        const std::string& text = after3;
        if (op->arg == ArgKind::none) {
            if (w.size() > 3)
                throw CommandError(w[2] + " takes no argument");
        } else if (op->arg == ArgKind::string) {
            arg = w.size() > 3 && w.size() == 4 ? w[3] : text;
        } else {
            if (w.size() != 4)
                throw CommandError(w[2] + std::string(" takes ") + arg_kind_name(op->arg));
            if (op->arg == ArgKind::int32) {
                const long long v = parse_int(w[3], "a whole number");
                if (v < INT32_MIN || v > INT32_MAX)
                    throw CommandError("expected a 32-bit whole number");
                arg = static_cast<int32_t>(v);
            } else if (op->arg == ArgKind::float32) {
                arg = static_cast<float>(parse_number(w[3], "a number"));
            } else if (w[3] == "true" || w[3] == "false") {
                arg = w[3] == "true";
            } else {
                throw CommandError("expected true or false");
            }
        }
        app_->start_pending();
        app_->guard(w[2] + " on " + o.path(), [&] { op->invoke(*comp, arg); });
    } else if (cmd == "load") {
        need(w, 2, "load NAME|INDEX");
        const bool numeric = !w[1].empty() && w[1].find_first_not_of("-0123456789") == std::string::npos;
        const bool ok = numeric ? app_->request_load(static_cast<int32_t>(parse_int(w[1], "a build index")))
                                : app_->request_load(w[1]);
        if (!ok)
            throw CommandError("no scene " + w[1] + " in the build order");
    } else if (cmd == "shot") {
        if (w.size() != 2 && w.size() != 4)
            throw CommandError("usage: shot FILE.png [WIDTH HEIGHT]");
        long long width = 1280, height = 720;
        if (w.size() == 4) {
            width = parse_int(w[2], "a width in pixels");
            height = parse_int(w[3], "a height in pixels");
        }
        // Big enough for any screen, small enough that a typo does not ask for gigabytes.
        if (width < 1 || height < 1 || width > 8192 || height > 8192)
            throw CommandError("expected a size from 1x1 to 8192x8192 pixels");
        if (!shot)
            throw CommandError("shot: this program cannot paint");
        if (!app_->scene())
            throw CommandError("no scene is loaded");
        const std::string problem = shot(w[1], static_cast<int>(width), static_cast<int>(height));
        if (!problem.empty())
            throw CommandError(problem);
    } else if (cmd == "get") {
        need(w, 3, "get TARGET PROPERTY");
        emit("value", read_property(w[1], w[2]).dump());
    } else if (cmd == "expect") {
        if (w.size() < 4)
            throw CommandError("usage: expect TARGET PROPERTY JSON");
        Json expected;
        try {
            expected = Json::parse(after3);
        } catch (const Json::parse_error&) {
            throw CommandError("expected a JSON value, got '" + after3 + "'");
        }
        const Json actual = read_property(w[1], w[2]);
        if (!json_matches(expected, actual)) {
            failed_ = true;
            emit("fail", w[1] + " " + w[2] + ": expected " + expected.dump() + ", got " + actual.dump());
        }
    } else {
        throw CommandError("unknown command '" + cmd + "'");
    }
}

}  // namespace lk
