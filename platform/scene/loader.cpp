#include "platform/scene/loader.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace lk {

namespace {

struct Pending {
    Component* component;
    const TypeInfo* type;
    const Json* fields;
    std::string path;
};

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

    void objects(const Json& list, SceneObject* parent, const std::string& parent_path)
    {
        const std::string field = parent ? "children" : "objects";
        if (!list.is_array())
            fail(parent_path, field, "expected a list of objects");
        for (size_t i = 0; i < list.size(); ++i)
            object(list[i], parent, parent_path, field + "[" + std::to_string(i) + "]");
    }

    void assign_fields()
    {
        for (const Pending& p : pending_) {
            const std::string kind = p.type->name;
            for (const auto& [key, value] : p.fields->items()) {
                if (key == "kind")
                    continue;
                const FieldInfo* f = p.type->field(key);
                if (!f)
                    fail(p.path, kind + "." + key, "unknown field (" + kind + " has " + field_list(*p.type) + ")");
                if (!f->editor || !f->load)
                    fail(p.path, kind + "." + key, "set by the code at run time, not by the scene");
                if (f->required && value.is_null())
                    fail(p.path, kind + "." + key, "required (expected " + f->expected + ", not null)");
                try {
                    f->load(*p.component, value, ctx_);
                } catch (const FieldError& e) {
                    const std::string msg = e.what();
                    const bool nested = msg.starts_with(".") || msg.starts_with("[");
                    if (nested) {
                        const size_t colon = msg.find(": ");
                        fail(p.path, kind + "." + key + msg.substr(0, colon),
                             colon == std::string::npos ? "invalid" : msg.substr(colon + 2));
                    }
                    fail(p.path, kind + "." + key, msg);
                }
            }
            for (const FieldInfo& f : p.type->fields)
                if (f.required && !p.fields->contains(f.name))
                    fail(p.path, kind + "." + f.name, "missing (expected " + f.expected + ")");
            for (const std::string& need : p.type->requires_kinds) {
                const TypeInfo* t = registry_.type(need);
                if (t && !t->find(p.component->object()))
                    fail(p.path, kind, "needs a " + need + " on the same object");
            }
            if (p.type->check)
                if (const std::string fault = p.type->check(*p.component); !fault.empty())
                    fail(p.path, kind, fault);
        }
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

    void object(const Json& o, SceneObject* parent, const std::string& parent_path, const std::string& where)
    {
        const std::string here = parent_path.empty() ? where : parent_path + "/" + where;
        if (!o.is_object())
            fail(parent_path.empty() ? "-" : parent_path, where, "expected an object {\"name\": ...}");
        if (!o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>().empty())
            fail(here, "name", "expected a non-empty string");
        const auto name = o["name"].get<std::string>();
        if (name.find('/') != std::string::npos)
            fail(here, "name", "expected a name without '/'");
        SceneObject& obj = parent ? parent->add_child(name) : scene_.add_root(name);
        const std::string path = obj.path();
        for (const auto& [key, value] : o.items()) {
            if (key == "name" || key == "comment" || key == "components" || key == "children")
                continue;
            if (key == "active") {
                if (!value.is_boolean())
                    fail(path, "active", "expected true or false");
                obj.set_active(value.get<bool>());
            } else if (key == "rect") {
                if (!value.is_array() || value.size() != 4)
                    fail(path, "rect", "expected [x, y, width, height] as fractions of the parent");
                float r[4];
                for (size_t i = 0; i < 4; ++i) {
                    if (!value[i].is_number())
                        fail(path, "rect", "expected [x, y, width, height] as fractions of the parent");
                    r[i] = value[i].get<float>();
                }
                if (r[2] < 0 || r[3] < 0)
                    fail(path, "rect", "expected a width and height of 0 or more");
                obj.rect = {r[0], r[1], r[2], r[3]};
            } else {
                fail(path, key, "unknown key (an object has name, active, rect, components, children, comment)");
            }
        }
        if (o.contains("components")) {
            const Json& comps = o["components"];
            if (!comps.is_array())
                fail(path, "components", "expected a list of components");
            for (size_t i = 0; i < comps.size(); ++i) {
                const std::string where_c = "components[" + std::to_string(i) + "]";
                const Json& c = comps[i];
                if (!c.is_object() || !c.contains("kind") || !c["kind"].is_string())
                    fail(path, where_c, "expected a component {\"kind\": type name, ...fields}");
                const auto kind = c["kind"].get<std::string>();
                const TypeInfo* type = registry_.type(kind);
                if (!type)
                    fail(path, where_c + ".kind", "unknown component kind '" + kind + "'");
                Component& comp = obj.add_component(type->make());
                pending_.push_back({&comp, type, &c, path});
            }
        }
        if (o.contains("children"))
            objects(o["children"], &obj, path);
    }

    const Registry& registry_;
    const std::string& file_;
    Scene& scene_;
    LoadContext ctx_;
    std::vector<Pending> pending_;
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
    b.objects(doc["objects"], nullptr, "");
    b.assign_fields();
    return scene;
}

Json SceneLoader::read_json(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw LoadError(path + ": -: -: cannot open the file");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string msg = e.what();
        if (const size_t p = msg.find("syntax error"); p != std::string::npos)
            msg = msg.substr(p);
        throw LoadError(path + ": -: -: invalid JSON at line " + std::to_string(line) + ", column " +
                        std::to_string(col) + ": " + msg);
    }
}

SceneFiles::SceneFiles(const std::string& dir, const Registry& registry, ClipLibrary& clips)
    : loader_(registry, clips)
{
    const std::string list = dir + "/build.json";
    const Json doc = SceneLoader::read_json(list);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() || doc["scenes"].empty())
        throw LoadError(list + ": -: scenes: expected a list of {\"name\", \"file\"}");
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& e = doc["scenes"][i];
        const std::string where = "scenes[" + std::to_string(i) + "]";
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
            !e["file"].is_string())
            throw LoadError(list + ": -: " + where + ": expected {\"name\": string, \"file\": string}");
        const auto file = e["file"].get<std::string>();
        if (file.find('/') != std::string::npos || file.starts_with("."))
            throw LoadError(list + ": -: " + where + ".file: expected a file name in the same folder");
        const std::string path = dir + "/" + file;
        entries_.push_back({e["name"].get<std::string>(), path, SceneLoader::read_json(path)});
    }
}

std::unique_ptr<Scene> SceneFiles::build(App& app, size_t index)
{
    const Entry& e = entries_.at(index);
    return loader_.build(app, e.doc, e.file, e.name);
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

std::string check_scene_file(const std::string& path, const Registry& registry, ClipLibrary& clips)
{
    SilentHost host;
    NoScenes none;
    App app(host, none);
    try {
        SceneLoader(registry, clips).build(app, SceneLoader::read_json(path), path);
    } catch (const LoadError& e) {
        return e.what();
    }
    return {};
}

}  // namespace lk
