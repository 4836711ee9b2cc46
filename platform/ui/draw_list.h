#pragma once
// The flat list of draw commands each backend paints its own way, and the interface of a
// component that adds commands of its own (an effect's particles, say), so that the list's
// builder knows no component beyond the widgets.
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/ui/widgets.h"

namespace lk {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct DrawCmd {
    enum class Kind { rect, text, particle } kind = Kind::rect;
    PixelRect rect;
    Color color;
    float corner = 0;  // radius in pixels
    FillMethod fill_method = FillMethod::none;
    float fill = 1;
    std::string picture;  // rect: a picture drawn over the colour, by name
    PixelRect picture_rect;  // rect: where the picture goes; empty (w 0) centres it as picture_area does
    std::string text;     // text: the string, centred in rect
    float text_px = 0;    // text: glyph height in pixels
    const SceneObject* source = nullptr;  // the object whose widget this is, if any (for reports)
};

struct DrawList {
    int width = 0, height = 0;
    std::vector<DrawCmd> cmds;
};

// Mixed into a component that draws itself. While the component is enabled, the list's
// builder calls it after its object's widgets and before the object's children.
class Drawable {
public:
    virtual ~Drawable() = default;
    // `area` is the object's rectangle in pixels; `screen_h` the screen's height in pixels.
    virtual void draw(const PixelRect& area, float screen_h, DrawList& out) const = 0;
};

}  // namespace lk
