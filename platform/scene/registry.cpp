#include "platform/scene/registry.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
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

namespace {

// A range's bound as a scene author writes it: 1000, 0.5, 1e+06.
std::string bound_text(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A JSON integer as a 64-bit value; false when it is not one or does not fit.
bool whole_value(const Json& j, int64_t& out)
{
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        out = static_cast<int64_t>(u);
        return true;
    }
    if (!j.is_number_integer())
        return false;
    out = j.get<int64_t>();
    return true;
}

bool whole_in(const Json& j, double min, double max, int64_t& out)
{
    return whole_value(j, out) && static_cast<double>(out) >= min && static_cast<double>(out) <= max;
}

// A JSON number checked as a double before it becomes a float: a cast of a value beyond
// the float's range is undefined.
bool number_in(const Json& j, double min, double max, double& out)
{
    if (!j.is_number())
        return false;
    out = j.get<double>();
    return std::isfinite(out) && out >= min && out <= max;
}

}  // namespace

std::string range_expected(bool whole, const Range& r)
{
    return std::string(whole ? "a whole number" : "a number") + " from " + bound_text(r.min) + " to " +
           bound_text(r.max);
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
    int64_t x = 0;
    if (!whole_in(j, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), x))
        throw FieldError(std::string("expected ") + expected);
    v = static_cast<int32_t>(x);
}

void Codec<float>::load(float& v, const Json& j, LoadContext&)
{
    double x = 0;
    if (!number_in(j, -FLT_MAX, FLT_MAX, x))
        throw FieldError(std::string("expected ") + expected);
    v = static_cast<float>(x);
}

void RangedCodec<int32_t>::load(int32_t& v, const Json& j, const Range& r)
{
    int64_t x = 0;
    const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (!whole_in(j, std::max(r.min, lo), std::min(r.max, hi), x))
        throw FieldError("expected " + expected(r));
    v = static_cast<int32_t>(x);
}

void RangedCodec<float>::load(float& v, const Json& j, const Range& r)
{
    double x = 0;
    if (!number_in(j, r.min, r.max, x))
        throw FieldError("expected " + expected(r));
    v = static_cast<float>(x);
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
        double x = 0;
        if (!number_in(j[i], 0, 1, x))
            throw fail();
        c[i] = static_cast<float>(x);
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

const char* clip_name_fault(std::string_view name)
{
    if (name.empty())
        return "not an empty name";
    if (name.front() == '/' || name.front() == '\\')
        return "not an absolute path";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\')
            return "without control characters or '\\'";
    for (size_t start = 0; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (part == "..")
            return "without '..'";
        if (part.empty() || part == ".")
            return "without empty or '.' parts";
        start = slash + 1;
    }
    return nullptr;
}

void Codec<ClipPtr>::load(ClipPtr& v, const Json& j, LoadContext& ctx)
{
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string())
        throw FieldError(std::string("expected ") + expected + " or null");
    const auto name = j.get<std::string>();
    if (const char* fault = clip_name_fault(name))
        throw FieldError(std::string("expected ") + expected + ", " + fault);
    try {
        v = ctx.clips().load(name);
    } catch (const LoadError& e) {
        throw FieldError(e.what());
    }
}

namespace {

// The fixed argument of a binding, or a fault saying what was expected.
ArgValue fixed_arg(const OperationInfo& op, const Json& j)
{
    const Range full_int{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    const Range full_float{-FLT_MAX, FLT_MAX};
    switch (op.arg) {
    case ArgKind::int32: {
        int32_t v = 0;
        RangedCodec<int32_t>::load(v, j, op.range.value_or(full_int));
        return v;
    }
    case ArgKind::float32: {
        float v = 0;
        RangedCodec<float>::load(v, j, op.range.value_or(full_float));
        return v;
    }
    case ArgKind::string:
        if (!j.is_string())
            break;
        return j.get<std::string>();
    case ArgKind::boolean:
        if (!j.is_boolean())
            break;
        return j.get<bool>();
    case ArgKind::none: break;
    }
    throw FieldError(std::string("expected ") + arg_kind_name(op.arg));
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
        try {
            out.fixed = fixed_arg(*op, entry["arg"]);
        } catch (const FieldError& e) {
            throw FieldError(std::string(".arg: ") + e.what());
        }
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
