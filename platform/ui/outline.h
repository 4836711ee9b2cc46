#pragma once
// What a painter that fills polygons draws for a rectangle command: the outline of its body
// (rounded, or a pie for a radial fill) and of each shape of its picture. Every outline is
// star-shaped about its centre, so a fan of triangles from the centre fills it. Shared by the
// painters that have no shapes of their own (the SDL renderer, the browser's canvas).
#include <vector>

#include "platform/ui/draw_list.h"
#include "platform/ui/pictures.h"

namespace lk {

struct Outline {
    Color color;
    Point centre;
    std::vector<Point> ring;  // closed: the last point repeats the first
};

// A rounded rectangle, clockwise from the top-left corner's arc.
std::vector<Point> rounded_outline(const PixelRect& r, float radius);
// A pie from 12 o'clock clockwise over `fill` of the turn, bounded by the rounded outline.
std::vector<Point> pie_outline(const PixelRect& r, float corner, float fill);

// The body of a rectangle command when it is not a plain rectangle (rounded corners, or a
// radial fill short of full); false for a plain one, which is painted as a rectangle.
bool body_outline(const DrawCmd& c, Outline& out);
// The shapes of the command's picture, in painting order (none for an unknown name).
void picture_outlines(const DrawCmd& c, std::vector<Outline>& out);

// A vertical or horizontal fill shows only part of its rectangle: that part, in whole pixels
// (one more on the far sides so edges are not cut); false when the command shows all of it.
bool fill_clip(const DrawCmd& c, PixelRect& clip);

}  // namespace lk
