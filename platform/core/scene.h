#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace lk {

class App;

// "Button.update on Menu/Start": how diagnostics name a hook call.
std::string hook_label(const Component& c, const char* hook);

// One loaded scene: a forest of root objects. Loading another scene replaces it whole.
class Scene : public Tracked {
public:
    Scene(std::string name, App& app);
    ~Scene() override;

    const std::string& name() const { return name_; }
    App& app() const { return *app_; }

    SceneObject& add_root(std::string name);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // Depth-first in child order; inactive objects are found too. First match wins.
    SceneObject* find(std::string_view name) const;
    // "A/B/C" from the roots; at each level the first child of that name.
    SceneObject* find_path(std::string_view path) const;

    // The first component of kind T on the object of that name (found as find does), or
    // null: for objects a scene may leave out.
    template <class T>
    T* find(std::string_view name) const
    {
        SceneObject* o = find(name);
        return o ? o->get<T>() : nullptr;
    }
    // The same for objects an operation needs: a SceneError naming what is missing.
    template <class T>
    T& require(std::string_view name) const
    {
        SceneObject* o = find(name);
        if (!o)
            throw SceneError("no object named " + std::string(name));
        return o->require<T>();
    }

    // Visits every object, parents before children, in child order.
    void for_each_object(const std::function<void(SceneObject&)>& visit) const;

    // The first component of kind T on any object, in the order of for_each_object.
    template <class T>
    T* find_component() const
    {
        T* found = nullptr;
        for_each_object([&](SceneObject& o) {
            if (!found)
                found = o.get<T>();
        });
        return found;
    }

    // Runs start on every behaviour of an active object that has not started yet. Walks the
    // tree only when something was added, activated or enabled since the last walk.
    void start_pending();
    void mark_starts_pending() { starts_pending_ = true; }
    // An object or component was added: the index of ticking components is made again.
    void mark_structure_changed()
    {
        starts_pending_ = true;
        tickers_stale_ = true;
    }
    // Runs update on every started behaviour of an active object.
    void update();
    // Offers the back key to every started behaviour of an active object, the last drawn
    // (topmost) first; true once one has taken it.
    bool back();
    // Runs end on every started behaviour, active or not, once; the scene is about to go.
    void end();
    // Advances engine components of one phase (audio positions, animation, effects).
    void tick(TickPhase phase, double dt);

private:
    std::string name_;
    App* app_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    bool starts_pending_ = true;
    // The components of each tick phase, in scene order: most components have none, so a
    // frame's ticks visit these instead of every object twice.
    std::vector<Weak<Component>> tickers_[3];
    bool tickers_stale_ = true;
};

}  // namespace lk
