#include "platform/backends/headless/painter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "platform/core/output_file.h"
#include "platform/ui/pictures.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/truetype.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace lk {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// NaN (a size that overflowed on the way, inf - inf) reads as 0: nothing painted.
float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// Coverage of a pixel by a shape from its signed distance (in pixels) at the pixel's centre:
// exact for a straight edge, and smooth enough for curves.
float coverage(float distance) { return clamp01(0.5f - distance); }

struct Canvas {
    int width = 0, height = 0;
    uint8_t* px = nullptr;

    // Straight alpha, source over destination.
    void blend(int x, int y, const Color& c, float cover)
    {
        const float a = clamp01(c.a) * cover;
        if (a <= 0)
            return;
        uint8_t* p = px + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        const float da = p[3] / 255.0f;
        const float out_a = a + da * (1 - a);
        const float keep = da * (1 - a);
        const float src[3] = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<uint8_t>(std::lround((src[i] * a + p[i] / 255.0f * keep) / out_a * 255));
        p[3] = static_cast<uint8_t>(std::lround(out_a * 255));
    }
};

// A coordinate as a pixel index in 0..limit. Coordinates come from rectangles of any size
// (a window's size times nested fractions and scales), so they are clamped before they
// become ints: a float beyond an int's range does not convert, and NaN has no place.
int to_pixel(float v, int limit)
{
    if (!(v > 0))
        return 0;
    if (v >= static_cast<float>(limit))
        return limit;
    return static_cast<int>(v);
}

// Pixel columns or rows [from, to) whose centres can be covered by the span [a, b).
struct Span {
    int from = 0, to = 0;
};
Span pixels(float a, float b, int limit)
{
    const int from = to_pixel(std::floor(a), limit);
    const int to = to_pixel(std::ceil(b), limit);
    return {from, std::max(from, to)};
}

// Pixels whose centres lie inside the span: what may be painted when text keeps to its rect.
Span centres(float a, float b, int limit)
{
    const int from = to_pixel(std::floor(a + 0.5f), limit);
    const int to = to_pixel(std::floor(b + 0.5f), limit);
    return {from, std::max(from, to)};
}

float rounded_box_distance(float px, float py, const PixelRect& r, float radius)
{
    // Not std::clamp: a rectangle turned inside out by a negative scale has no valid bounds.
    radius = std::max(0.0f, std::min(radius, std::min(r.w, r.h) / 2));
    const float qx = std::fabs(px - (r.x + r.w / 2)) - (r.w / 2 - radius);
    const float qy = std::fabs(py - (r.y + r.h / 2)) - (r.h / 2 - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Near enough to the distance to an ellipse's edge for anti-aliasing; exact for a circle.
float ellipse_distance(float px, float py, float cx, float cy, float rx, float ry)
{
    const float x = px - cx, y = py - cy;
    const float k0 = std::hypot(x / rx, y / ry);
    const float k1 = std::hypot(x / (rx * rx), y / (ry * ry));
    if (k1 <= 0)
        return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

float polygon_distance(float px, float py, const std::vector<Point>& pts)
{
    float best = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Point& a = pts[j];
        const Point& b = pts[i];
        const float ex = b.x - a.x, ey = b.y - a.y, wx = px - a.x, wy = py - a.y;
        const float len2 = ex * ex + ey * ey;
        const float t = len2 > 0 ? clamp01((wx * ex + wy * ey) / len2) : 0;
        best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
        // Even-odd crossings of a ray to the right.
        if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) / (b.y - a.y) * ex)
            inside = !inside;
    }
    return inside ? -best : best;
}

// The part of an image its fill amount leaves drawn, as a coverage per pixel.
struct FillClip {
    FillMethod method = FillMethod::none;
    float fill = 1;
    PixelRect rect;
    float cos_end = 1, sin_end = 0;

    explicit FillClip(const DrawCmd& c) : method(c.fill_method), fill(clamp01(c.fill)), rect(c.rect)
    {
        const float end = fill * 2 * kPi;
        cos_end = std::cos(end);
        sin_end = std::sin(end);
    }
    bool empty() const { return method != FillMethod::none && fill <= 0; }

