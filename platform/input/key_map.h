#pragma once
// Computer keys that act as a finger tapping an object of the scene: the app chooses them and
// hands them to a backend that has a keyboard. A key is named by the character it carries in
// the US layout ('a', ';'), which stands for its place on the keyboard in any layout.
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/ui/pictures.h"
#include "platform/ui/screen.h"

namespace lk {

struct KeyBinding {
    char key = 0;
    std::string object;  // the name of an object in the scene
};
using KeyMap = std::vector<KeyBinding>;

// The objects a backend's bound keys tap, looked up by name once in each scene.
class KeyTargets {
public:
    void clear()
    {
        names_.clear();
        targets_.clear();
        scene_.reset();
    }
    // Binds the next index to the named object.
    void add(std::string object)
    {
        names_.push_back(std::move(object));
        targets_.emplace_back();
        scene_.reset();
    }
    size_t size() const { return names_.size(); }

    // The object key i taps, if it is active in the app's scene.
    const SceneObject* target(App& app, size_t i)
    {
        Scene* scene = app.scene();
        if (scene_.get() != scene || scene_.ended()) {
            for (size_t k = 0; k < names_.size(); ++k)
                targets_[k] = scene ? scene->find(names_[k]) : nullptr;
            scene_ = scene;
        }
        const SceneObject* o = i < targets_.size() ? targets_[i].get() : nullptr;
        return o && o->active_in_hierarchy() ? o : nullptr;
    }

    // Where a key's finger lands on its object: low on it, since anything drawn over its top
    // (black keys over white ones) leaves the bottom free.
    static Point tap_point(const PixelRect& r) { return {r.x + r.w / 2, r.y + r.h * 0.8f}; }

    // Each key is a finger of its own, numbered past any screen's.
    static constexpr int64_t kFingerBase = 1'000'000;
    // Key i went down (its finger taps its object, a tap: its button clicks too) or up (its
    // finger lifts off the screen: no click), on a screen of width x height pixels.
    void key(App& app, PointerRouter& router, size_t i, bool down, float width, float height)
    {
        const int64_t finger = kFingerBase + static_cast<int64_t>(i);
        if (!down) {
            router.up(finger, -1, -1);
        } else if (const SceneObject* o = target(app, i)) {
            const Point p = tap_point(screen_rect(*o, width, height));
            router.down(finger, p.x, p.y);
            router.up(finger, p.x, p.y);
        }
    }

private:
    std::vector<std::string> names_;
    std::vector<Weak<SceneObject>> targets_;
    Weak<Scene> scene_;
};

}  // namespace lk
