#pragma once
// The registry of component and behaviour types: how each is made, which fields a scene
// file may set (and how they are read back), which operations bindings may call, and which
// class-wide fields the driver can read.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/clip.h"
#include "platform/core/app.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/types.h"

namespace lk {

using Json = nlohmann::json;

// Shortest decimal form of a single-precision value, so 0.1f prints as 0.1.
Json json_float(float v);

// A fault in one field's value; the loader prefixes file, object path and field name.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a field loader can reach while a scene is being built.
class LoadContext {
public:
    LoadContext(Scene& scene, ClipLibrary& clips) : scene_(&scene), clips_(&clips) {}
    Scene& scene() const { return *scene_; }
    ClipLibrary& clips() const { return *clips_; }
    // An object by path from the scene root; a FieldError when there is none.
    SceneObject& object_at(const Json& value) const;
    const class Registry* registry = nullptr;

private:
    Scene* scene_;
    ClipLibrary* clips_;
};

// The values a scene file may give a number: from `min` to `max`, both included. Every
// number a scene sets has one, so no value can ask for more memory or time than the
// engine can give, or overflow when it turns into pixels, samples or counts.
struct Range {
    double min = 0, max = 0;
};
// "a number from 0 to 1", "a whole number from 0 to 200".
std::string range_expected(bool whole, const Range& range);

enum class ArgKind { none, int32, float32, string, boolean };
using ArgValue = std::variant<std::monostate, int32_t, float, std::string, bool>;
const char* arg_kind_name(ArgKind k);

struct FieldInfo {
    std::string name;
    bool editor = true;     // may be given in a scene file
    bool required = false;  // must be given in a scene file
    std::string expected;   // "a colour [r, g, b, a]" and the like, for error messages
    std::optional<Range> range;  // numbers: what a scene file may give
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<Json(const Component&)> read;
    // For reference fields: the object referred to (or carrying the component referred to).
    std::function<SceneObject*(const Component&)> target;
};

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::none;
    std::optional<Range> range;  // a number argument: what a binding may pass
    std::function<void(Component&, const ArgValue&)> invoke;
};

struct ClassFieldInfo {
    std::string name;
    std::function<Json(App&)> read;
    std::function<SceneObject*(App&)> target;
};

struct TypeInfo {
    std::string name;
    bool behaviour = false;
    std::function<std::unique_ptr<Component>()> make;
    std::function<Component*(const SceneObject&)> find;  // first of this type on the object
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<ClassFieldInfo> class_fields;
    std::vector<std::string> requires_kinds;  // components that must sit on the same object
    // Checks across fields and objects once the scene is built; returns a fault or "".
    std::function<std::string(const Component&)> check;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
    const ClassFieldInfo* class_field(std::string_view n) const;
};

// ---- codecs: how a field type is read from a scene file and written back as JSON

template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static constexpr const char* expected = "true or false";
    static void load(bool& v, const Json& j, LoadContext&);
    static Json save(bool v) { return v; }
};
template <>
struct Codec<int32_t> {
    static constexpr const char* expected = "a whole number (32-bit)";
    static void load(int32_t& v, const Json& j, LoadContext&);
    static Json save(int32_t v) { return v; }
};
template <>
struct Codec<float> {
    static constexpr const char* expected = "a number";
    static void load(float& v, const Json& j, LoadContext&);
    static Json save(float v) { return json_float(v); }
};
template <>
struct Codec<std::string> {
    static constexpr const char* expected = "a string";
    static void load(std::string& v, const Json& j, LoadContext&);
    static Json save(const std::string& v) { return v; }
};
template <>
struct Codec<Color> {
    static constexpr const char* expected = "a colour [r, g, b] or [r, g, b, a] of numbers 0..1";
    static void load(Color& v, const Json& j, LoadContext&);
    static Json save(const Color& c);
};
template <>
struct Codec<Picture> {
    static constexpr const char* expected = "a picture name (string)";
    static void load(Picture& v, const Json& j, LoadContext&);
    static Json save(const Picture& p) { return p.name.empty() ? Json(nullptr) : Json(p.name); }
};
// Why a clip name cannot be used, or null: clips are named relative to the assets folder
// and never reach outside it (no absolute paths, no "..").
const char* clip_name_fault(std::string_view name);
template <>
struct Codec<ClipPtr> {
    static constexpr const char* expected = "a clip file name under assets/";
    static void load(ClipPtr& v, const Json& j, LoadContext&);
    static Json save(const ClipPtr& c) { return c ? Json(c->name) : Json(nullptr); }
};

