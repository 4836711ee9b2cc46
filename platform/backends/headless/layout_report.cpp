#include "platform/backends/headless/layout_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/scene.h"
#include "platform/ui/screen.h"

namespace lk {

namespace {

float linear(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(const Color& c) { return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b); }

std::string number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

std::string ratio(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

std::string rect_text(const PixelRect& r)
{
    return number(r.x) + " " + number(r.y) + " " + number(r.w) + " " + number(r.h);
}

bool is_within(const SceneObject* inner, const SceneObject& outer)
{
    for (; inner; inner = inner->parent())
        if (inner == &outer)
            return true;
    return false;
}

// Whether a finger can land on the object somewhere: a grid of points over it, each asked
// what it hits.
bool reachable(const Scene& scene, const SceneObject& o, const PixelRect& r, float width, float height)
{
    constexpr int kSteps = 8;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            const float x = r.x + r.w * (static_cast<float>(i) + 0.5f) / kSteps;
            const float y = r.y + r.h * (static_cast<float>(j) + 0.5f) / kSteps;
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            if (is_within(hit_test(scene, x, y, width, height), o))
                return true;
        }
    return false;
}

// A word is shown unless something that is not its own button lies over its middle.
bool shown(const Scene& scene, const DrawCmd& c, float width, float height)
{
    const float x = c.rect.x + c.rect.w / 2, y = c.rect.y + c.rect.h / 2;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const SceneObject* hit = hit_test(scene, x, y, width, height);
    return !hit || is_within(c.source, *hit);
}

bool pressable(const SceneObject& o)
{
    for (const SceneObject* p = &o; p; p = p->parent())
        if (const Button* b = p->get<Button>(); b && !(b->pressable && b->enabled()))
            return false;
    return true;
}

void controls(const Scene& scene, const SceneObject& o, float width, float height, std::vector<std::string>& lines)
{
    if (!o.active_self())
        return;
    const PixelRect r = screen_rect(o, width, height);
    const Image* img = o.get<Image>();
    const bool touchable = img && img->enabled() && img->raycast;
    if (touchable && reachable(scene, o, r, width, height))
        lines.push_back(std::string(is_control(o) ? "rect " : "area ") + o.path() + " " + rect_text(r));
    for (const auto& child : o.children())
        controls(scene, *child, width, height, lines);
}

Color pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
}

}  // namespace

float contrast_ratio(const Color& a, const Color& b)
{
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

bool layout_report(const Scene& scene, const DrawList& list, SoftPainter& painter, std::vector<std::string>& lines,
                   std::string* error)
{
    const float width = static_cast<float>(list.width), height = static_cast<float>(list.height);
    for (const auto& root : scene.roots())
        controls(scene, *root, width, height, lines);

    // What lies under the words: the frame painted without them.
    DrawList under;
    under.width = list.width;
    under.height = list.height;
    for (const DrawCmd& c : list.cmds)
        if (c.kind != DrawCmd::Kind::text)
            under.cmds.push_back(c);
    std::vector<uint8_t> rgba;
    if (!painter.paint(under, rgba, error))
        return false;
    for (const DrawCmd& c : list.cmds) {
        if (c.kind != DrawCmd::Kind::text || !c.source || c.text.empty() || !shown(scene, c, width, height))
            continue;
        SoftPainter::TextBox box;
        if (!painter.text_box(c, box, error))
            return false;
        // The pixels under the glyphs' box, capitals high, as the painter centres them.
        const int x0 = std::max(0, static_cast<int>(c.rect.x + (c.rect.w - box.width) / 2));
        const int x1 = std::min(list.width, static_cast<int>(std::ceil(c.rect.x + (c.rect.w + box.width) / 2)));
        const int y0 = std::max(0, static_cast<int>(c.rect.y + (c.rect.h - box.cap) / 2));
        const int y1 = std::min(list.height, static_cast<int>(std::ceil(c.rect.y + (c.rect.h + box.cap) / 2)));
        std::vector<std::pair<float, Color>> behind;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Color p = pixel(rgba, list.width, x, y);
                behind.emplace_back(luminance(p), p);
            }
        if (behind.empty())
            continue;
        std::nth_element(behind.begin(), behind.begin() + static_cast<std::ptrdiff_t>(behind.size() / 2), behind.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const Color bg = behind[behind.size() / 2].second;
        const float a = std::clamp(c.color.a, 0.0f, 1.0f);
        const Color ink{c.color.r * a + bg.r * (1 - a), c.color.g * a + bg.g * (1 - a), c.color.b * a + bg.b * (1 - a), 1};
        const PixelRect glyphs{c.rect.x + (c.rect.w - box.width) / 2, c.rect.y + (c.rect.h - box.cap) / 2, box.width,
                               box.cap};
        lines.push_back("text " + c.source->path() + " " + rect_text(glyphs) + " " + number(box.px) + " " +
                        ratio(contrast_ratio(ink, bg)) +
                        (pressable(*c.source) ? "" : " off"));
    }
    return true;
}

}  // namespace lk
