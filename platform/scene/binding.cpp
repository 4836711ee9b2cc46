#include "platform/scene/binding.h"

#include <cfloat>
#include <limits>

#include "platform/core/errors.h"
#include "platform/scene/json.h"
#include "platform/scene/registry.h"

namespace lk {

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

FieldError at_key(const std::string& key, std::string reason)
{
    FieldError e(std::move(reason));
    e.at_key(key);
    return e;
}

}  // namespace

BoundCall resolve_binding(const Json& entry, ArgKind dynamic, LoadContext& ctx)
{
    if (!entry.is_object())
        throw FieldError("expected a call {\"target\": object path, \"call\": \"Type.operation\"}");
    for (const auto& [key, _] : entry.items())
        if (key != "target" && key != "call" && key != "arg")
            throw at_key(key, "unknown key (expected target, call or arg)");
    if (!entry.contains("target"))
        throw at_key("target", "missing (expected an object path)");
    SceneObject* target = nullptr;
    try {
        target = &ctx.object_at(entry["target"]);
    } catch (FieldError& e) {
        e.at_key("target");
        throw;
    }
    if (!entry.contains("call") || !entry["call"].is_string())
        throw at_key("call", "expected \"Type.operation\"");
    const auto call = entry["call"].get<std::string>();
    const size_t dot = call.find('.');
    if (dot == std::string::npos)
        throw at_key("call", "expected \"Type.operation\", got '" + call + "'");
    const std::string type_name = call.substr(0, dot), op_name = call.substr(dot + 1);
    const TypeInfo* type = ctx.registry ? ctx.registry->type(type_name) : nullptr;
    if (!type)
        throw at_key("call", "unknown type '" + type_name + "'");
    const OperationInfo* op = type->operation(op_name);
    if (!op)
        throw at_key("call", type_name + " has no operation '" + op_name + "'");
    Component* comp = type->find(*target);
    if (!comp)
        throw at_key("target", "object '" + target->path() + "' has no " + type_name);

    BoundCall out;
    out.label = call + " on " + target->path();
    out.target = comp;
    out.op = op;
    const bool has_arg = entry.contains("arg");
    if (op->arg == ArgKind::none) {
        if (has_arg)
            throw at_key("arg", call + " takes no argument");
    } else if (has_arg) {
        try {
            out.fixed = fixed_arg(*op, entry["arg"]);
        } catch (FieldError& e) {
            e.at_key("arg");
            throw;
        }
    } else if (op->arg == dynamic) {
        out.pass_event_value = true;
    } else {
        throw at_key("arg", std::string("missing (") + call + " takes " + arg_kind_name(op->arg) + ")");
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

}  // namespace lk