    float operator()(float px, float py) const
    {
        switch (method) {
        case FillMethod::none: return 1;
        case FillMethod::horizontal: return coverage(px - (rect.x + rect.w * fill));
        case FillMethod::vertical: return coverage(rect.y + rect.h * (1 - fill) - py);
        case FillMethod::radial: {
            if (fill >= 1)
                return 1;
            // Clockwise from 12 o'clock: inside the starting edge (right of the upward ray) and
            // inside the ending edge; either one once the pie is past half.
            const float dx = px - (rect.x + rect.w / 2), dy = py - (rect.y + rect.h / 2);
            const float start = -dx, end = dx * cos_end + dy * sin_end;
            return coverage(fill <= 0.5f ? std::max(start, end) : std::min(start, end));
        }
        }
        return 1;
    }
};

void paint_rect(Canvas& canvas, const DrawCmd& c, const FillClip& clip)
{
    if (c.color.a <= 0)
        return;
    const PixelRect& r = c.rect;
    const Span xs = pixels(r.x, r.x + r.w, canvas.width), ys = pixels(r.y, r.y + r.h, canvas.height);
    for (int y = ys.from; y < ys.to; ++y)
        for (int x = xs.from; x < xs.to; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cover = std::min(coverage(rounded_box_distance(px, py, r, c.corner)), clip(px, py));
            canvas.blend(x, y, c.color, cover);
        }
}

void paint_shape(Canvas& canvas, const Shape& s, const PixelRect& area, const DrawCmd& c, const FillClip& clip)
{
    const Color color = ink_color(s.ink, c.color);
    if (color.a <= 0)
        return;
    const float k = area.w;  // pixels per unit
    float x0 = s.x, y0 = s.y, x1 = s.x + s.w, y1 = s.y + s.h;
    if (s.kind == Shape::Kind::polygon) {
        if (s.points.size() < 3)
            return;
        x0 = y0 = 1e30f;
        x1 = y1 = -1e30f;
        for (const Point& p : s.points) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    // Pictures keep to their image's rectangle.
    const float left = std::max(area.x + x0 * k, c.rect.x), right = std::min(area.x + x1 * k, c.rect.x + c.rect.w);
    const float top = std::max(area.y + y0 * k, c.rect.y), bottom = std::min(area.y + y1 * k, c.rect.y + c.rect.h);
    const Span xs = pixels(left, right, canvas.width), ys = pixels(top, bottom, canvas.height);
    for (int y = ys.from; y < ys.to; ++y)
        for (int x = xs.from; x < xs.to; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float u = (px - area.x) / k, v = (py - area.y) / k;
            float d = 0;
            switch (s.kind) {
            case Shape::Kind::circle: d = ellipse_distance(u, v, s.x + s.w / 2, s.y + s.h / 2, s.w / 2, s.h / 2); break;
            case Shape::Kind::rect: d = rounded_box_distance(u, v, {s.x, s.y, s.w, s.h}, s.radius); break;
            case Shape::Kind::polygon: d = polygon_distance(u, v, s.points); break;
            }
            const float inside = coverage(rounded_box_distance(px, py, c.rect, 0));
            const float cover = std::min({coverage(d * k), clip(px, py), inside});
            canvas.blend(x, y, color, cover);
        }
}

void paint_particle(Canvas& canvas, const DrawCmd& c)
{
    const PixelRect& r = c.rect;
    const float radius = std::min(r.w, r.h) / 2, cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const Span xs = pixels(cx - radius, cx + radius, canvas.width);
    const Span ys = pixels(cy - radius, cy + radius, canvas.height);
    for (int y = ys.from; y < ys.to; ++y)
        for (int x = xs.from; x < xs.to; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) - radius;
            canvas.blend(x, y, c.color, coverage(d));
        }
}

// Code points of UTF-8 text; a broken sequence reads as one replacement character a byte.
}  // namespace

struct SoftPainter::Font {
    std::shared_ptr<const TrueTypeFont> font;
    float cap_height = 0;  // in font units
};

SoftPainter::SoftPainter(std::string font_path) : font_path_(std::move(font_path)) {}
SoftPainter::SoftPainter(std::shared_ptr<const TrueTypeFont> font) { use(std::move(font)); }
SoftPainter::~SoftPainter() = default;

void SoftPainter::use(std::shared_ptr<const TrueTypeFont> font)
{
    auto f = std::make_unique<Font>();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font->info(), &ascent, &descent, &gap);
    const bool has_h = stbtt_GetGlyphBox(&font->info(), font->glyph('H'), &x0, &y0, &x1, &y1);
    f->cap_height = static_cast<float>(has_h ? y1 : ascent * 7 / 10);
    f->font = std::move(font);
    font_ = std::move(f);
}

