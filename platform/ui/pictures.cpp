#include "platform/ui/pictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace lk {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

const Ink kWhite = Ink::of({1, 1, 1, 1});

Shape circle(float x, float y, float w, float h, Ink ink)
{
    Shape s;
    s.kind = Shape::Kind::circle;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.ink = ink;
    return s;
}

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

// Decorations sit on tiles of their own colour, so they are drawn in white and in shades of
// that colour: whatever colour a scene gives the tile, the picture shows on it.
std::vector<Shape> star()
{
    // Chubby points (inner radius half the outer) read as a sticker star rather than a
    // sharp one; lowered a little so it looks centred.
    std::vector<Point> p;
    for (int i = 0; i < 10; ++i)
        p.push_back(at(0.5f, 0.55f, i % 2 ? 0.25f : 0.5f, static_cast<float>(i) * kPi / 5));
    return {polygon(p, kWhite)};
}

std::vector<Shape> sun()
{
    std::vector<Shape> s;
    // Rays stand apart from the disc: shapes that shared an edge would show a seam there.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4;
        s.push_back(
            polygon({at(0.5f, 0.5f, 0.36f, a - 0.2f), at(0.5f, 0.5f, 0.5f, a), at(0.5f, 0.5f, 0.36f, a + 0.2f)}, kWhite));
    }
    s.push_back(circle(0.2f, 0.2f, 0.6f, 0.6f, kWhite));
    const Ink face = Ink::shade(-0.55f);
    s.push_back(circle(0.37f, 0.37f, 0.07f, 0.09f, face));
    s.push_back(circle(0.56f, 0.37f, 0.07f, 0.09f, face));
    // The smile: a crescent between two arcs below the eyes.
    std::vector<Point> smile;
    for (int i = 0; i <= 8; ++i)
        smile.push_back(at(0.5f, 0.5f, 0.18f, kPi * (0.66f + 0.68f * static_cast<float>(i) / 8)));
    for (int i = 8; i >= 0; --i)
        smile.push_back(at(0.5f, 0.46f, 0.18f, kPi * (0.7f + 0.6f * static_cast<float>(i) / 8)));
    s.push_back(polygon(smile, face));
    return s;
}

std::vector<Shape> balloon()
{
    const Ink string = Ink::shade(-0.5f);
    return {
        box(0.485f, 0.76f, 0.03f, 0.24f, 0.015f, string),
        polygon({{0.5f, 0.68f}, {0.57f, 0.79f}, {0.43f, 0.79f}}, kWhite),
        circle(0.2f, 0.0f, 0.6f, 0.74f, kWhite),
        circle(0.3f, 0.12f, 0.11f, 0.17f, Ink::shade(0.55f)),
    };
}

std::vector<Shape> drum()
{
    std::vector<Shape> s = {
        bar({0.18f, 0.04f}, {0.5f, 0.32f}, 0.07f, kWhite),
        bar({0.82f, 0.04f}, {0.5f, 0.32f}, 0.07f, kWhite),
        circle(0.12f, -0.02f, 0.12f, 0.12f, kWhite),
        circle(0.76f, -0.02f, 0.12f, 0.12f, kWhite),
        circle(0.1f, 0.76f, 0.8f, 0.22f, Ink::shade(-0.45f)),
        box(0.1f, 0.4f, 0.8f, 0.47f, 0, Ink::shade(-0.25f)),
        circle(0.1f, 0.29f, 0.8f, 0.22f, kWhite),
    };
    for (int i = 0; i < 4; ++i) {
        const float x = 0.15f + 0.18f * static_cast<float>(i);
        s.push_back(polygon({{x, 0.55f}, {x + 0.16f, 0.55f}, {x + 0.08f, 0.78f}}, Ink::shade(0.6f)));
    }
    return s;
}

