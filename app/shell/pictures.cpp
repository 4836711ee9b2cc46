#include "app/shell/pictures.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "platform/ui/shapes.h"

namespace lk {

namespace {

using namespace shapes;

constexpr float kPi = std::numbers::pi_v<float>;

const Ink kWhite = Ink::of({1, 1, 1, 1});

// A curved line from angle `from` to `to` round c, as short overlapping strokes: a curve is
// not star-shaped, which every painter fills from.
void arc(std::vector<Shape>& s, Point c, float r, float from, float to, float width, Ink ink, int pieces = 12)
{
    for (int i = 0; i < pieces; ++i) {
        const float a0 = from + (to - from) * static_cast<float>(i) / static_cast<float>(pieces);
        const float a1 = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(pieces);
        s.push_back(stroke(at(c.x, c.y, r, a0), at(c.x, c.y, r, a1), width, ink));
    }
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
    // The smile: an arc below the eyes, as short bars with round joints (a crescent would not
    // be star-shaped about its middle, which every painter fills from).
    constexpr int kSteps = 5;
    const float w = 0.055f;
    Point last = at(0.5f, 0.48f, 0.17f, kPi * 0.68f);
    s.push_back(circle(last.x - w / 2, last.y - w / 2, w, w, face));
    for (int i = 1; i <= kSteps; ++i) {
        const Point p = at(0.5f, 0.48f, 0.17f, kPi * (0.68f + 0.64f * static_cast<float>(i) / kSteps));
        s.push_back(bar(last, p, w, face));
        s.push_back(circle(p.x - w / 2, p.y - w / 2, w, w, face));
        last = p;
    }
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

// The child's pictures for the app's own buttons, modes and instruments: white and shades of
// the button's colour, chubby enough to read at a thumb's size.

// Four tiles in a grid: the panel of modes.
std::vector<Shape> modes()
{
    std::vector<Shape> s;
    for (float y : {0.06f, 0.54f})
        for (float x : {0.06f, 0.54f})
            s.push_back(box(x, y, 0.4f, 0.4f, 0.11f, kWhite));
    return s;
}

// Two eighth notes joined by a beam: the song lessons.
std::vector<Shape> notes()
{
    const float tilt = -0.35f;
    return {
        box(0.36f, 0.2f, 0.09f, 0.58f, 0.03f, kWhite),
        box(0.82f, 0.1f, 0.09f, 0.58f, 0.03f, kWhite),
        polygon({{0.36f, 0.12f}, {0.91f, 0.02f}, {0.91f, 0.2f}, {0.36f, 0.3f}}, kWhite),
        ellipse(0.27f, 0.78f, 0.18f, 0.13f, tilt, kWhite),
        ellipse(0.73f, 0.68f, 0.18f, 0.13f, tilt, kWhite),
    };
}

// A strip of keys seen from above, black keys between the first three: free play.
std::vector<Shape> key_strip()
{
    std::vector<Shape> s;
    const float w = 0.22f, gap = 0.035f, x0 = (1 - 4 * w - 3 * gap) / 2;
    for (int i = 0; i < 4; ++i)
        s.push_back(box(x0 + static_cast<float>(i) * (w + gap), 0.12f, w, 0.76f, 0.06f, kWhite));
    for (int i = 1; i <= 2; ++i) {
        const float x = x0 + static_cast<float>(i) * (w + gap) - gap / 2;
        s.push_back(box(x - 0.075f, 0.12f, 0.15f, 0.44f, 0.04f, Ink::shade(-0.75f)));
    }
    return s;
}

// An upright piano from the front: a dark cabinet (as a piano's wood is) so its white keys
// stand out, with lid, music sheet, the keys on their shelf, and legs.
std::vector<Shape> piano()
{
    const Ink wood = Ink::shade(-0.45f), edge = Ink::shade(-0.6f), black = Ink::shade(-0.85f);
    std::vector<Shape> s = {
        box(0.15f, 0.74f, 0.1f, 0.24f, 0.03f, edge),
        box(0.75f, 0.74f, 0.1f, 0.24f, 0.03f, edge),
        box(0.1f, 0.1f, 0.8f, 0.74f, 0.06f, wood),
        box(0.05f, 0.05f, 0.9f, 0.11f, 0.05f, edge),
        box(0.34f, 0.22f, 0.32f, 0.18f, 0.03f, kWhite),
        box(0.04f, 0.46f, 0.92f, 0.22f, 0.04f, edge),
    };
    const int n = 5;
    const float x0 = 0.07f, span = 0.86f, w = span / n;
    for (int i = 0; i < n; ++i)
        s.push_back(box(x0 + static_cast<float>(i) * w + 0.012f, 0.48f, w - 0.024f, 0.18f, 0.025f, kWhite));
    for (int i : {1, 2, 4}) {
        const float x = x0 + static_cast<float>(i) * w;
        s.push_back(box(x - 0.045f, 0.48f, 0.09f, 0.1f, 0.02f, black));
    }
    return s;
}

// An accordion: pleated bellows between two end boards with buttons.
std::vector<Shape> accordion()
{
    std::vector<Shape> s;
    const int pleats = 5;
    const float x0 = 0.24f, x1 = 0.76f, w = (x1 - x0) / pleats;
    for (int i = 0; i < pleats; ++i) {
        const float a = x0 + static_cast<float>(i) * w, b = a + w, m = (a + b) / 2;
        s.push_back(polygon({{a, 0.24f}, {m, 0.17f}, {b, 0.24f}, {b, 0.76f}, {m, 0.83f}, {a, 0.76f}},
                            i % 2 ? Ink::shade(0.3f) : kWhite));
    }
    s.push_back(box(0.04f, 0.12f, 0.22f, 0.76f, 0.07f, kWhite));
    s.push_back(box(0.74f, 0.12f, 0.22f, 0.76f, 0.07f, kWhite));
    const Ink button = Ink::shade(-0.4f);
    for (int row = 0; row < 3; ++row) {
        const float y = 0.25f + 0.18f * static_cast<float>(row);
        s.push_back(circle(0.08f, y, 0.07f, 0.07f, button));
        s.push_back(circle(0.15f, y + 0.07f, 0.07f, 0.07f, button));
        s.push_back(box(0.8f, y - 0.02f, 0.1f, 0.1f, 0.03f, button));
    }
    return s;
}

// An acoustic guitar at a slant: two round lobes, the sound hole, the neck and the head.
std::vector<Shape> guitar()
{
    // Points along the guitar from the bottom of its body, and across it.
    const Point o{0.12f, 0.93f}, d{0.64f, -0.77f}, n{0.77f, 0.64f};
    auto at = [&](float along, float across) { return Point{o.x + d.x * along + n.x * across, o.y + d.y * along + n.y * across}; };
    auto disc = [&](float along, float r, Ink ink) {
        const Point c = at(along, 0);
        return circle(c.x - r, c.y - r, 2 * r, 2 * r, ink);
    };
    const Ink dark = Ink::shade(-0.5f);
    std::vector<Shape> s = {
        slab(at(0.95f, 0), at(1.1f, 0), 0.15f, 0.04f, 0.06f, kWhite),
        stroke(at(0.5f, 0), at(0.98f, 0), 0.09f, kWhite),
        disc(0.22f, 0.22f, kWhite),
        disc(0.52f, 0.16f, kWhite),
        disc(0.46f, 0.075f, dark),
        stroke(at(0.16f, -0.09f), at(0.16f, 0.09f), 0.05f, dark),
    };
    for (float along : {1.0f, 1.06f}) {
        for (float side : {-1.f, 1.f}) {
            const Point p = at(along, side * 0.1f);
            s.push_back(circle(p.x - 0.025f, p.y - 0.025f, 0.05f, 0.05f, kWhite));
        }
    }
    return s;
}

// A glockenspiel: rainbow metal bars, longest to shortest, on a white frame, with a mallet.
std::vector<Shape> glockenspiel()
{
    const Color rainbow[] = {{0.93f, 0.22f, 0.25f, 1}, {1, 0.6f, 0.1f, 1}, {1, 0.86f, 0.15f, 1},
                             {0.25f, 0.75f, 0.3f, 1}, {0.2f, 0.55f, 0.95f, 1}, {0.6f, 0.35f, 0.85f, 1}};
    std::vector<Shape> s = {rounded({{0.04f, 0.1f}, {0.96f, 0.24f}, {0.96f, 0.76f}, {0.04f, 0.9f}}, 0.05f, kWhite)};
    for (int i = 0; i < 6; ++i) {
        const float x = 0.09f + 0.14f * static_cast<float>(i), half = 0.34f - 0.04f * static_cast<float>(i);
        s.push_back(box(x, 0.5f - half, 0.11f, 2 * half, 0.04f, Ink::of(rainbow[i])));
    }
    const Ink stick = Ink::shade(-0.55f);
    s.push_back(stroke({0.9f, 0.94f}, {0.6f, 0.62f}, 0.07f, stick));
    s.push_back(circle(0.47f, 0.49f, 0.16f, 0.16f, stick));
    return s;
}

// A marimba: wooden bars on a frame with legs, white resonator tubes hanging under the bars.
std::vector<Shape> marimba()
{
    const Ink light = Ink::of({0.85f, 0.58f, 0.3f, 1}), dark = Ink::of({0.68f, 0.42f, 0.2f, 1});
    const Ink frame = Ink::shade(-0.55f);
    std::vector<Shape> s = {
        box(0.04f, 0.4f, 0.08f, 0.56f, 0.03f, frame),
        box(0.88f, 0.4f, 0.08f, 0.56f, 0.03f, frame),
    };
    const int n = 5;
    for (int i = 0; i < n; ++i) {
        const float x = 0.16f + 0.14f * static_cast<float>(i);
        s.push_back(box(x, 0.4f, 0.1f, 0.5f - 0.07f * static_cast<float>(i), 0.05f, kWhite));
    }
    s.push_back(box(0.02f, 0.06f, 0.96f, 0.42f, 0.07f, frame));
    for (int i = 0; i < n; ++i) {
        const float x = 0.07f + 0.176f * static_cast<float>(i), h = 0.32f - 0.03f * static_cast<float>(i);
        s.push_back(box(x, 0.27f - h / 2, 0.15f, h, 0.04f, i % 2 ? dark : light));
    }
    return s;
}

// A cat's face: round head, pointed ears, bright eyes, a pink nose and whiskers.
std::vector<Shape> cat()
{
    const Ink face = Ink::shade(-0.6f), pink = Ink::of({1, 0.62f, 0.7f, 1});
    std::vector<Shape> s = {
        polygon({{0.1f, 0.5f}, {0.14f, 0.04f}, {0.48f, 0.3f}}, kWhite),
        polygon({{0.9f, 0.5f}, {0.86f, 0.04f}, {0.52f, 0.3f}}, kWhite),
        polygon({{0.18f, 0.38f}, {0.2f, 0.14f}, {0.37f, 0.28f}}, pink),
        polygon({{0.82f, 0.38f}, {0.8f, 0.14f}, {0.63f, 0.28f}}, pink),
        circle(0.08f, 0.2f, 0.84f, 0.74f, kWhite),
        circle(0.28f, 0.44f, 0.12f, 0.16f, face),
        circle(0.6f, 0.44f, 0.12f, 0.16f, face),
        circle(0.31f, 0.47f, 0.05f, 0.05f, kWhite),
        circle(0.63f, 0.47f, 0.05f, 0.05f, kWhite),
        polygon({{0.44f, 0.64f}, {0.56f, 0.64f}, {0.5f, 0.71f}}, pink),
    };
    const Ink whisker = Ink::shade(-0.45f);
    for (float side : {-1.f, 1.f}) {
        s.push_back(stroke({0.5f + side * 0.2f, 0.7f}, {0.5f + side * 0.47f, 0.64f}, 0.035f, whisker));
        s.push_back(stroke({0.5f + side * 0.2f, 0.76f}, {0.5f + side * 0.47f, 0.8f}, 0.035f, whisker));
    }
    return s;
}

// Headphones: a band of short overlapping pieces (an arc is not star-shaped) and two ear cups.
std::vector<Shape> listen()
{
    std::vector<Shape> s;
    arc(s, {0.5f, 0.56f}, 0.36f, -1.7f, 1.7f, 0.12f, kWhite, 14);
    const Ink pad = Ink::shade(-0.35f);
    for (float x : {0.06f, 0.68f}) {
        s.push_back(box(x, 0.5f, 0.26f, 0.42f, 0.11f, kWhite));
        s.push_back(box(x < 0.5f ? x + 0.2f : x - 0.02f, 0.56f, 0.08f, 0.3f, 0.04f, pad));
    }
    return s;
}

// An ear, seen from the side: its rim and its inner fold as chains of short strokes (curves
// are not star-shaped), and the lobe. The button that plays the song before the lesson.
std::vector<Shape> ear()
{
    std::vector<Shape> s;
    // The rim: from the cheek up over the top, round the back and down to the lobe.
    arc(s, {0.5f, 0.42f}, 0.3f, -kPi * 0.4f, kPi * 0.8f, 0.12f, kWhite);
    s.push_back(stroke(at(0.5f, 0.42f, 0.3f, kPi * 0.8f), {0.44f, 0.86f}, 0.12f, kWhite));
    s.push_back(circle(0.34f, 0.78f, 0.17f, 0.15f, kWhite));
    // The fold inside.
    arc(s, {0.52f, 0.44f}, 0.13f, -kPi * 0.3f, kPi * 0.7f, 0.08f, kWhite);
    return s;
}

// ---- the songs' pictures, one a child can name on every card of the song picker

std::vector<Shape> bird()
{
    const Ink dark = Ink::shade(-0.6f), beak = Ink::of({1, 0.7f, 0.2f, 1});
    return {
        ellipse(0.46f, 0.58f, 0.3f, 0.22f, 0, kWhite),                        // body
        circle(0.56f, 0.2f, 0.3f, 0.3f, kWhite),                              // head
        polygon({{0.84f, 0.31f}, {0.98f, 0.37f}, {0.84f, 0.42f}}, beak),
        circle(0.7f, 0.29f, 0.07f, 0.07f, dark),
        ellipse(0.4f, 0.56f, 0.17f, 0.1f, -0.5f, Ink::shade(-0.25f)),         // wing
        polygon({{0.2f, 0.55f}, {0.02f, 0.42f}, {0.06f, 0.62f}}, kWhite),     // tail
        stroke({0.42f, 0.78f}, {0.4f, 0.92f}, 0.04f, beak),
        stroke({0.54f, 0.78f}, {0.56f, 0.92f}, 0.04f, beak),
    };
}

std::vector<Shape> crown()
{
    const Ink gem = Ink::shade(-0.45f);
    return {
        box(0.12f, 0.6f, 0.76f, 0.22f, 0.04f, kWhite),
        polygon({{0.12f, 0.62f}, {0.12f, 0.22f}, {0.36f, 0.5f}}, kWhite),
        polygon({{0.3f, 0.62f}, {0.5f, 0.14f}, {0.7f, 0.62f}}, kWhite),
        polygon({{0.88f, 0.62f}, {0.88f, 0.22f}, {0.64f, 0.5f}}, kWhite),
        circle(0.07f, 0.14f, 0.1f, 0.1f, kWhite), circle(0.45f, 0.06f, 0.1f, 0.1f, kWhite),
        circle(0.83f, 0.14f, 0.1f, 0.1f, kWhite),
        circle(0.44f, 0.65f, 0.12f, 0.12f, gem), circle(0.2f, 0.67f, 0.08f, 0.08f, gem),
        circle(0.72f, 0.67f, 0.08f, 0.08f, gem),
    };
}

// A crescent: the moon's disc with a disc of the tile's colour over one side.
std::vector<Shape> moon()
{
    return {circle(0.12f, 0.12f, 0.76f, 0.76f, kWhite), circle(0.32f, 0.02f, 0.66f, 0.66f, Ink::shade(0)),
            circle(0.2f, 0.4f, 0.08f, 0.08f, Ink::shade(0.5f))};
}

std::vector<Shape> heart()
{
    return {circle(0.1f, 0.16f, 0.44f, 0.44f, kWhite), circle(0.46f, 0.16f, 0.44f, 0.44f, kWhite),
            polygon({{0.12f, 0.48f}, {0.5f, 0.92f}, {0.88f, 0.48f}, {0.5f, 0.36f}}, kWhite)};
}

std::vector<Shape> flower()
{
    std::vector<Shape> s;
    for (int i = 0; i < 5; ++i) {
        const Point c = at(0.5f, 0.44f, 0.22f, static_cast<float>(i) * 2 * kPi / 5);
        s.push_back(circle(c.x - 0.16f, c.y - 0.16f, 0.32f, 0.32f, kWhite));
    }
    s.push_back(circle(0.38f, 0.32f, 0.24f, 0.24f, Ink::of({1, 0.78f, 0.2f, 1})));
    s.push_back(stroke({0.5f, 0.7f}, {0.5f, 0.96f}, 0.07f, Ink::shade(-0.35f)));
    return s;
}

// A fir tree of three tiers, a star on top: the Christmas songs.
std::vector<Shape> tree()
{
    const Ink gold = Ink::of({1, 0.85f, 0.25f, 1});
    return {
        box(0.43f, 0.8f, 0.14f, 0.16f, 0.02f, Ink::shade(-0.4f)),
        polygon({{0.12f, 0.82f}, {0.5f, 0.46f}, {0.88f, 0.82f}}, kWhite),
        polygon({{0.18f, 0.62f}, {0.5f, 0.3f}, {0.82f, 0.62f}}, kWhite),
        polygon({{0.26f, 0.42f}, {0.5f, 0.14f}, {0.74f, 0.42f}}, kWhite),
        circle(0.44f, 0.04f, 0.12f, 0.12f, gold),
        circle(0.3f, 0.68f, 0.07f, 0.07f, Ink::shade(-0.45f)), circle(0.6f, 0.52f, 0.07f, 0.07f, Ink::shade(-0.45f)),
    };
}

std::vector<Shape> bell()
{
    return {
        circle(0.44f, 0.04f, 0.12f, 0.12f, kWhite),
        polygon({{0.3f, 0.3f}, {0.5f, 0.12f}, {0.7f, 0.3f}, {0.76f, 0.66f}, {0.24f, 0.66f}}, kWhite),
        box(0.12f, 0.64f, 0.76f, 0.12f, 0.06f, kWhite),
        circle(0.42f, 0.76f, 0.16f, 0.16f, Ink::shade(-0.4f)),
    };
}

std::vector<Shape> spider()
{
    const Ink dark = Ink::shade(-0.6f);
    std::vector<Shape> s;
    s.push_back(stroke({0.5f, 0.0f}, {0.5f, 0.3f}, 0.03f, kWhite));  // its thread
    for (float side : {-1.f, 1.f})
        for (int i = 0; i < 4; ++i) {
            const float y = 0.46f + 0.1f * static_cast<float>(i);
            const Point knee{0.5f + side * 0.32f, y - 0.12f}, foot{0.5f + side * 0.44f, y + 0.1f};
            s.push_back(stroke({0.5f, y}, knee, 0.05f, kWhite));
            s.push_back(stroke(knee, foot, 0.05f, kWhite));
        }
    s.push_back(circle(0.3f, 0.4f, 0.4f, 0.4f, kWhite));
    s.push_back(circle(0.38f, 0.26f, 0.24f, 0.22f, kWhite));
    s.push_back(circle(0.41f, 0.48f, 0.07f, 0.08f, dark));
    s.push_back(circle(0.52f, 0.48f, 0.07f, 0.08f, dark));
    return s;
}

std::vector<Shape> mountain()
{
    return {polygon({{0.02f, 0.86f}, {0.36f, 0.22f}, {0.7f, 0.86f}}, kWhite),
            polygon({{0.36f, 0.86f}, {0.68f, 0.38f}, {0.98f, 0.86f}}, Ink::shade(0.45f)),
            polygon({{0.27f, 0.4f}, {0.36f, 0.22f}, {0.45f, 0.4f}, {0.36f, 0.34f}}, Ink::shade(-0.3f))};
}

std::vector<Shape> duck()
{
    const Ink beak = Ink::of({1, 0.62f, 0.15f, 1});
    return {
        ellipse(0.46f, 0.66f, 0.36f, 0.2f, 0, kWhite),
        polygon({{0.1f, 0.6f}, {0.04f, 0.44f}, {0.24f, 0.56f}}, kWhite),
        circle(0.5f, 0.2f, 0.32f, 0.32f, kWhite),
        polygon({{0.8f, 0.34f}, {0.98f, 0.4f}, {0.8f, 0.46f}}, beak),
        circle(0.66f, 0.3f, 0.07f, 0.07f, Ink::shade(-0.6f)),
        ellipse(0.42f, 0.64f, 0.18f, 0.09f, 0.2f, Ink::shade(-0.2f)),
    };
}

std::vector<Shape> boat()
{
    const Ink hull = Ink::shade(-0.35f);
    return {
        stroke({0.48f, 0.1f}, {0.48f, 0.66f}, 0.05f, kWhite),
        polygon({{0.54f, 0.12f}, {0.9f, 0.58f}, {0.54f, 0.58f}}, kWhite),
        polygon({{0.42f, 0.2f}, {0.42f, 0.58f}, {0.14f, 0.58f}}, Ink::shade(0.5f)),
        polygon({{0.04f, 0.66f}, {0.96f, 0.66f}, {0.8f, 0.86f}, {0.2f, 0.86f}}, hull),
        box(0.0f, 0.9f, 1.0f, 0.06f, 0.03f, Ink::shade(0.35f)),
    };
}

std::vector<Shape> cake()
{
    const Ink flame = Ink::of({1, 0.75f, 0.2f, 1});
    return {
        box(0.12f, 0.5f, 0.76f, 0.38f, 0.06f, kWhite),
        box(0.12f, 0.5f, 0.76f, 0.1f, 0.05f, Ink::of({1, 0.6f, 0.72f, 1})),
        box(0.22f, 0.68f, 0.56f, 0.05f, 0.02f, Ink::shade(-0.3f)),
        box(0.28f, 0.28f, 0.08f, 0.22f, 0.02f, kWhite), box(0.46f, 0.28f, 0.08f, 0.22f, 0.02f, kWhite),
        box(0.64f, 0.28f, 0.08f, 0.22f, 0.02f, kWhite),
        ellipse(0.32f, 0.2f, 0.04f, 0.07f, 0, flame), ellipse(0.5f, 0.2f, 0.04f, 0.07f, 0, flame),
        ellipse(0.68f, 0.2f, 0.04f, 0.07f, 0, flame),
    };
}

// A woolly lamb: a cloud of round curls, a dark face and legs.
std::vector<Shape> lamb()
{
    const Ink dark = Ink::shade(-0.55f);
    std::vector<Shape> s;
    for (const Point leg : {Point{0.26f, 0.66f}, Point{0.42f, 0.68f}, Point{0.56f, 0.68f}, Point{0.7f, 0.66f}})
        s.push_back(box(leg.x, leg.y, 0.07f, 0.24f, 0.03f, dark));
    for (const Point c : {Point{0.2f, 0.42f}, Point{0.36f, 0.34f}, Point{0.52f, 0.34f}, Point{0.64f, 0.42f},
                          Point{0.28f, 0.56f}, Point{0.46f, 0.58f}, Point{0.62f, 0.56f}})
        s.push_back(circle(c.x - 0.13f, c.y - 0.13f, 0.26f, 0.26f, kWhite));
    s.push_back(ellipse(0.8f, 0.36f, 0.13f, 0.16f, 0.3f, dark));
    s.push_back(ellipse(0.76f, 0.24f, 0.08f, 0.04f, -0.5f, dark));
    s.push_back(circle(0.82f, 0.32f, 0.05f, 0.05f, kWhite));
    return s;
}

std::vector<Shape> mouse()
{
    const Ink pink = Ink::of({1, 0.62f, 0.7f, 1}), dark = Ink::shade(-0.6f);
    return {
        stroke({0.14f, 0.72f}, {0.02f, 0.5f}, 0.04f, kWhite),  // tail
        ellipse(0.46f, 0.64f, 0.34f, 0.22f, 0, kWhite),
        circle(0.5f, 0.18f, 0.28f, 0.28f, kWhite), circle(0.56f, 0.24f, 0.16f, 0.16f, pink),
        polygon({{0.66f, 0.46f}, {0.98f, 0.62f}, {0.66f, 0.76f}}, kWhite),
        circle(0.93f, 0.58f, 0.07f, 0.07f, pink),
        circle(0.74f, 0.5f, 0.06f, 0.06f, dark),
    };
}

std::vector<Shape> bridge()
{
    std::vector<Shape> s = {box(0.02f, 0.34f, 0.96f, 0.12f, 0.02f, kWhite)};
    for (float x : {0.06f, 0.42f, 0.78f})
        s.push_back(box(x, 0.4f, 0.16f, 0.46f, 0.02f, kWhite));
    for (float x : {0.08f, 0.44f, 0.8f})
        s.push_back(box(x, 0.2f, 0.12f, 0.14f, 0.02f, kWhite));  // towers' tops
    s.push_back(box(0.0f, 0.86f, 1.0f, 0.08f, 0.03f, Ink::shade(0.4f)));  // the river
    return s;
}

std::vector<Shape> bug()
{
    const Ink dark = Ink::shade(-0.6f);
    std::vector<Shape> s;
    for (float side : {-1.f, 1.f})
        for (int i = 0; i < 3; ++i) {
            const float y = 0.42f + 0.16f * static_cast<float>(i);
            s.push_back(stroke({0.5f, y}, {0.5f + side * 0.44f, y + 0.06f}, 0.05f, kWhite));
        }
    s.push_back(stroke({0.44f, 0.2f}, {0.3f, 0.02f}, 0.04f, kWhite));
    s.push_back(stroke({0.56f, 0.2f}, {0.7f, 0.02f}, 0.04f, kWhite));
    s.push_back(ellipse(0.5f, 0.58f, 0.26f, 0.34f, 0, kWhite));
    s.push_back(circle(0.36f, 0.14f, 0.28f, 0.24f, kWhite));
    s.push_back(stroke({0.5f, 0.34f}, {0.5f, 0.9f}, 0.03f, dark));
    s.push_back(circle(0.41f, 0.2f, 0.06f, 0.06f, dark));
    s.push_back(circle(0.53f, 0.2f, 0.06f, 0.06f, dark));
    return s;
}

// Round again: three quarters of a circle and an arrowhead at its end. The song's end offers
// it to play the song once more.
std::vector<Shape> again()
{
    std::vector<Shape> s;
    const Point c{0.5f, 0.52f};
    const float r = 0.32f;
    arc(s, c, r, kPi * 0.25f, kPi * 1.75f, 0.13f, kWhite);
    // The arrowhead at the top right, pointing on round the circle.
    const Point tip = at(c.x, c.y, r, kPi * 0.25f);
    s.push_back(polygon({{tip.x - 0.22f, tip.y - 0.1f}, {tip.x + 0.08f, tip.y - 0.14f}, {tip.x - 0.02f, tip.y + 0.16f}},
                        kWhite));
    return s;
}

// A thick chevron, its point at (tip, 0.5): back and forward through a song or the pages.
std::vector<Shape> chevron(float tip, float tail)
{
    const float w = 0.22f;
    return {
        stroke({tail, 0.2f}, {tip, 0.5f}, w, kWhite),
        stroke({tip, 0.5f}, {tail, 0.8f}, w, kWhite),
    };
}

// An eraser rubbing out a line: the button that ends a lesson and frees the keys.
std::vector<Shape> eraser()
{
    const Point low{0.22f, 0.65f}, mid{0.47f, 0.45f}, high{0.86f, 0.14f};
    return {
        stroke({0.08f, 0.86f}, {0.6f, 0.86f}, 0.08f, kWhite),
        slab(low, {mid.x + 0.05f, mid.y - 0.04f}, 0.38f, 0.08f, 0, Ink::shade(0.4f)),
        slab(mid, high, 0.38f, 0, 0.08f, kWhite),
    };
}

// A phone held upright, an arrow, and the phone lying on its side: turn me, no words needed.
std::vector<Shape> turn()
{
    const Ink screen = Ink::shade(-0.5f);
    return {box(0.06f, 0.1f, 0.28f, 0.6f, 0.05f, kWhite), box(0.09f, 0.15f, 0.22f, 0.46f, 0.02f, screen),
            box(0.4f, 0.32f, 0.22f, 0.08f, 0.0f, kWhite),
            polygon({{0.6f, 0.25f}, {0.74f, 0.36f}, {0.6f, 0.47f}}, kWhite),
            box(0.38f, 0.56f, 0.58f, 0.3f, 0.05f, kWhite), box(0.44f, 0.59f, 0.46f, 0.24f, 0.02f, screen)};
}

}  // namespace

void add_product_pictures()
{
    const std::pair<const char*, std::vector<Shape>> pictures[] = {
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
        {"modes", modes()},
        {"notes", notes()},
        {"keys", key_strip()},
        {"piano", piano()},
        {"accordion", accordion()},
        {"guitar", guitar()},
        {"glockenspiel", glockenspiel()},
        {"marimba", marimba()},
        {"cat", cat()},
        {"listen", listen()},
        {"ear", ear()},
        {"again", again()},
        {"bird", bird()},
        {"crown", crown()},
        {"moon", moon()},
        {"heart", heart()},
        {"flower", flower()},
        {"tree", tree()},
        {"bell", bell()},
        {"spider", spider()},
        {"mountain", mountain()},
        {"duck", duck()},
        {"boat", boat()},
        {"cake", cake()},
        {"lamb", lamb()},
        {"mouse", mouse()},
        {"bridge", bridge()},
        {"bug", bug()},
        {"back", chevron(0.32f, 0.68f)},
        {"forward", chevron(0.68f, 0.32f)},
        {"eraser", eraser()},
        // The screen asking for the phone to be turned.
        {"turn", turn()},
    };
    for (const auto& [name, shapes] : pictures)
        add_picture(name, shapes);
}

}  // namespace lk
