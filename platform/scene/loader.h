#pragma once
// Scene files: JSON describing a scene's objects, their components with field values, and
// the bindings of control events to operations. Everything is checked against the
// registry; the first fault is reported as "file: object path: field: what was expected".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app.h"
#include "platform/scene/json.h"
#include "platform/scene/registry.h"

namespace lk {

// Objects inside objects: far more than a scene needs (the shipped ones go 4 deep), and
// far less than what the recursive walks of a scene tree can take on any stack.
inline constexpr int kMaxObjectDepth = 64;
// Objects and components in one scene, and scenes in a build order (the shipped scenes have
// under 200 objects).
inline constexpr size_t kMaxSceneObjects = 4096;
inline constexpr size_t kMaxSceneComponents = 8192;
inline constexpr size_t kMaxScenes = 100;

class SceneLoader {
public:
    SceneLoader(const Registry& registry, ClipLibrary& clips) : registry_(&registry), clips_(&clips) {}

    // Builds a scene from a parsed file. `expected_name`, when given, must match the file's
    // "scene". Throws LoadError on the first fault.
    std::unique_ptr<Scene> build(App& app, const Json& doc, const std::string& file,
                                 const std::string& expected_name = "") const;

private:
    const Registry* registry_;
    ClipLibrary* clips_;
};

// The build order over the scene files of one folder, as listed by its build.json:
// {"scenes": [{"name": "Menu", "file": "menu.json"}, ...]}. Every file is read
// and parsed once, up front.
class SceneFiles final : public SceneSource {
public:
    // When each scene file is read: all of them here (a fault stops the start with its
    // message), or each when it is first built (a page, whose first frame needs only the
    // first scene; validate_all after it reports the rest the same way).
    enum class Reading { at_start, when_built };
    SceneFiles(const std::string& dir, const Registry& registry, ClipLibrary& clips, Reading reading = Reading::at_start);

    size_t scene_count() const override { return entries_.size(); }
    std::string scene_name(size_t index) const override { return entries_.at(index).name; }
    std::unique_ptr<Scene> build(App& app, size_t index) override;
    // Builds every scene once and throws away the result: faults show at start-up.
    void validate_all(App& app);

    // The entries of a parsed build.json (named `list` in faults), in build order.
    struct Listed {
        std::string name;
        std::string file;  // in the same folder
    };
    static std::vector<Listed> parse_list(const Json& doc, const std::string& list);

private:
    struct Entry {
        std::string name;
        std::string file;
        std::shared_ptr<const Json> doc;  // null until read (Reading::when_built)
    };
    const Json& doc(size_t index);
    SceneLoader loader_;
    std::vector<Entry> entries_;
};

// A host that drops everything; for checking files without running them.
class SilentHost final : public Host {
public:
    void log(std::string_view) override {}
    void scene_loaded(std::string_view) override {}
    void open_url(std::string_view) override {}
    void quit() override {}
    void ad(std::string_view) override {}
    void diagnostic(std::string_view) override {}
};

// Validates one scene file outside any build order. Returns the first fault, or "".
std::string check_scene_file(const std::string& path, const Registry& registry, ClipLibrary& clips);
// The same for a scene file's text, named `name` in the fault.
std::string check_scene_text(std::string_view text, const std::string& name, const Registry& registry,
                             ClipLibrary& clips);

}  // namespace lk
