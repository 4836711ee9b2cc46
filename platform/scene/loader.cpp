#include "platform/scene/loader.h"

#include <map>

#include "platform/scene/codec.h"
#include "platform/scene/json_file.h"

namespace lk {

namespace {

// A component whose fields are set once every object exists (references need their targets).
// Its object's path is built only for a message: storing it for each component would cost
// the square of the depth, and a long name copied into every component below it.
struct Pending {
    Component* component;
    const TypeInfo* type;
    const Json* fields;
};

std::string path_of(const SceneObject* o) { return o ? o->path() : "-"; }

// A path of the first and last few names: the error of a scene nested thousands deep names
// where it is without printing every name on the way.
std::string short_path(const SceneObject& o)
{
    std::vector<const std::string*> names;
    for (const SceneObject* p = &o; p; p = p->parent())
        names.push_back(&p->name());
    constexpr size_t kEnds = 3;
    if (names.size() <= 2 * kEnds + 1)
        return o.path();
    std::string out;
    for (size_t i = names.size(); i-- > names.size() - kEnds;)
        out += *names[i] + "/";
    out += "...";
    for (size_t i = kEnds; i-- > 0;)
        out += "/" + *names[i];
    return out;
}

class Builder {
public:
    Builder(const Registry& registry, ClipLibrary& clips, const std::string& file, Scene& scene)
        : registry_(registry), file_(file), scene_(scene), ctx_(scene, clips)
    {
        ctx_.registry = &registry;
    }

    [[noreturn]] void fail(const std::string& path, const std::string& field, const std::string& what) const
    {
        throw LoadError(file_ + ": " + path + ": " + field + ": " + what);
    }

    // `depth` is the depth of the objects in the list: 1 for the scene's roots.
    void objects(const Json& list, SceneObject* parent, int depth)
    {
        const char* field = parent ? "children" : "objects";
        if (!list.is_array())
            fail(path_of(parent), field, "expected a list of objects");
        if (depth > kMaxObjectDepth && !list.empty())
            fail(short_path(*parent), field,
                 "nested too deep (expected at most " + std::to_string(kMaxObjectDepth) + " levels of objects)");
        for (size_t i = 0; i < list.size(); ++i)
            object(list[i], parent, depth, std::string(field) + "[" + std::to_string(i) + "]");
    }

    void assign_fields()
    {
        for (const Pending& p : pending_) {
            const SceneObject& obj = p.component->object();
            const std::string kind = p.type->name;
            for (const auto& [key, value] : p.fields->items()) {
                if (key == "kind")
                    continue;
                const FieldInfo* f = p.type->field(key);
                if (!f)
                    fail(obj.path(), kind + "." + key, "unknown field (" + kind + " has " + field_list(*p.type) + ")");
                if (!f->editor || !f->load)
                    fail(obj.path(), kind + "." + key, "set by the code at run time, not by the scene");
                if (f->required && value.is_null())
                    fail(obj.path(), kind + "." + key, "required (expected " + f->expected + ", not null)");
                try {
                    f->load(*p.component, value, ctx_);
                } catch (const FieldError& e) {
                    fail(obj.path(), kind + "." + key + e.place(), e.reason());
                }
            }
            for (const FieldInfo& f : p.type->fields)
                if (f.required && !p.fields->contains(f.name))
                    fail(obj.path(), kind + "." + f.name, "missing (expected " + f.expected + ")");
            for (const std::string& need : p.type->requires_kinds) {
                const TypeInfo* t = registry_.type(need);
                if (t && !t->find(p.component->object()))
                    fail(obj.path(), kind, "needs a " + need + " on the same object");
            }
        }
        // Checks look across objects, so they wait until every field of every object is in.
        for (const Pending& p : pending_)
            if (p.type->check)
                if (const std::string fault = p.type->check(*p.component); !fault.empty())
                    fail(p.component->object().path(), p.type->name, fault);
    }

private:
    static std::string field_list(const TypeInfo& t)
    {
        std::string out;
        for (const FieldInfo& f : t.fields)
            if (f.editor && f.load)
                out += (out.empty() ? "" : ", ") + f.name;
        return out.empty() ? "no fields" : out;
    }

