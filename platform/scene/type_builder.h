#pragma once
// Describing a type for the registry: b.field(...), b.op(...), b.state(...) and the rest.
// Included by the files that define describe(); the JSON library stays out (codec.h).
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/scene/binding.h"
#include "platform/scene/codec.h"
#include "platform/scene/registry.h"

namespace lk {

// The argument kinds an operation may take from a binding or the driver, and how each is
// taken out of an ArgValue. Numbers need a range, as number fields do.
template <class... A>
struct OpArg {
    static_assert(sizeof...(A) == 0, "an operation takes at most one argument: int32_t, float, bool or std::string");
    static constexpr ArgKind kind = ArgKind::none;
    static constexpr bool ranged = false;
};
template <class A>
struct OpArg<A> {
    using V = std::remove_cvref_t<A>;
    static_assert(std::is_same_v<V, int32_t> || std::is_same_v<V, float> || std::is_same_v<V, bool> ||
                      std::is_same_v<V, std::string>,
                  "an operation's argument is int32_t, float, bool or std::string");
    static constexpr ArgKind kind = std::is_same_v<V, int32_t> ? ArgKind::int32
                                    : std::is_same_v<V, float> ? ArgKind::float32
                                    : std::is_same_v<V, bool>  ? ArgKind::boolean
                                                               : ArgKind::string;
    static constexpr bool ranged = std::is_same_v<V, int32_t> || std::is_same_v<V, float>;
    static const V& get(const ArgValue& a) { return std::get<V>(a); }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(&info) {}

    // A field the scene file sets (and the driver reads back).
    template <class M>
    TypeBuilder& field(std::string name, M T::*member, bool required = false)
    {
        static_assert(!is_number_field_v<M>, "a number field needs its range: field(name, member, Range{min, max})");
        FieldInfo f = make_field<M>(std::move(name), member);
        f.required = required;
        info_->fields.push_back(std::move(f));
        return *this;
    }
    // A number field: refused in a scene file outside its range.
    template <class M>
    TypeBuilder& field(std::string name, M T::*member, Range range, bool required = false)
    {
        static_assert(is_number_field_v<M>, "only number fields take a range");
        FieldInfo f = make_field<M>(std::move(name), member);
        f.required = required;
        f.range = range;
        f.expected = RangedCodec<M>::expected(range);
        f.load = [member, range](Component& c, const Json& j, LoadContext&) {
            RangedCodec<M>::load(static_cast<T&>(c).*member, j, range);
        };
        info_->fields.push_back(std::move(f));
        return *this;
    }
    template <class M>
    TypeBuilder& required(std::string name, M T::*member) { return field(std::move(name), member, true); }
    template <class M>
    TypeBuilder& required(std::string name, M T::*member, Range range) { return field(std::move(name), member, range, true); }

    // A field the code sets: readable by the driver, refused in scene files.
    template <class M>
    TypeBuilder& state(std::string name, M T::*member)
    {
        FieldInfo f = make_field<M>(std::move(name), member);
        f.editor = false;
        f.load = nullptr;
        info_->fields.push_back(std::move(f));
        return *this;
    }

    // A property reached through functions, read by the driver.
    template <class V>
    TypeBuilder& property(std::string name, std::function<V(const T&)> get)
    {
        return add_property<V>(std::move(name), std::move(get), nullptr, false);
    }
    // With a setter it can be given in scene files.
    template <class V>
    TypeBuilder& property(std::string name, std::function<V(const T&)> get, std::function<void(T&, const V&)> set,
                          bool required = false)
    {
        static_assert(!is_number_field_v<V>, "a number property needs its range: property(name, get, set, Range{min, max})");
        return add_property<V>(std::move(name), std::move(get), std::move(set), required);
    }
    template <class V>
    TypeBuilder& property(std::string name, std::function<V(const T&)> get, std::function<void(T&, const V&)> set,
                          Range range, bool required = false)
    {
        static_assert(is_number_field_v<V>, "only number properties take a range");
        add_property<V>(std::move(name), std::move(get), set, required);
        FieldInfo& f = info_->fields.back();
        f.range = range;
        f.expected = RangedCodec<V>::expected(range);
        f.load = [set, range](Component& c, const Json& j, LoadContext&) {
            V v{};
            RangedCodec<V>::load(v, j, range);
            set(static_cast<T&>(c), v);
        };
        return *this;
    }

