#pragma once
// The building blocks of pictures (pictures.h): each shape from a few numbers in a picture's
// unit square, x to the right and y down.
#include <vector>

#include "platform/ui/pictures.h"

namespace lk::shapes {

// A circle filling the box (an ellipse if it is not square).
Shape circle(float x, float y, float w, float h, Ink ink);
// A rectangle with its corners rounded to `radius`.
Shape box(float x, float y, float w, float h, float radius, Ink ink);
// One outline without holes, its corners in order.
Shape polygon(std::vector<Point> points, Ink ink);
// A point at an angle clockwise from 12 o'clock, as a child reads a clock face.
Point at(float cx, float cy, float r, float angle);
// A straight bar between two points, as a four-cornered polygon.
Shape bar(Point a, Point b, float width, Ink ink);
// A bar whose corners at `a` have radius `ra` and at `b` radius `rb` (half the width makes a
// round cap), as one convex polygon: no seam where parts meet.
Shape slab(Point a, Point b, float width, float ra, float rb, Ink ink);
// A line with round caps centred on its ends, so lines that share an end join smoothly.
Shape stroke(Point a, Point b, float width, Ink ink);
// An ellipse turned by `tilt` (clockwise), as a polygon: the painters' ellipses stay upright.
Shape ellipse(float cx, float cy, float rx, float ry, float tilt, Ink ink);
// A convex polygon with its corners rounded to radius r.
Shape rounded(const std::vector<Point>& corners, float r, Ink ink);

}  // namespace lk::shapes
