#include "platform/ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lk::shapes {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

}  // namespace

Shape box(float x, float y, float w, float h, float radius, Ink ink)
{
    Shape s;
    s.kind = Shape::Kind::rect;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.radius = radius;
    s.ink = ink;
    return s;
}

Shape circle(float x, float y, float w, float h, Ink ink)
{
    Shape s = box(x, y, w, h, 0, ink);
    s.kind = Shape::Kind::circle;
    return s;
}

Shape polygon(std::vector<Point> points, Ink ink)
{
    Shape s;
    s.kind = Shape::Kind::polygon;
    s.points = std::move(points);
    s.ink = ink;
    return s;
}

// A point at an angle clockwise from 12 o'clock, as a child reads a clock face.
Point at(float cx, float cy, float r, float angle)
{
    return {cx + r * std::sin(angle), cy - r * std::cos(angle)};
}

// A straight bar between two points, as a four-cornered polygon.
Shape bar(Point a, Point b, float width, Ink ink)
{
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    return polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, ink);
}

// A bar with rounded ends, as one convex polygon: the corners at `a` have radius `ra`, those at
// `b` radius `rb` (half the width makes a round cap). One shape, so no seam where parts meet.
Shape slab(Point a, Point b, float width, float ra, float rb, Ink ink)
{
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const Point d{(b.x - a.x) / len, (b.y - a.y) / len}, n{-d.y, d.x};
    const float half = width / 2;
    ra = std::min(ra, half);
    rb = std::min(rb, half);
    std::vector<Point> p;
    auto arc = [&](Point c, Point from, Point to, float r) {
        for (int i = 0; i <= 4; ++i) {
            const float t = static_cast<float>(i) * kPi / 8;
            const Point v{from.x * std::cos(t) + to.x * std::sin(t), from.y * std::cos(t) + to.y * std::sin(t)};
            const Point q{c.x + v.x * r, c.y + v.y * r};
            // Corners that meet (a round cap) share a point: keep one of them.
            if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-5f)
                p.push_back(q);
        }
    };
    const Point mn{-n.x, -n.y}, md{-d.x, -d.y};
    arc({b.x - d.x * rb + n.x * (half - rb), b.y - d.y * rb + n.y * (half - rb)}, n, d, rb);
    arc({b.x - d.x * rb - n.x * (half - rb), b.y - d.y * rb - n.y * (half - rb)}, d, mn, rb);
    arc({a.x + d.x * ra - n.x * (half - ra), a.y + d.y * ra - n.y * (half - ra)}, mn, md, ra);
    arc({a.x + d.x * ra + n.x * (half - ra), a.y + d.y * ra + n.y * (half - ra)}, md, n, ra);
    if (std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) <= 1e-5f)
        p.pop_back();
    return polygon(std::move(p), ink);
}

// A line with round caps centred on its ends, so lines that share an end join smoothly.
Shape stroke(Point a, Point b, float width, Ink ink)
{
    const float len = std::hypot(b.x - a.x, b.y - a.y), k = width / 2 / len;
    const Point dk{(b.x - a.x) * k, (b.y - a.y) * k};
    return slab({a.x - dk.x, a.y - dk.y}, {b.x + dk.x, b.y + dk.y}, width, width / 2, width / 2, ink);
}

// An ellipse turned by `tilt` (clockwise), as a polygon: the painters' ellipses stay upright.
Shape ellipse(float cx, float cy, float rx, float ry, float tilt, Ink ink)
{
    std::vector<Point> p;
    const float c = std::cos(tilt), s = std::sin(tilt);
    for (int i = 0; i < 24; ++i) {
        const float t = static_cast<float>(i) * kPi / 12;
        const float x = rx * std::cos(t), y = ry * std::sin(t);
        p.push_back({cx + x * c - y * s, cy + x * s + y * c});
    }
    return polygon(std::move(p), ink);
}

// A convex polygon with its corners rounded to radius r.
Shape rounded(const std::vector<Point>& corners, float r, Ink ink)
{
    std::vector<Point> p;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        const Point c = corners[i], a = corners[(i + n - 1) % n], b = corners[(i + 1) % n];
        const float la = std::hypot(a.x - c.x, a.y - c.y), lb = std::hypot(b.x - c.x, b.y - c.y);
        const Point ua{(a.x - c.x) / la, (a.y - c.y) / la}, ub{(b.x - c.x) / lb, (b.y - c.y) / lb};
        const float half = std::acos(std::clamp(ua.x * ub.x + ua.y * ub.y, -1.0f, 1.0f)) / 2;
        const float t = r / std::tan(half);
        const Point from{c.x + ua.x * t, c.y + ua.y * t}, to{c.x + ub.x * t, c.y + ub.y * t};
        // The arc's centre lies on the corner's bisector; step round it from one edge to the next.
        const float bx = ua.x + ub.x, by = ua.y + ub.y, bl = std::hypot(bx, by);
        const Point o{c.x + bx / bl * r / std::sin(half), c.y + by / bl * r / std::sin(half)};
        const float a0 = std::atan2(from.y - o.y, from.x - o.x);
        float sweep = std::atan2(to.y - o.y, to.x - o.x) - a0;
        if (sweep > kPi)
            sweep -= 2 * kPi;
        if (sweep < -kPi)
            sweep += 2 * kPi;
        for (int k = 0; k <= 4; ++k) {
            const float an = a0 + sweep * static_cast<float>(k) / 4;
            p.push_back({o.x + r * std::cos(an), o.y + r * std::sin(an)});
        }
    }
    return polygon(std::move(p), ink);
}

}  // namespace lk::shapes
