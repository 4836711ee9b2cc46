#pragma once
// Scene objects and their components. A SceneObject owns its children and its components;
// everything else refers to them through Weak/Ref handles.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace lk {

class App;
class Scene;
class SceneObject;

// When the engine advances a component's own time-based state during a frame.
enum class TickPhase { none, audio, animation };

class Behaviour;

class Component : public Tracked {
public:
    ~Component() override = default;

    // The registered type name ("Image", "Pad", ...).
    virtual std::string_view kind() const = 0;
    // This component as a behaviour, or null: the scene asks every component this each
    // frame, which a virtual call answers faster than a dynamic_cast.
    virtual Behaviour* as_behaviour() { return nullptr; }
    virtual TickPhase tick_phase() const { return TickPhase::none; }
    virtual void tick(double /*dt*/) {}

    SceneObject& object() const { return *owner_; }
    Scene& scene() const;
    App& app() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);

private:
    friend class SceneObject;
    SceneObject* owner_ = nullptr;
    bool enabled_ = true;
};

// A component with hooks the engine calls: start once before the object's first frame,
// update every frame, pointer_enter when a finger lands or slides onto the object, and
// end once when its scene is replaced, before anything of that scene is freed (so state
// that outlives the scene can let go of it).
class Behaviour : public Component {
public:
    Behaviour* as_behaviour() final { return this; }
    virtual void start() {}
    virtual void update() {}
    virtual void pointer_enter() {}
    virtual void end() {}
    // The device's back key went down: return true to take it (closing what it shows), so
    // nothing under it sees the key. The topmost behaviours are asked first.
    virtual bool back() { return false; }
    // Whether pointer_enter does anything: touches bubble up to the nearest such object.
    virtual bool handles_pointer_enter() const { return false; }

    bool started() const { return started_; }

private:
    friend class Scene;
    bool started_ = false;
    bool ended_ = false;
};

// Declares the registered kind name of a component class.
#define LK_KIND(Name)                                         \
    static constexpr std::string_view kKind = #Name;          \
    std::string_view kind() const override { return kKind; }

class SceneObject : public Tracked {
public:
    SceneObject(std::string name, Scene& scene, SceneObject* parent);
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    Scene& scene() const { return *scene_; }
    App& app() const;
    SceneObject* parent() const { return parent_; }

    bool active_self() const { return active_; }
    bool active_in_hierarchy() const;
    void set_active(bool on);

    size_t child_count() const { return children_.size(); }
    // Throws a SceneError when there is no child at that position.
    SceneObject& child(size_t index) const;
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject& add_child(std::string name);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component& add_component(std::unique_ptr<Component> component);
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        return static_cast<T&>(add_component(std::make_unique<T>(std::forward<Args>(args)...)));
    }

    // The first component of kind T (or derived from it), or null.
    template <class T>
    T* get() const
    {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    // The first component of kind T; a SceneError if there is none.
    template <class T>
    T& require() const
    {
        if (T* t = get<T>())
            return *t;
        throw SceneError("object '" + path() + "' has no " + std::string(T::kKind));
    }

    // Names from the scene root, joined by '/'.
    std::string path() const;

    Rect rect;             // layout, as fractions of the parent
    float offset_x = 0;    // animated displacement, in fractions of the parent
    float offset_y = 0;
    float scale = 1;       // animated scale about the rectangle's centre

private:
    std::string name_;
    Scene* scene_;
    SceneObject* parent_;
    bool active_ = true;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace lk