    // An operation bindings and the driver may call: no argument, or one of OpArg's kinds;
    // a number argument is given its range (`op(name, fn, Range{min, max})`), which
    // bindings in scene files are checked against. A returned value is dropped.
    template <class R, class... A, class... Bounds>
    TypeBuilder& op(std::string name, R (T::*fn)(A...), Bounds... range)
    {
        using Arg = OpArg<A...>;
        static_assert(sizeof...(Bounds) == (Arg::ranged ? 1 : 0),
                      "a number argument needs its range, and only a number argument takes one");
        static_assert((std::is_same_v<Bounds, Range> && ...), "an operation's range is a Range{min, max}");
        OperationInfo op;
        op.name = std::move(name);
        op.arg = Arg::kind;
        if constexpr (sizeof...(Bounds) == 1)
            op.range = Range{range...};
        op.invoke = [fn](Component& c, [[maybe_unused]] const ArgValue& a) {
            if constexpr (sizeof...(A) == 0)
                (void)(static_cast<T&>(c).*fn)();
            else
                (void)(static_cast<T&>(c).*fn)(Arg::get(a));
        };
        info_->operations.push_back(std::move(op));
        return *this;
    }

    template <class C>
    TypeBuilder& requires_component()
    {
        info_->requires_kinds.emplace_back(C::kKind);
        return *this;
    }

    // A load-time check of what the fields alone cannot say (e.g. a list per child).
    TypeBuilder& check(std::function<std::string(const T&)> fn)
    {
        info_->check = [fn](const Component& c) { return fn(static_cast<const T&>(c)); };
        return *this;
    }

    // Class-wide state: a field of the struct S the app keeps for its run (app.shared<S>()),
    // read by the driver with its field codec; a reference also names its object for
    // targets like @Class.field.
    template <class S, class M>
    TypeBuilder& class_field(std::string name, M S::*member)
    {
        ClassFieldInfo f;
        f.name = std::move(name);
        f.read = JsonReader<App&>([member](App& a, Json& out) { Codec<M>::save(a.shared<S>().*member, out); });
        if constexpr (requires(const M& m) { Codec<M>::target(m); })
            f.target = [member](App& a) { return Codec<M>::target(a.shared<S>().*member); };
        info_->class_fields.push_back(std::move(f));
        return *this;
    }
    // The same, written as JSON by `write(value)` (so the calling file includes
    // platform/scene/json.h).
    template <class S, class M, class Write>
    TypeBuilder& class_field(std::string name, M S::*member, Write write)
    {
        ClassFieldInfo f;
        f.name = std::move(name);
        f.read = JsonReader<App&>([member, write](App& a, Json& out) { out = write(a.shared<S>().*member); });
        info_->class_fields.push_back(std::move(f));
        return *this;
    }

private:
    template <class V>
    TypeBuilder& add_property(std::string name, std::function<V(const T&)> get, std::function<void(T&, const V&)> set,
                              bool required)
    {
        FieldInfo f;
        f.name = std::move(name);
        f.required = required;
        f.expected = Codec<V>::expected;
        f.editor = static_cast<bool>(set);
        f.read = JsonReader<const Component&>(
            [get](const Component& c, Json& out) { Codec<V>::save(get(static_cast<const T&>(c)), out); });
        if (set)
            f.load = [set](Component& c, const Json& j, LoadContext& ctx) {
                V v{};
                Codec<V>::load(v, j, ctx);
                set(static_cast<T&>(c), v);
            };
        info_->fields.push_back(std::move(f));
        return *this;
    }

    template <class M>
    FieldInfo make_field(std::string name, M T::*member)
    {
        FieldInfo f;
        f.name = std::move(name);
        f.expected = Codec<M>::expected;
        f.load = [member](Component& c, const Json& j, LoadContext& ctx) { Codec<M>::load(static_cast<T&>(c).*member, j, ctx); };
        f.read = JsonReader<const Component&>(
            [member](const Component& c, Json& out) { Codec<M>::save(static_cast<const T&>(c).*member, out); });
        if constexpr (requires(const M& m) { Codec<M>::target(m); })
            f.target = [member](const Component& c) { return Codec<M>::target(static_cast<const T&>(c).*member); };
        return f;
    }

    TypeInfo* info_;
};

template <class T>
TypeBuilder<T> Registry::add(void (*describe)(TypeBuilder<T>&))
{
    auto info = std::make_unique<TypeInfo>();
    info->name = std::string(T::kKind);
    info->behaviour = std::is_base_of_v<Behaviour, T>;
    info->make = [] { return std::make_unique<T>(); };
    info->find = [](const SceneObject& o) -> Component* { return o.get<T>(); };
    types_.push_back(std::move(info));
    TypeBuilder<T> b(*types_.back());
    if (describe)
        describe(b);
    return b;
}

}  // namespace lk
