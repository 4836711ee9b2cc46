#pragma once
// Bindings of events to operations: a scene file's {"target": path, "call":
// "Type.operation", "arg": x} entries, resolved against the registry at load time.
#include <string>
#include <tuple>
#include <type_traits>

#include "platform/core/event.h"
#include "platform/core/handle.h"
#include "platform/scene/codec.h"

namespace lk {

struct BoundCall {
    std::string label;
    Weak<Component> target;
    const OperationInfo* op = nullptr;
    ArgValue fixed;
    bool pass_event_value = false;
};
// Builds the call of one binding entry. `dynamic` is the kind of the value the event
// passes (none for a click). Faults are FieldErrors placed inside the entry (".target").
BoundCall resolve_binding(const Json& entry, ArgKind dynamic, LoadContext& ctx);
void invoke_bound(const BoundCall& call, const ArgValue& event_value);

template <class... A>
constexpr ArgKind event_arg_kind()
{
    if constexpr (sizeof...(A) == 0)
        return ArgKind::none;
    else if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<int32_t>>)
        return ArgKind::int32;
    else if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<float>>)
        return ArgKind::float32;
    else
        static_assert(sizeof...(A) == 0, "unsupported event argument");
}

template <class... A>
struct Codec<Event<A...>> {
    static constexpr const char* expected =
        "a list of calls {\"target\": object path, \"call\": \"Type.operation\", \"arg\": value}";
    static void load(Event<A...>& ev, const Json& j, LoadContext& ctx)
    {
        const size_t n = json_io::list_size(j, expected);
        for (size_t i = 0; i < n; ++i) {
            BoundCall call;
            try {
                call = resolve_binding(json_io::item(j, i), event_arg_kind<A...>(), ctx);
            } catch (FieldError& e) {
                e.at_index(i);
                throw;
            }
            std::string label = call.label;
            ev.bind(std::move(label), [call](A... a) {
                if constexpr (sizeof...(A) == 0)
                    invoke_bound(call, ArgValue{});
                else
                    invoke_bound(call, ArgValue{a...});
            });
        }
    }
    static void save(const Event<A...>& ev, Json& out)
    {
        json_io::make_list(out);
        for (size_t i = 0; i < ev.binding_count(); ++i)
            json_io::set(json_io::append(out), ev.binding_label(i));
    }
};

}  // namespace lk