// A cross for closing a panel, with round ends so it looks soft rather than sharp.
std::vector<Shape> close()
{
    const float w = 0.18f;
    return {
        bar({0.2f, 0.2f}, {0.8f, 0.8f}, w, kWhite),
        bar({0.8f, 0.2f}, {0.2f, 0.8f}, w, kWhite),
        circle(0.2f - w / 2, 0.2f - w / 2, w, w, kWhite),
        circle(0.8f - w / 2, 0.8f - w / 2, w, w, kWhite),
        circle(0.8f - w / 2, 0.2f - w / 2, w, w, kWhite),
        circle(0.2f - w / 2, 0.8f - w / 2, w, w, kWhite),
    };
}

// A padlock: the way in for grown-ups. The shackle is three bars (an arc would not be
// star-shaped about its centre), rounded at the bends.
std::vector<Shape> lock()
{
    const float w = 0.12f;
    return {
        bar({0.32f, 0.5f}, {0.32f, 0.24f}, w, kWhite),
        bar({0.68f, 0.5f}, {0.68f, 0.24f}, w, kWhite),
        bar({0.36f, 0.12f}, {0.64f, 0.12f}, w, kWhite),
        circle(0.26f, 0.06f, w * 1.6f, w * 1.6f, kWhite),
        circle(0.74f - w * 1.6f, 0.06f, w * 1.6f, w * 1.6f, kWhite),
        box(0.14f, 0.44f, 0.72f, 0.52f, 0.1f, kWhite),
        circle(0.44f, 0.6f, 0.12f, 0.12f, Ink::shade(-0.45f)),
        box(0.475f, 0.66f, 0.05f, 0.16f, 0.02f, Ink::shade(-0.45f)),
    };
}

// Cards fanned out, for the song picker: three rounded cards, the front one white.
std::vector<Shape> cards()
{
    return {
        box(0.08f, 0.22f, 0.5f, 0.62f, 0.08f, Ink::shade(0.35f)),
        box(0.25f, 0.16f, 0.5f, 0.62f, 0.08f, Ink::shade(0.65f)),
        box(0.42f, 0.1f, 0.5f, 0.62f, 0.08f, kWhite),
        circle(0.56f, 0.28f, 0.22f, 0.22f, Ink::shade(-0.3f)),
        box(0.52f, 0.56f, 0.3f, 0.06f, 0.03f, Ink::shade(-0.3f)),
    };
}

// A tick, for "you are here" on a light badge: two bars meeting at the bottom, rounded there.
std::vector<Shape> tick()
{
    const Ink ink = Ink::of({0.2f, 0.55f, 0.3f, 1});
    const float w = 0.16f;
    return {
        bar({0.22f, 0.52f}, {0.42f, 0.72f}, w, ink),
        bar({0.42f, 0.72f}, {0.8f, 0.3f}, w, ink),
        circle(0.42f - w / 2, 0.72f - w / 2, w, w, ink),
    };
}

// The loop pads' pictures, white on the pad's own colour like the decorations.

// Two hands meeting, with lines for the clap.
std::vector<Shape> claps()
{
    const Ink palm = kWhite, line = Ink::shade(-0.35f);
    return {
        polygon({{0.18f, 0.9f}, {0.1f, 0.5f}, {0.3f, 0.2f}, {0.46f, 0.3f}, {0.44f, 0.9f}}, palm),
        polygon({{0.82f, 0.9f}, {0.9f, 0.5f}, {0.7f, 0.2f}, {0.54f, 0.3f}, {0.56f, 0.9f}}, palm),
        bar({0.5f, 0.02f}, {0.5f, 0.16f}, 0.06f, line),
        bar({0.3f, 0.06f}, {0.36f, 0.16f}, 0.06f, line),
        bar({0.7f, 0.06f}, {0.64f, 0.16f}, 0.06f, line),
    };
}