// Numbers with a range, for fields, properties and operation arguments.
template <class T>
struct RangedCodec;
template <>
struct RangedCodec<int32_t> {
    static std::string expected(const Range& r) { return range_expected(true, r); }
    static void load(int32_t& v, const Json& j, const Range& r);
};
template <>
struct RangedCodec<float> {
    static std::string expected(const Range& r) { return range_expected(false, r); }
    static void load(float& v, const Json& j, const Range& r);
};
template <class E>
struct RangedCodec<std::vector<E>> {
    static std::string expected(const Range& r) { return "a list of " + RangedCodec<E>::expected(r) + "s"; }
    static void load(std::vector<E>& v, const Json& j, const Range& r)
    {
        if (!j.is_array())
            throw FieldError("expected " + expected(r));
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                RangedCodec<E>::load(v[i], j[i], r);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
    }
};

// The field types that hold numbers: each is registered with its range.
template <class M>
inline constexpr bool is_number_field_v = std::is_same_v<M, int32_t> || std::is_same_v<M, float>;
template <class E>
inline constexpr bool is_number_field_v<std::vector<E>> = is_number_field_v<E>;

// References to objects: a path from the scene root, or null for none.
template <class H>
struct ObjectRefCodec {
    static constexpr const char* expected = "an object path (string)";
    static void load(H& v, const Json& j, LoadContext& ctx)
    {
        if (j.is_null()) {
            v.reset();
            return;
        }
        v.reset(&ctx.object_at(j));
    }
    static Json save(const H& v) { return v.get() ? Json(v.get()->path()) : Json(nullptr); }
    static SceneObject* target(const H& v) { return v.get(); }
};
template <>
struct Codec<Ref<SceneObject>> : ObjectRefCodec<Ref<SceneObject>> {};
template <>
struct Codec<Weak<SceneObject>> : ObjectRefCodec<Weak<SceneObject>> {};

// References to components: the path of an object that carries one of that kind.
template <class C, class H>
struct ComponentRefCodec {
    static constexpr const char* expected = "an object path (string)";
    static void load(H& v, const Json& j, LoadContext& ctx)
    {
        if (j.is_null()) {
            v.reset();
            return;
        }
        SceneObject& o = ctx.object_at(j);
        C* c = o.get<C>();
        if (!c)
            throw FieldError("object '" + o.path() + "' has no " + std::string(C::kKind));
        v.reset(c);
    }
    static Json save(const H& v) { return v.get() ? Json(v.get()->object().path()) : Json(nullptr); }
    static SceneObject* target(const H& v) { return v.get() ? &v.get()->object() : nullptr; }
};
template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> : ComponentRefCodec<C, Ref<C>> {};
template <class C>
struct Codec<Weak<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> : ComponentRefCodec<C, Weak<C>> {};

template <class E>
struct Codec<std::vector<E>> {
    static constexpr const char* expected = "a list";
    static void load(std::vector<E>& v, const Json& j, LoadContext& ctx)
    {
        if (!j.is_array())
            throw FieldError(std::string("expected a list of ") + Codec<E>::expected);
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                Codec<E>::load(v[i], j[i], ctx);
            } catch (const FieldError& e) {
                const std::string msg = e.what();
                const bool nested = msg.starts_with(".") || msg.starts_with("[");
                throw FieldError("[" + std::to_string(i) + "]" + (nested ? "" : ": ") + msg);
            }
        }
    }
    static Json save(const std::vector<E>& v)
    {
        Json out = Json::array();
        for (const E& e : v)
            out.push_back(Codec<E>::save(e));
        return out;
    }
};

// ---- bindings of events to operations

