#pragma once
// The user-interface components: what behaviours read and write, and what the painter draws.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/types.h"

namespace lk {

enum class FillMethod { none, horizontal, vertical, radial };
// Where an image's picture goes: centred, at the left with room for a word to its right, or
// at the top with room for a word under it.
enum class PictureAt { centre, left, top };

class Image final : public Component {
public:
    LK_KIND(Image)
    Color color{1, 1, 1, 1};
    Picture sprite;      // empty draws a plain rectangle
    PictureAt picture_at = PictureAt::centre;
    float fill = 1;      // 0..1, used when fill_method is not none
    FillMethod fill_method = FillMethod::none;
    float corner = 0;    // corner radius as a fraction of the shorter side
    bool raycast = true; // takes touches; off for covers and backgrounds

    void set_fill(float amount) { fill = amount < 0 ? 0 : (amount > 1 ? 1 : amount); }
};

class Text final : public Component {
public:
    LK_KIND(Text)
    std::string text;
    Color color{0, 0, 0, 1};
    float size = 0.5f;  // glyph height as a fraction of the rectangle's height
    // Texts of one row name share one size: the largest at which every one of them fits
    // (with the app's TextMetrics; without them each shrinks to fit on its own).
    std::string row;
};

// A button reacts to a click only while it is pressable, enabled and on an active object.
class Button final : public Component {
public:
    LK_KIND(Button)
    bool pressable = true;
    Color tint{1, 1, 1, 1};           // multiplied with the image colour when drawn
    Color disabled_tint{0.6f, 0.6f, 0.6f, 0.5f};
    // Leaves the mode or the app: a touch of several fingers at once (a palm) does not click it.
    bool guarded = false;
    // Leaves the app (a store page): clicks only after a finger has held it this long, which
    // a grown-up does on purpose and a small child rarely does by chance.
    float hold = 0;
    // While a finger holds a button that wants holding: the app's clock when it landed (else
    // below 0). Drawn as a halo that fills around the button as the hold goes.
    double held_since = -1;
    // Drawn with a halo in the theme's glow colour while it can be pressed: set by code that
    // wants a button picked out (the next step of a lesson, say).
    bool glow = false;
    float glow_scale = 1;  // the halo's width, as a multiple of its usual (a pulse moves it)
    // While this says so, a button that cannot be pressed is still drawn as one that can: set
    // once by the object's owner (a key that sounds keeps its colour though a lesson locked it).
    std::function<bool()> shown_whole;
    Event<> on_click;

    bool looks_pressable() const { return (pressable && enabled()) || (shown_whole && shown_whole()); }

    bool accepts_click() const { return pressable && enabled() && object().active_in_hierarchy(); }
    // Returns whether the click reached the listeners.
    bool click();
};

class Dropdown final : public Component {
public:
    LK_KIND(Dropdown)
    std::vector<std::string> options;
    // Shown instead of the chosen option while it is not empty: what the choice stands for
    // does not hold (the lesson has run past the list's ends, say).
    std::string placeholder;
    Event<int32_t> on_change;

    int32_t selected() const { return selected_; }
    void add_options(const std::vector<std::string>& more);
    // Clamps to the option list; reports a change only if the clamped index differs.
    // With no options there is nothing to select and nothing changes.
    void set_selected(int32_t index);
    void set_selected_without_notify(int32_t index) { selected_ = index; }

private:
    int32_t selected_ = 0;
};

class Slider final : public Component {
public:
    LK_KIND(Slider)
    float min = 0;
    float max = 1;
    // The track drawn across the middle, as a fraction of the rectangle's height; the whole
    // rectangle takes touches and holds the knob, so a finger need not find a thin line.
    float track = 1;
    Event<float> on_change;

    float value() const { return value_; }
    // Clamps to [min, max]; reports a change only if the value differs.
    void set_value(float v);
    void set_value_without_notify(float v) { value_ = v; }

private:
    float value_ = 0;
};

}  // namespace lk
