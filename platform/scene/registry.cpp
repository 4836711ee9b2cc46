/*
 * Words load faults, finds type descriptions by name and turns stored writers into JSON values. A
 * FieldError gathers its place part by part as callers add to it, while the lookups return null
 * for an unknown name and leave the response to the caller. The body of JsonReader is instantiated
 * here, so headers that describe types need only the JSON forward declarations.
 */
#include "platform/scene/registry.h"

#include <cmath>
#include <cstdio>

#include "platform/core/scene.h"
#include "platform/scene/field_error.h"
#include "platform/scene/json.h"
#include "platform/scene/load_context.h"

namespace lk {

// ---- field errors

FieldError::FieldError(std::string reason) : reason_(std::move(reason)), what_(reason_) {}

// Parts arrive innermost first, so the text is rebuilt with the newest part in front: at_index(2),
// then at_key("points"), on the reason "expected a number" gives ".points[2]: expected a number".
void FieldError::add(std::string part)
{
    inner_first_.push_back(std::move(part));
    what_ = place() + ": " + reason_;
}

FieldError& FieldError::at_index(size_t index)
{
    add("[" + std::to_string(index) + "]");
    return *this;
}

FieldError& FieldError::at_key(const std::string& key)
{
    add("." + key);
    return *this;
}

std::vector<std::string> FieldError::parts() const { return {inner_first_.rbegin(), inner_first_.rend()}; }

std::string FieldError::place() const
{
    std::string out;
    for (auto it = inner_first_.rbegin(); it != inner_first_.rend(); ++it)
        out += *it;
    return out;
}

// ---- type descriptions

namespace {

// A range's bound as a scene author writes it: 1000, 0.5, 1e+06.
std::string bound_text(double v)
{
    // The size limit keeps the cast within long long; infinity fails it and goes to %g, which
    // keeps six significant digits.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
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

template <class From>
Json JsonReader<From>::operator()(From from) const
{
    Json out;
    write_(from, out);
    return out;
}
template class JsonReader<const Component&>;
template class JsonReader<App&>;

const FieldInfo* TypeInfo::field(std::string_view n) const
{
    // The first match wins if a name was described twice.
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
    // Each type sits behind its own unique_ptr, so a returned pointer stays valid when more types
    // are registered.
    for (const auto& t : types_)
        if (t->name == name)
            return t.get();
    return nullptr;
}

// ---- load context

SceneObject& LoadContext::object_at(const Json& value) const
{
    // Checked first, because get on a non-string would throw the JSON library's own error instead
    // of a FieldError.
    if (!value.is_string())
        throw FieldError("expected an object path (string)");
    const auto path = value.get<std::string>();
    SceneObject* o = scene_->find_path(path);
    if (!o)
        throw FieldError("no object at path '" + path + "'");
    return *o;
}

}  // namespace lk