class Registry;
// Builds the call of one binding entry {"target": path, "call": "Type.operation", "arg": x}.
// `dynamic` is the kind of the value the event passes (none for a click).
struct BoundCall {
    std::string label;
    Weak<Component> target;
    const OperationInfo* op = nullptr;
    ArgValue fixed;
    bool pass_event_value = false;
};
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
        if (!j.is_array())
            throw FieldError(std::string("expected ") + expected);
        for (size_t i = 0; i < j.size(); ++i) {
            BoundCall call;
            try {
                call = resolve_binding(j[i], event_arg_kind<A...>(), ctx);
            } catch (const FieldError& e) {
                throw FieldError("[" + std::to_string(i) + "]" + e.what());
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
    static Json save(const Event<A...>& ev)
    {
        Json out = Json::array();
        for (size_t i = 0; i < ev.binding_count(); ++i)
            out.push_back(ev.binding_label(i));
        return out;
    }
};

// ---- describing a type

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

    TypeBuilder& op(std::string name, void (T::*fn)())
    {
        return add_op(std::move(name), ArgKind::none, [fn](Component& c, const ArgValue&) { (static_cast<T&>(c).*fn)(); });
    }
    // Number arguments have a range, like number fields: bindings in scene files are checked.
    TypeBuilder& op(std::string name, void (T::*fn)(int32_t), Range range)
    {
        add_op(std::move(name), ArgKind::int32,
               [fn](Component& c, const ArgValue& a) { (static_cast<T&>(c).*fn)(std::get<int32_t>(a)); });
        info_->operations.back().range = range;
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)(float), Range range)
    {
        add_op(std::move(name), ArgKind::float32,
               [fn](Component& c, const ArgValue& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
        info_->operations.back().range = range;
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)(bool))
    {
        return add_op(std::move(name), ArgKind::boolean,
                      [fn](Component& c, const ArgValue& a) { (static_cast<T&>(c).*fn)(std::get<bool>(a)); });
    }
    TypeBuilder& op(std::string name, void (T::*fn)(const std::string&))
    {
        return add_op(std::move(name), ArgKind::string,
                      [fn](Component& c, const ArgValue& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
    }
    // Operations returning a value are callable from bindings, which drop the result.
    template <class R>
    TypeBuilder& op(std::string name, R (T::*fn)())
    {
        return add_op(std::move(name), ArgKind::none, [fn](Component& c, const ArgValue&) { (void)(static_cast<T&>(c).*fn)(); });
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

    TypeBuilder& class_field(std::string name, std::function<Json(App&)> read,
                             std::function<SceneObject*(App&)> target = nullptr)
    {
        info_->class_fields.push_back({std::move(name), std::move(read), std::move(target)});
        return *this;
    }
    // A class-wide reference to a component: read as its object's path, or null once ended.
    TypeBuilder& class_ref(std::string name, std::function<Component*(App&)> get)
    {
        auto target = [get](App& a) -> SceneObject* {
            Component* c = get(a);
            return c ? &c->object() : nullptr;
        };
        return class_field(
            std::move(name),
            [target](App& a) {
                SceneObject* o = target(a);
                return o ? Json(o->path()) : Json(nullptr);
            },
            target);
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
        f.read = [get](const Component& c) { return Codec<V>::save(get(static_cast<const T&>(c))); };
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
        f.read = [member](const Component& c) { return Codec<M>::save(static_cast<const T&>(c).*member); };
        if constexpr (requires(const M& m) { Codec<M>::target(m); })
            f.target = [member](const Component& c) { return Codec<M>::target(static_cast<const T&>(c).*member); };
        return f;
    }
    TypeBuilder& add_op(std::string name, ArgKind arg, std::function<void(Component&, const ArgValue&)> fn)
    {
        OperationInfo op;
        op.name = std::move(name);
        op.arg = arg;
        op.invoke = std::move(fn);
        info_->operations.push_back(std::move(op));
        return *this;
    }

    TypeInfo* info_;
};

class Registry {
public:
    // Registers T under T::kKind; `describe` lists its fields and operations.
    template <class T>
    TypeBuilder<T> add(void (*describe)(TypeBuilder<T>&) = nullptr)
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

    const TypeInfo* type(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// The engine's own component kinds.
void register_engine_types(Registry& registry);

}  // namespace lk
