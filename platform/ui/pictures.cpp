#include "platform/ui/pictures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace lk {

namespace {

// The product gives its pictures at start-up (add_picture); the engine draws none of its own.
std::map<std::string, std::vector<Shape>, std::less<>>& all_pictures()
{
    static std::map<std::string, std::vector<Shape>, std::less<>> pictures;
    return pictures;
}

}  // namespace

const std::vector<Shape>* picture_shapes(std::string_view name)
{
    const auto& all = all_pictures();
    const auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

void add_picture(std::string name, std::vector<Shape> shapes) { all_pictures()[std::move(name)] = std::move(shapes); }

std::vector<std::string_view> picture_names()
{
    std::vector<std::string_view> names;
    for (const auto& [name, shapes] : all_pictures())
        names.push_back(name);
    return names;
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