    void object(const Json& o, SceneObject* parent, int depth, const std::string& where)
    {
        auto here = [&] { return parent ? parent->path() + "/" + where : where; };
        if (!o.is_object())
            fail(path_of(parent), where, "expected an object {\"name\": ...}");
        if (!o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>().empty())
            fail(here(), "name", "expected a non-empty string");
        const auto name = o["name"].get<std::string>();
        if (name.find('/') != std::string::npos)
            fail(here(), "name", "expected a name without '/'");
        if (++objects_ > kMaxSceneObjects)
            fail(here(), "-", "too many objects (expected at most " + std::to_string(kMaxSceneObjects) + " in a scene)");
        SceneObject& obj = parent ? parent->add_child(name) : scene_.add_root(name);
        auto path = [&] { return obj.path(); };
        for (const auto& [key, value] : o.items()) {
            if (key == "name" || key == "comment" || key == "components" || key == "children")
                continue;
            if (key == "active") {
                if (!value.is_boolean())
                    fail(path(), "active", "expected true or false");
                obj.set_active(value.get<bool>());
            } else if (key == "rect") {
                obj.rect = rect(value, path);
            } else {
                fail(path(), key, "unknown key (an object has name, active, rect, components, children, comment)");
            }
        }
        if (o.contains("components")) {
            const Json& comps = o["components"];
            if (!comps.is_array())
                fail(path(), "components", "expected a list of components");
            for (size_t i = 0; i < comps.size(); ++i) {
                const std::string where_c = "components[" + std::to_string(i) + "]";
                const Json& c = comps[i];
                if (!c.is_object() || !c.contains("kind") || !c["kind"].is_string())
                    fail(path(), where_c, "expected a component {\"kind\": type name, ...fields}");
                const auto kind = c["kind"].get<std::string>();
                const TypeInfo* type = registry_.type(kind);
                if (!type)
                    fail(path(), where_c + ".kind", "unknown component kind '" + kind + "'");
                if (pending_.size() >= kMaxSceneComponents)
                    fail(path(), where_c,
                         "too many components (expected at most " + std::to_string(kMaxSceneComponents) + " in a scene)");
                Component& comp = obj.add_component(type->make());
                pending_.push_back({&comp, type, &c});
            }
        }
        if (o.contains("children"))
            objects(o["children"], &obj, depth + 1);
    }

    // [x, y, width, height] as fractions of the parent. An object may sit off its parent,
    // and be larger than it, but within a hundred times its size.
    template <class PathFn>
    Rect rect(const Json& value, const PathFn& path) const
    {
        if (!value.is_array() || value.size() != 4)
            fail(path(), "rect", "expected [x, y, width, height] as fractions of the parent");
        static const char* const names[] = {"x", "y", "width", "height"};
        float r[4];
        for (size_t i = 0; i < 4; ++i) {
            const Range range = i < 2 ? Range{-100, 100} : Range{0, 100};
            try {
                RangedCodec<float>::load(r[i], value[i], range);
            } catch (const FieldError&) {
                fail(path(), "rect[" + std::to_string(i) + "]",
                     std::string("expected ") + (i < 2 ? "an " : "a ") + names[i] + " from " +
                         (i < 2 ? "-100" : "0") + " to 100 (fractions of the parent)");
            }
        }
        return {r[0], r[1], r[2], r[3]};
    }

