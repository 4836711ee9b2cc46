#include "platform/core/object.h"

#include "platform/core/scene.h"

namespace lk {

Scene& Component::scene() const { return owner_->scene(); }

void Component::set_enabled(bool on)
{
    if (on && !enabled_ && owner_)
        owner_->scene().mark_starts_pending();
    enabled_ = on;
}

void SceneObject::set_active(bool on)
{
    if (on && !active_)
        scene_->mark_starts_pending();
    active_ = on;
}
App& Component::app() const { return owner_->scene().app(); }

SceneObject::SceneObject(std::string name, Scene& scene, SceneObject* parent)
    : name_(std::move(name)), scene_(&scene), parent_(parent)
{
}

SceneObject::~SceneObject()
{
    // Children end before their parent, later siblings before earlier ones, and components
    // after the children, so nothing sees a half-destroyed parent.
    while (!children_.empty())
        children_.pop_back();
    while (!components_.empty())
        components_.pop_back();
}

App& SceneObject::app() const { return scene_->app(); }

bool SceneObject::active_in_hierarchy() const
{
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_)
            return false;
    return true;
}

SceneObject& SceneObject::child(size_t index) const
{
    if (index >= children_.size())
        throw SceneError("object '" + path() + "' has no child " + std::to_string(index));
    return *children_[index];
}

SceneObject& SceneObject::add_child(std::string name)
{
    children_.push_back(std::make_unique<SceneObject>(std::move(name), *scene_, this));
    scene_->mark_structure_changed();
    return *children_.back();
}

Component& SceneObject::add_component(std::unique_ptr<Component> component)
{
    component->owner_ = this;
    components_.push_back(std::move(component));
    scene_->mark_structure_changed();
    return *components_.back();
}

std::string SceneObject::path() const
{
    // Appended root first rather than prepended, so a deep object's path costs its length.
    std::vector<const SceneObject*> chain;
    size_t length = 0;
    for (const SceneObject* o = this; o; o = o->parent_) {
        chain.push_back(o);
        length += o->name_.size() + 1;
    }
    std::string p;
    p.reserve(length);
    for (size_t i = chain.size(); i-- > 0;) {
        p += chain[i]->name_;
        if (i > 0)
            p += '/';
    }
    return p;
}

}  // namespace lk
