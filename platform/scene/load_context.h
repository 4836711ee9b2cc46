#pragma once
// What a field loader can reach while a scene is being built.
#include "platform/scene/type_info.h"

namespace lk {

class ClipLibrary;
class Registry;
class Scene;

class LoadContext {
public:
    LoadContext(Scene& scene, ClipLibrary& clips) : scene_(&scene), clips_(&clips) {}
    Scene& scene() const { return *scene_; }
    ClipLibrary& clips() const { return *clips_; }
    // An object by path from the scene root; a FieldError when there is none.
    SceneObject& object_at(const Json& value) const;
    const Registry* registry = nullptr;

private:
    Scene* scene_;
    ClipLibrary* clips_;
};

}  // namespace lk
