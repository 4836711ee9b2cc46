#include "platform/scene/registry.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lk {

Json json_float(float v)
{
    if (!std::isfinite(v))
        return nullptr;
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return Json::parse(std::string(buf, res.ptr));
}

const char* arg_kind_name(ArgKind k)
{
    switch (k) {
    case ArgKind::none: return "no argument";
    case ArgKind::int32: return "a whole number";
    case ArgKind::float32: return "a number";
    case ArgKind::string: return "a string";
    case ArgKind::boolean: return "true or false";
    }
    return "?";
}

SceneObject& LoadContext::object_at(const Json& value) const
{
    if (!value.is_string())
        throw FieldError("expected an object path (string)");
    const auto path = value.get<std::string>();
    SceneObject* o = scene_->find_path(path);
    if (!o)
        throw FieldError("no object at path '" + path + "'");
    return *o;
}

void Codec<bool>::load(bool& v, const Json& j, LoadContext&)
{
    if (!j.is_boolean())
        throw FieldError(std::string("expected ") + expected);
    v = j.get<bool>();
}

void Codec<int32_t>::load(int32_t& v, const Json& j, LoadContext&)
{
    if (!j.is_number_integer())
        throw FieldError(std::string("expected ") + expected);
    const auto x = j.get<int64_t>();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
        throw FieldError(std::string("expected ") + expected + ", got one out of range");
    v = static_cast<int32_t>(x);
}

void Codec<float>::load(float& v, const Json& j, LoadContext&)
{
    if (!j.is_number())
        throw FieldError(std::string("expected ") + expected);
    v = j.get<float>();
}

void Codec<std::string>::load(std::string& v, const Json& j, LoadContext&)
{
    if (!j.is_string())
        throw FieldError(std::string("expected ") + expected);
    v = j.get<std::string>();
}

void Codec<Color>::load(Color& v, const Json& j, LoadContext&)
{
    auto fail = [] { return FieldError(std::string("expected ") + expected); };
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw fail();
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            throw fail();
        c[i] = j[i].get<float>();
        if (!(c[i] >= 0 && c[i] <= 1))
            throw fail();
    }
    v = {c[0], c[1], c[2], c[3]};
}

Json Codec<Color>::save(const Color& c)
{
    return Json::array({json_float(c.r), json_float(c.g), json_float(c.b), json_float(c.a)});
}

void Codec<Picture>::load(Picture& v, const Json& j, LoadContext&)
{
    if (j.is_null()) {
        v.name.clear();
        return;
    }
    if (!j.is_string() || j.get<std::string>().empty())
        throw FieldError(std::string("expected ") + expected + " or null");
    v.name = j.get<std::string>();
}

void Codec<ClipPtr>::load(ClipPtr& v, const Json& j, LoadContext& ctx)
{
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string())
        throw FieldError(std::string("expected ") + expected + " or null");
    try {
        v = ctx.clips().load(j.get<std::string>());
    } catch (const LoadError& e) {
        throw FieldError(e.what());
    }
}

namespace {

bool arg_matches(ArgKind kind, const Json& j)
{
    switch (kind) {
    case ArgKind::none: return false;
    case ArgKind::int32: return j.is_number_integer() && j.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                j.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    case ArgKind::float32: return j.is_number();
    case ArgKind::string: return j.is_string();
    case ArgKind::boolean: return j.is_boolean();
    }
    return false;
}

ArgValue arg_from(ArgKind kind, const Json& j)
{
    switch (kind) {
    case ArgKind::int32: return static_cast<int32_t>(j.get<int64_t>());
    case ArgKind::float32: return j.get<float>();
    case ArgKind::string: return j.get<std::string>();
    case ArgKind::boolean: return j.get<bool>();
    case ArgKind::none: break;
    }
    return {};
}

}  // namespace

BoundCall resolve_binding(const Json& entry, ArgKind dynamic, LoadContext& ctx)
{
    if (!entry.is_object())
        throw FieldError(": expected a call {\"target\": object path, \"call\": \"Type.operation\"}");
    for (const auto& [key, _] : entry.items())
        if (key != "target" && key != "call" && key != "arg")
            throw FieldError("." + key + ": unknown key (expected target, call or arg)");
    if (!entry.contains("target"))
        throw FieldError(".target: missing (expected an object path)");
    SceneObject* target = nullptr;
    try {
        target = &ctx.object_at(entry["target"]);
    } catch (const FieldError& e) {
        throw FieldError(std::string(".target: ") + e.what());
    }
    if (!entry.contains("call") || !entry["call"].is_string())
        throw FieldError(".call: expected \"Type.operation\"");
    const auto call = entry["call"].get<std::string>();
    const size_t dot = call.find('.');
    if (dot == std::string::npos)
        throw FieldError(".call: expected \"Type.operation\", got '" + call + "'");
    const std::string type_name = call.substr(0, dot), op_name = call.substr(dot + 1);
    const TypeInfo* type = ctx.registry ? ctx.registry->type(type_name) : nullptr;
    if (!type)
        throw FieldError(".call: unknown type '" + type_name + "'");
    const OperationInfo* op = type->operation(op_name);
    if (!op)
        throw FieldError(".call: " + type_name + " has no operation '" + op_name + "'");
    Component* comp = type->find(*target);
    if (!comp)
        throw FieldError(".target: object '" + target->path() + "' has no " + type_name);

    BoundCall out;
    out.label = call + " on " + target->path();
    out.target = comp;
    out.op = op;
    const bool has_arg = entry.contains("arg");
    if (op->arg == ArgKind::none) {
        if (has_arg)
            throw FieldError(".arg: " + call + " takes no argument");
    } else if (has_arg) {
        if (!arg_matches(op->arg, entry["arg"]))
            throw FieldError(std::string(".arg: expected ") + arg_kind_name(op->arg));
        out.fixed = arg_from(op->arg, entry["arg"]);
    } else if (op->arg == dynamic) {
        out.pass_event_value = true;
    } else {
        throw FieldError(std::string(".arg: missing (") + call + " takes " + arg_kind_name(op->arg) + ")");
    }
    return out;
}

void invoke_bound(const BoundCall& call, const ArgValue& event_value)
{
    Component* c = call.target.get();
    if (!c)
        throw SceneError("the bound object has ended");
    call.op->invoke(*c, call.pass_event_value ? event_value : call.fixed);
}

const FieldInfo* TypeInfo::field(std::string_view n) const
{
    for (const auto& f : fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const
{
    for (const auto& o : operations)
        if (o.name == n)
            return &o;
    return nullptr;
}

const ClassFieldInfo* TypeInfo::class_field(std::string_view n) const
{
    for (const auto& f : class_fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

const TypeInfo* Registry::type(std::string_view name) const
{
    for (const auto& t : types_)
        if (t->name == name)
            return t.get();
    return nullptr;
}

}  // namespace lk
