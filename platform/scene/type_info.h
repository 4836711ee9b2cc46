#pragma once
// What the registry knows of one type: its fields, operations and class-wide fields. Plain
// data over std::function, with no JSON library in sight (values pass by reference only).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace lk {

using Json = nlohmann::json;

class App;
class Component;
class LoadContext;
class SceneObject;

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

// Reads a value back as JSON: `read(c)` gives the value. It keeps a writer into a value the
// caller owns, so describing a type never compiles the JSON library; only a caller does.
template <class From>
class JsonReader {
public:
    using Write = std::function<void(From, Json& out)>;
    JsonReader() = default;
    JsonReader(std::nullptr_t) {}
    explicit JsonReader(Write write) : write_(std::move(write)) {}
    Json operator()(From from) const;  // defined with the JSON library, in registry.cpp
    explicit operator bool() const { return static_cast<bool>(write_); }

private:
    Write write_;
};
extern template class JsonReader<const Component&>;
extern template class JsonReader<App&>;

struct FieldInfo {
    std::string name;
    bool editor = true;     // may be given in a scene file
    bool required = false;  // must be given in a scene file
    std::string expected;   // "a colour [r, g, b, a]" and the like, for error messages
    std::optional<Range> range;  // numbers: what a scene file may give
    std::function<void(Component&, const Json&, LoadContext&)> load;
    JsonReader<const Component&> read;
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
    JsonReader<App&> read;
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

}  // namespace lk