const SoftPainter::Font* SoftPainter::font(std::string* error)
{
    if (!font_ && font_error_.empty()) {
        if (std::shared_ptr<const TrueTypeFont> f = TrueTypeFont::read(font_path_, &font_error_))
            use(std::move(f));
    }
    if (!font_ && error)
        *error = font_error_;
    return font_.get();
}

namespace {

float advance_of(const stbtt_fontinfo& info, const std::vector<int>& glyphs, size_t i)
{
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyphs[i], &advance, &bearing);
    const int kern = i + 1 < glyphs.size() ? stbtt_GetGlyphKernAdvance(&info, glyphs[i], glyphs[i + 1]) : 0;
    return static_cast<float>(advance + kern);
}

// Glyphs larger than this many pixels are painted at this size: already far larger than any
// picture, and it keeps the rasteriser's pixel coordinates well within an int.
constexpr float kMaxTextPx = 65536;
// A glyph whose pen is further than this outside the picture cannot reach into it.
constexpr float kFarOutside = 1e7f;

// Rasterises the part of a glyph inside the clip: at most a picture's size, however large
// the glyph (a whole glyph's bitmap at a huge size would not fit in memory).
void paint_glyph(Canvas& canvas, const DrawCmd& c, const stbtt_fontinfo& info, int glyph, float scale, float pen,
                 float baseline, const Span& clip_x, const Span& clip_y, std::vector<unsigned char>& bitmap)
{
    if (!(std::fabs(pen) < kFarOutside && std::fabs(baseline) < kFarOutside))
        return;
    const float fx = std::floor(pen), fy = std::floor(baseline);
    const float shift_x = pen - fx, shift_y = baseline - fy;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale, scale, shift_x, shift_y, &x0, &y0, &x1, &y1);
    const int ox = static_cast<int>(fx), oy = static_cast<int>(fy);
    // The box on the picture, in 64 bits (a far glyph's box may lie beyond an int), cut to the clip.
    const int64_t left = std::max<int64_t>(int64_t{ox} + x0, clip_x.from);
    const int64_t right = std::min<int64_t>(int64_t{ox} + x1, clip_x.to);
    const int64_t top = std::max<int64_t>(int64_t{oy} + y0, clip_y.from);
    const int64_t bottom = std::min<int64_t>(int64_t{oy} + y1, clip_y.to);
    if (left >= right || top >= bottom)
        return;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    stbtt_vertex* shape = nullptr;
    const int count = stbtt_GetGlyphShape(&info, glyph, &shape);
    if (count > 0) {
        bitmap.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        stbtt__bitmap out{w, h, w, bitmap.data()};
        // The bitmap's corner in the glyph's own pixel grid, where the box's corner is (x0, y0).
        int off_x = static_cast<int>(left - ox), off_y = static_cast<int>(top - oy);
        float shift = shift_y;
        // The rasteriser clips edges that begin above its first row only when that row is not
        // row 0 of the grid; a whole pixel more on both sides moves nothing.
        if (off_y == 0) {
            off_y = 1;
            shift += 1;
        }
        stbtt_Rasterize(&out, 0.35f, shape, count, scale, scale, shift_x, shift, off_x, off_y, 1, nullptr);
        const int px0 = static_cast<int>(left), py0 = static_cast<int>(top);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (const unsigned char v = bitmap[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
                    canvas.blend(px0 + x, py0 + y, c.color, static_cast<float>(v) / 255.0f);
    }
    stbtt_FreeShape(&info, shape);
}

// A text's glyphs and its scale: its size, shrunk to fit a rectangle it is too wide for.
struct Measured {
    std::vector<int> glyphs;
    float units = 0;  // the advance of the whole text, in font units
    float scale = 0;  // pixels per font unit
};

Measured measure(const DrawCmd& c, const TrueTypeFont& font)
{
    const stbtt_fontinfo& info = font.info();
    Measured m;
    for (uint32_t cp : code_points(c.text))
        m.glyphs.push_back(font.glyph(cp));
    m.scale = stbtt_ScaleForMappingEmToPixels(&info, std::min(c.text_px, kMaxTextPx));
    for (size_t i = 0; i < m.glyphs.size(); ++i)
        m.units += advance_of(info, m.glyphs, i);
    if (m.units * m.scale > c.rect.w)
        m.scale = c.rect.w / m.units;
    return m;
}

void paint_text(Canvas& canvas, const DrawCmd& c, const TrueTypeFont& font, float cap_height)
{
    const PixelRect& r = c.rect;
    if (!(r.w > 0 && r.h > 0 && c.text_px > 0 && c.color.a > 0))
        return;
    const stbtt_fontinfo& info = font.info();
    const Measured m = measure(c, font);
    const std::vector<int>& glyphs = m.glyphs;
    const float scale = m.scale, units = m.units;
    auto advance_of = [&](size_t i) { return lk::advance_of(info, glyphs, i); };
    // Centred on the capitals, as a label reads: descenders hang below the middle.
    float pen = r.x + (r.w - units * scale) / 2;
    const float baseline = r.y + r.h / 2 + cap_height * scale / 2;
    const Span clip_x = centres(r.x, r.x + r.w, canvas.width), clip_y = centres(r.y, r.y + r.h, canvas.height);
    std::vector<unsigned char> bitmap;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        paint_glyph(canvas, c, info, glyphs[i], scale, pen, baseline, clip_x, clip_y, bitmap);
        pen += advance_of(i) * scale;
    }
}

}  // namespace