// A low note: a big head on a thick stem with a flag.
std::vector<Shape> bass_note()
{
    return {
        circle(0.16f, 0.6f, 0.42f, 0.32f, kWhite),
        box(0.5f, 0.08f, 0.1f, 0.66f, 0.03f, kWhite),
        polygon({{0.55f, 0.08f}, {0.88f, 0.3f}, {0.84f, 0.44f}, {0.55f, 0.26f}}, kWhite),
    };
}

// Three notes stacked on one stem: a chord.
std::vector<Shape> chord()
{
    return {
        circle(0.2f, 0.66f, 0.34f, 0.24f, kWhite),
        circle(0.2f, 0.42f, 0.34f, 0.24f, kWhite),
        circle(0.2f, 0.18f, 0.34f, 0.24f, kWhite),
        box(0.5f, 0.02f, 0.08f, 0.78f, 0.03f, kWhite),
    };
}

// A maraca: a round head on a handle, with its beads as dots.
std::vector<Shape> shaker()
{
    const Ink bead = Ink::shade(-0.3f);
    return {
        bar({0.42f, 0.58f}, {0.2f, 0.94f}, 0.12f, kWhite),
        circle(0.3f, 0.06f, 0.6f, 0.6f, kWhite),
        circle(0.45f, 0.22f, 0.1f, 0.1f, bead),
        circle(0.62f, 0.3f, 0.1f, 0.1f, bead),
        circle(0.48f, 0.42f, 0.1f, 0.1f, bead),
    };
}

// Wind chimes: tubes of three lengths hanging from a bar.
std::vector<Shape> chimes()
{
    return {
        box(0.1f, 0.06f, 0.8f, 0.08f, 0.04f, kWhite),
        box(0.2f, 0.18f, 0.14f, 0.72f, 0.06f, kWhite),
        box(0.43f, 0.18f, 0.14f, 0.56f, 0.06f, kWhite),
        box(0.66f, 0.18f, 0.14f, 0.42f, 0.06f, kWhite),
    };
}

const std::map<std::string, std::vector<Shape>, std::less<>>& all_pictures()
{
    static const std::map<std::string, std::vector<Shape>, std::less<>> pictures = {
        {"record", {circle(0.2f, 0.2f, 0.6f, 0.6f, kWhite)}},
        {"stop", {box(0.2f, 0.2f, 0.6f, 0.6f, 0.1f, kWhite)}},
        // The triangle's middle sits at the square's middle, so it looks centred in a round button.
        {"play", {polygon({{0.28f, 0.12f}, {0.94f, 0.5f}, {0.28f, 0.88f}}, kWhite)}},
        {"pause", {box(0.18f, 0.12f, 0.24f, 0.76f, 0.06f, kWhite), box(0.58f, 0.12f, 0.24f, 0.76f, 0.06f, kWhite)}},
        {"close", close()},
        {"star", star()},
        {"sun", sun()},
        {"balloon", balloon()},
        {"drum", drum()},
        {"lock", lock()},
        {"cards", cards()},
        {"tick", tick()},
        {"claps", claps()},
        {"bass", bass_note()},
        {"chord", chord()},
        {"shaker", shaker()},
        {"chimes", chimes()},
    };
    return pictures;
}

}  // namespace

const std::vector<Shape>* picture_shapes(std::string_view name)
{
    const auto& all = all_pictures();
    const auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

PixelRect picture_area(const PixelRect& image)
{
    const float side = std::min(image.w, image.h) * (1 - 2 * kPictureMargin);
    return {image.x + (image.w - side) / 2, image.y + (image.h - side) / 2, side, side};
}

Color ink_color(const Ink& ink, const Color& image)
{
    if (!ink.from_image)
        return {ink.color.r, ink.color.g, ink.color.b, ink.color.a * image.a};
    const float k = std::clamp(ink.lightness, -1.0f, 1.0f);
    const float toward = k > 0 ? 1.0f : 0.0f, amount = std::fabs(k);
    auto mix = [&](float v) { return v + (toward - v) * amount; };
    return {mix(image.r), mix(image.g), mix(image.b), image.a};
}

}  // namespace lk