    const Registry& registry_;
    const std::string& file_;
    Scene& scene_;
    LoadContext ctx_;
    std::vector<Pending> pending_;
    size_t objects_ = 0;
};

}  // namespace

std::unique_ptr<Scene> SceneLoader::build(App& app, const Json& doc, const std::string& file,
                                          const std::string& expected_name) const
{
    if (!doc.is_object())
        throw LoadError(file + ": -: -: expected a scene {\"scene\": name, \"objects\": [...]}");
    for (const auto& [key, _] : doc.items())
        if (key != "scene" && key != "objects" && key != "comment")
            throw LoadError(file + ": -: " + key + ": unknown key (a scene has scene, objects, comment)");
    if (!doc.contains("scene") || !doc["scene"].is_string() || doc["scene"].get<std::string>().empty())
        throw LoadError(file + ": -: scene: expected the scene's name (string)");
    const auto name = doc["scene"].get<std::string>();
    if (!expected_name.empty() && name != expected_name)
        throw LoadError(file + ": -: scene: expected \"" + expected_name + "\" (its name in the build order), got \"" +
                        name + "\"");
    if (!doc.contains("objects"))
        throw LoadError(file + ": -: objects: missing (expected a list of objects)");
    auto scene = std::make_unique<Scene>(name, app);
    Builder b(*registry_, *clips_, file, *scene);
    b.objects(doc["objects"], nullptr, 1);
    b.assign_fields();
    return scene;
}

std::vector<SceneFiles::Listed> SceneFiles::parse_list(const Json& doc, const std::string& list)
{
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
        throw LoadError(list + ": -: scenes: expected a list of {\"name\", \"file\"}");
    if (doc["scenes"].size() > kMaxScenes)
        throw LoadError(list + ": -: scenes: expected at most " + std::to_string(kMaxScenes) + " scenes");
    std::vector<Listed> out;
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& e = doc["scenes"][i];
        const std::string where = "scenes[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty() ||
            !e.contains("file") || !e["file"].is_string())
            throw LoadError(list + ": -: " + where + ": expected {\"name\": string, \"file\": string}");
        const auto file = e["file"].get<std::string>();
        if (file.empty() || file.find('/') != std::string::npos || file.starts_with("."))
            throw LoadError(list + ": -: " + where + ".file: expected a file name in the same folder");
        out.push_back({e["name"].get<std::string>(), file});
    }
    return out;
}

SceneFiles::SceneFiles(const std::string& dir, const Registry& registry, ClipLibrary& clips, Reading reading)
    : loader_(registry, clips)
{
    const std::string list = dir + "/build.json";
    for (const Listed& l : parse_list(read_json_file(list), list))
        entries_.push_back({l.name, dir + "/" + l.file, nullptr});
    if (reading == Reading::at_start)
        for (size_t i = 0; i < entries_.size(); ++i)
            doc(i);
}

const Json& SceneFiles::doc(size_t index)
{
    Entry& e = entries_.at(index);
    if (!e.doc) {
        // A file listed twice is read and held once.
        for (const Entry& other : entries_)
            if (other.doc && other.file == e.file)
                e.doc = other.doc;
        if (!e.doc)
            e.doc = std::make_shared<const Json>(read_json_file(e.file));
    }
    return *e.doc;
}

std::unique_ptr<Scene> SceneFiles::build(App& app, size_t index)
{
    const Json& d = doc(index);
    const Entry& e = entries_.at(index);
    return loader_.build(app, d, e.file, e.name);
}

void SceneFiles::validate_all(App& app)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        build(app, i);
}

namespace {

class NoScenes final : public SceneSource {
public:
    size_t scene_count() const override { return 0; }
    std::string scene_name(size_t) const override { return {}; }
    std::unique_ptr<Scene> build(App&, size_t) override { throw LoadError("no scenes"); }
};

}  // namespace

namespace {

// Builds the scene of `read()` in an app of its own and throws the result away.
template <class Read>
std::string check_scene(const Read& read, const std::string& name, const Registry& registry, ClipLibrary& clips)
{
    SilentHost host;
    NoScenes none;
    App app(host, none);
    try {
        SceneLoader(registry, clips).build(app, read(), name);
    } catch (const LoadError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

std::string check_scene_file(const std::string& path, const Registry& registry, ClipLibrary& clips)
{
    return check_scene([&] { return read_json_file(path); }, path, registry, clips);
}

std::string check_scene_text(std::string_view text, const std::string& name, const Registry& registry,
                             ClipLibrary& clips)
{
    return check_scene([&] { return parse_json_text(text, name); }, name, registry, clips);
}

}  // namespace lk
