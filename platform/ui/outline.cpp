#include "platform/ui/outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lk {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Point centre_of(const PixelRect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

}  // namespace

std::vector<Point> rounded_outline(const PixelRect& r, float radius)
{
    std::vector<Point> ring;
    radius = std::min({radius, r.w / 2, r.h / 2});
    const float cx[] = {r.x + radius, r.x + r.w - radius, r.x + r.w - radius, r.x + radius};
    const float cy[] = {r.y + radius, r.y + radius, r.y + r.h - radius, r.y + r.h - radius};
    const int steps = radius < 2 ? 1 : 8;
    for (int corner = 0; corner < 4; ++corner)
        for (int s = 0; s <= steps; ++s) {
            const float a = kPi * (1.0f + 0.5f * corner + 0.5f * s / steps);
            ring.push_back({cx[corner] + radius * std::cos(a), cy[corner] + radius * std::sin(a)});
        }
    ring.push_back(ring.front());
    return ring;
}

std::vector<Point> pie_outline(const PixelRect& r, float corner, float fill)
{
    std::vector<Point> ring;
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, radius = std::min({corner, r.w / 2, r.h / 2});
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
        const float a = -kPi / 2 + 2 * kPi * fill * i / n;
        const float dx = std::cos(a), dy = std::sin(a);
        float t = std::min(std::fabs(dx) > 1e-6f ? r.w / 2 / std::fabs(dx) : 1e9f,
                           std::fabs(dy) > 1e-6f ? r.h / 2 / std::fabs(dy) : 1e9f);
        float px = cx + dx * t, py = cy + dy * t;
        const float ix = std::clamp(px, r.x + radius, r.x + r.w - radius);
        const float iy = std::clamp(py, r.y + radius, r.y + r.h - radius);
        if ((px != ix || py != iy) && radius > 0) {
            // In a corner: move back along the ray onto the corner's circle.
            const float ox = cx - ix, oy = cy - iy;
            const float b = ox * dx + oy * dy, q = ox * ox + oy * oy - radius * radius;
            t = -b + std::sqrt(std::max(0.0f, b * b - q));
            px = cx + dx * t;
            py = cy + dy * t;
        }
        ring.push_back({px, py});
    }
    return ring;
}

bool body_outline(const DrawCmd& c, Outline& out)
{
    if (c.fill_method == FillMethod::radial && c.fill < 1)
        out.ring = pie_outline(c.rect, c.corner, c.fill);
    else if (c.corner >= 1)
        out.ring = rounded_outline(c.rect, c.corner);
    else
        return false;
    out.color = c.color;
    out.centre = centre_of(c.rect);
    return true;
}

void picture_outlines(const DrawCmd& c, std::vector<Outline>& out)
{
    const std::vector<Shape>* shapes = c.picture.empty() ? nullptr : picture_shapes(c.picture);
    if (!shapes)
        return;
    const PixelRect a = c.picture_rect.w > 0 ? c.picture_rect : picture_area(c.rect);
    auto at = [&](float x, float y) { return Point{a.x + x * a.w, a.y + y * a.h}; };
    for (const Shape& sh : *shapes) {
        Outline o;
        o.color = ink_color(sh.ink, c.color);
        if (sh.kind == Shape::Kind::polygon) {
            if (sh.points.empty())
                continue;
            // Our polygons are star-shaped about the mean of their corners.
            for (const Point& p : sh.points) {
                o.ring.push_back(at(p.x, p.y));
                o.centre.x += o.ring.back().x;
                o.centre.y += o.ring.back().y;
            }
            o.centre.x /= static_cast<float>(sh.points.size());
            o.centre.y /= static_cast<float>(sh.points.size());
            o.ring.push_back(o.ring.front());
        } else {
            const Point p0 = at(sh.x, sh.y);
            const PixelRect box{p0.x, p0.y, sh.w * a.w, sh.h * a.h};
            o.centre = centre_of(box);
            if (sh.kind == Shape::Kind::circle) {
                for (int i = 0; i <= 32; ++i) {
                    const float t = 2 * kPi * static_cast<float>(i) / 32;
                    o.ring.push_back({o.centre.x + box.w / 2 * std::cos(t), o.centre.y + box.h / 2 * std::sin(t)});
                }
            } else {
                o.ring = rounded_outline(box, sh.radius * std::min(a.w, a.h));
            }
        }
        out.push_back(std::move(o));
    }
}

bool fill_clip(const DrawCmd& c, PixelRect& clip)
{
    if (c.fill_method != FillMethod::vertical && c.fill_method != FillMethod::horizontal)
        return false;
    const PixelRect& r = c.rect;
    float x = std::floor(r.x), y = std::floor(r.y);
    float w = std::ceil(r.w) + 1, h = std::ceil(r.h) + 1;
    if (c.fill_method == FillMethod::vertical) {
        const float top = std::round(r.y + r.h * (1 - c.fill));
        h -= top - y;
        y = top;
    } else {
        w = std::round(r.w * c.fill) + 1;
    }
    clip = {x, y, w, h};
    return true;
}

}  // namespace lk
