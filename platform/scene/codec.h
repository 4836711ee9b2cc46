#pragma once
// Field codecs: how a field's type is read from a scene file and written back as JSON.
// A codec is a struct Codec<T> with `expected` (for messages), `load(T&, const Json&,
// LoadContext&)`, `save(const T&, Json& out)` and, for references, `target(const T&)`.
// Values pass by reference and the JSON work is done out of line (codec.cpp), so the type
// builder, which instantiates these for every field, never compiles the JSON library.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/scene/field_error.h"
#include "platform/scene/load_context.h"
#include "platform/scene/type_info.h"

namespace lk {

// The few JSON operations the codec templates need, defined with the library in codec.cpp.
namespace json_io {
bool is_null(const Json& j);
// The size of a list; a FieldError "expected <expected>" when `j` is not one.
size_t list_size(const Json& j, const std::string& expected);
const Json& item(const Json& j, size_t i);
void set_null(Json& out);
void set(Json& out, bool v);
void set(Json& out, int32_t v);
void set(Json& out, float v);  // shortest form; null when not finite
void set(Json& out, const std::string& v);
void make_list(Json& out);
// A new null element at the end of the list `out`.
Json& append(Json& out);

// Loads each element of the list `j` into `v` with `load_item(element, json)`; a fault in an
// element gets its index in the field's path.
template <class E, class LoadItem>
void load_list(std::vector<E>& v, const Json& j, const std::string& expected, LoadItem load_item)
{
    const size_t n = list_size(j, expected);
    v.clear();
    v.resize(n);
    for (size_t i = 0; i < n; ++i) {
        try {
            load_item(v[i], item(j, i));
        } catch (FieldError& e) {
            e.at_index(i);
            throw;
        }
    }
}
}  // namespace json_io

template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static constexpr const char* expected = "true or false";
    static void load(bool& v, const Json& j, LoadContext&);
    static void save(bool v, Json& out) { json_io::set(out, v); }
};
template <>
struct Codec<int32_t> {
    static constexpr const char* expected = "a whole number (32-bit)";
    static void load(int32_t& v, const Json& j, LoadContext&);
    static void save(int32_t v, Json& out) { json_io::set(out, v); }
};
template <>
struct Codec<float> {
    static constexpr const char* expected = "a number";
    static void load(float& v, const Json& j, LoadContext&);
    static void save(float v, Json& out) { json_io::set(out, v); }
};
template <>
struct Codec<std::string> {
    static constexpr const char* expected = "a string";
    static void load(std::string& v, const Json& j, LoadContext&);
    static void save(const std::string& v, Json& out) { json_io::set(out, v); }
};
template <>
struct Codec<Color> {
    static constexpr const char* expected = "a colour [r, g, b] or [r, g, b, a] of numbers 0..1";
    static void load(Color& v, const Json& j, LoadContext&);
    static void save(const Color& c, Json& out);
};
template <>
struct Codec<Picture> {
    static constexpr const char* expected = "a picture name (string)";
    static void load(Picture& v, const Json& j, LoadContext&);
    static void save(const Picture& p, Json& out);
};
// Why a clip name cannot be used, or null: clips are named relative to the assets folder
// and never reach outside it (no absolute paths, no "..").
const char* clip_name_fault(std::string_view name);
template <>
struct Codec<ClipPtr> {
    static constexpr const char* expected = "a clip file name under assets/";
    static void load(ClipPtr& v, const Json& j, LoadContext& ctx);
    static void save(const ClipPtr& c, Json& out);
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
        json_io::load_list(v, j, expected(r), [&](E& e, const Json& item) { RangedCodec<E>::load(e, item, r); });
    }
};

// The field types that hold numbers: each is registered with its range.
template <class M>
inline constexpr bool is_number_field_v = std::is_same_v<M, int32_t> || std::is_same_v<M, float>;
template <class E>
inline constexpr bool is_number_field_v<std::vector<E>> = is_number_field_v<E>;

// References to objects: a path from the scene root, or null for none.
void save_object_path(const SceneObject* o, Json& out);

template <class H>
struct ObjectRefCodec {
    static constexpr const char* expected = "an object path (string)";
    static void load(H& v, const Json& j, LoadContext& ctx)
    {
        if (json_io::is_null(j))
            v.reset();
        else
            v.reset(&ctx.object_at(j));
    }
    static void save(const H& v, Json& out) { save_object_path(v.get(), out); }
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
        if (json_io::is_null(j)) {
            v.reset();
            return;
        }
        SceneObject& o = ctx.object_at(j);
        C* c = o.get<C>();
        if (!c)
            throw FieldError("object '" + o.path() + "' has no " + std::string(C::kKind));
        v.reset(c);
    }
    static void save(const H& v, Json& out) { save_object_path(v.get() ? &v.get()->object() : nullptr, out); }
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
        json_io::load_list(v, j, std::string("a list of ") + Codec<E>::expected,
                           [&](E& e, const Json& item) { Codec<E>::load(e, item, ctx); });
    }
    static void save(const std::vector<E>& v, Json& out)
    {
        json_io::make_list(out);
        for (const E& e : v)
            Codec<E>::save(e, json_io::append(out));
    }
};

}  // namespace lk
