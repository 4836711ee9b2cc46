#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace lk {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
};

// A rectangle in the parent's space, as fractions of the parent (0..1), top-left origin.
struct Rect {
    float x = 0, y = 0, w = 1, h = 1;
    bool operator==(const Rect&) const = default;
};

// A picture by asset name; empty means none (a plain shape is drawn).
struct Picture {
    std::string name;
    bool operator==(const Picture&) const = default;
};

}  // namespace lk
