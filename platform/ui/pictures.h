#pragma once
// The named pictures an image can show over its colour, made of a few plain shapes in a unit
// square. Every painter reads the same shapes, so a picture looks the same on every backend
// and no picture files need loading.
#include <string_view>
#include <vector>

#include "platform/core/types.h"
#include "platform/ui/screen.h"

namespace lk {

// The colour a shape is painted in: a colour of its own, or the image's own colour made
// lighter (towards white) or darker (towards black), so one picture suits any image.
struct Ink {
    Color color{1, 1, 1, 1};
    bool from_image = false;
    float lightness = 0;  // from_image: -1 black .. 0 the image's colour .. 1 white

    static Ink of(Color c) { return Ink{c, false, 0}; }
    static Ink shade(float lightness) { return Ink{{1, 1, 1, 1}, true, lightness}; }
};

struct Point {
    float x = 0, y = 0;
};

// In the picture's unit square: x to the right, y down, both 0..1.
struct Shape {
    enum class Kind { circle, rect, polygon };
    Kind kind = Kind::rect;
    float x = 0, y = 0, w = 0, h = 0;  // circle and rect: the box (a circle fills it, an ellipse if not square)
    float radius = 0;                  // rect: corner radius
    std::vector<Point> points;         // polygon: its corners in order, one outline without holes
    Ink ink;
};

// The shapes of a picture, painted in order; nullptr for a name we do not draw.
const std::vector<Shape>* picture_shapes(std::string_view name);
// Adds (or replaces) a picture by name: a product's own pictures, given at start-up before
// anything is drawn.
void add_picture(std::string name, std::vector<Shape> shapes);
// Every name we draw, in alphabetical order.
std::vector<std::string_view> picture_names();

// Where a picture goes in its image's rectangle: a centred square on the shorter side, inset
// by a margin so it sits well inside a round or rounded button.
constexpr float kPictureMargin = 0.2f;  // of the shorter side, on each side
PixelRect picture_area(const PixelRect& image);

// A shape's colour over an image of the given colour. The image's alpha carries over, so a
// picture fades with its image (a disabled button's tint).
Color ink_color(const Ink& ink, const Color& image);

}  // namespace lk
