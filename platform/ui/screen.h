#pragma once
// Where objects are on a screen of a given size, what a touch at a point lands on, and the
// flat list of draw commands each backend paints its own way.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/theme.h"
#include "platform/ui/widgets.h"

namespace lk {

// The object's rectangle in pixels: its fractions of the parent's rectangle, then its
// animated offset (in fractions of the parent) and scale (about its centre).
PixelRect screen_rect(const SceneObject& object, float width, float height);

// Where a slider in rectangle `r` draws its track and its knob, and the span its knob's
// centre travels (the knob stays inside the rectangle).
struct SliderShape {
    PixelRect track;
    float knob = 0;          // diameter
    float from = 0, to = 0;  // x of the knob's centre at min and at max
    float x_of(float u) const { return from + (to - from) * u; }
};
SliderShape slider_shape(const Slider& s, const PixelRect& r);

// Parents before children, in child order, so later commands paint over earlier ones. A
// button's tint (pressable and enabled, or not) multiplies its image's colour here and is
// never written into the image. The engine's own colours come from the app's Theme service.
void build_draw_list(const Scene& scene, int width, int height, DrawList& out);

// Whether a finger on the object does something: it has a button, a slider or a dropdown, or
// reacts to a finger landing or sliding on it.
bool is_control(const SceneObject& object);

// The topmost object under a point that takes touches: an active object with an enabled
// image. Images with "raycast" off (covers, backgrounds that must not swallow touches)
// are passed over.
SceneObject* hit_test(const Scene& scene, float x, float y, float width, float height);

// Turns fingers into the app's pointer events. Each finger is tracked from landing to
// lifting: landing on an object, or sliding onto another, fires its pointer-enter once per
// change; lifting over the same button it landed on clicks it. A cancelled touch ends
// without a click. A finger on a slider moves it; a tap on a dropdown picks the option after
// the selected one (round to the first). While a full-screen overlay is up, no finger
// reaches the scene: a landing finger goes to the overlay, and one that was already down
// stays with it until it lifts. On a screen the app asks to be turned, no finger lands at all.
class PointerRouter {
public:
    explicit PointerRouter(App& app) : app_(&app) {}
    void set_screen(float width, float height)
    {
        width_ = width;
        height_ = height;
    }

    void down(int64_t finger, float x, float y);
    void move(int64_t finger, float x, float y);
    void up(int64_t finger, float x, float y);
    void cancel(int64_t finger);
    void cancel_all();
    size_t fingers() const { return fingers_.size(); }

    // What a touch at the point reaches: the nearest object, from the one hit up through
    // its parents, with a pointer-enter handler, and with a button.
    SceneObject* enter_target(float x, float y) const;
    Button* button_target(float x, float y) const;

private:
    struct Finger {
        Weak<SceneObject> over;
        Weak<Button> pressed;
        Weak<Slider> slider;  // landed on a slider: the finger moves its value
        Weak<Dropdown> dropdown;  // landed on a dropdown: a tap picks its next option
        bool swallowed = false;  // landed on an overlay
        size_t crowd = 1;        // the most fingers down at once while this one was
        double since = 0;        // the app's clock when it landed
    };
    SceneObject* hit(float x, float y) const;
    void let_go(const Finger& f);  // a held button no longer shows its hold
    void slide_to(Slider& slider, float x) const;

    App* app_;
    float width_ = 1, height_ = 1;
    std::unordered_map<int64_t, Finger> fingers_;
};

}  // namespace lk