bool SoftPainter::text_box(const DrawCmd& c, TextBox& out, std::string* error)
{
    out = {};
    const Font* f = font(error);
    if (!f)
        return false;
    if (c.text.empty() || !(c.rect.w > 0 && c.text_px > 0))
        return true;
    const Measured m = measure(c, *f->font);
    const float em = stbtt_ScaleForMappingEmToPixels(&f->font->info(), 1);
    out.px = m.scale / em;
    out.width = m.units * m.scale;
    out.cap = f->cap_height * m.scale;
    return true;
}

bool SoftPainter::paint(const DrawList& list, std::vector<uint8_t>& rgba, std::string* error)
{
    if (list.width > kMaxPictureSide || list.height > kMaxPictureSide) {
        rgba.clear();
        if (error)
            *error = "cannot paint a picture of " + std::to_string(list.width) + "x" + std::to_string(list.height) +
                     " pixels (at most " + std::to_string(kMaxPictureSide) + " on a side)";
        return false;
    }
    const int w = std::max(0, list.width), h = std::max(0, list.height);
    rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    Canvas canvas{w, h, rgba.data()};
    bool ok = true;
    for (const DrawCmd& c : list.cmds) {
        switch (c.kind) {
        case DrawCmd::Kind::rect: {
            const FillClip clip(c);
            if (clip.empty())
                break;
            paint_rect(canvas, c, clip);
            if (const std::vector<Shape>* shapes = c.picture.empty() ? nullptr : picture_shapes(c.picture)) {
                const PixelRect area = c.picture_rect.w > 0 ? c.picture_rect : picture_area(c.rect);
                if (area.w > 0)
                    for (const Shape& s : *shapes)
                        paint_shape(canvas, s, area, c, clip);
            }
            break;
        }
        case DrawCmd::Kind::particle: paint_particle(canvas, c); break;
        case DrawCmd::Kind::text:
            if (c.text.empty())
                break;
            if (const Font* f = font(error))
                paint_text(canvas, c, *f->font, f->cap_height);
            else
                ok = false;
            break;
        }
    }
    return ok;
}

bool SoftPainter::write_png(const DrawList& list, const std::string& path, std::string* error)
{
    if (list.width <= 0 || list.height <= 0) {
        if (error)
            *error = "cannot paint a picture of " + std::to_string(list.width) + "x" + std::to_string(list.height) +
                     " pixels";
        return false;
    }
    std::vector<uint8_t> rgba;
    if (!paint(list, rgba, error))
        return false;
    std::vector<uint8_t> png;
    auto append = [](void* to, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(to)->insert(static_cast<std::vector<uint8_t>*>(to)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, list.width, list.height, 4, rgba.data(), list.width * 4)) {
        if (error)
            *error = "cannot encode the picture for " + path;
        return false;
    }
    // Whole or not at all: a full disk leaves no empty picture under the name.
    return write_whole_file(path, png.data(), png.size(), error);
}

}  // namespace lk
