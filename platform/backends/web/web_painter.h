#pragma once
// The web backend's painter: a frame's draw list as a stream of floats the page's 2D canvas
// paints (web/app.js reads it from the module's memory). Shapes arrive as outlines, the same
// the SDL painter fills, so both look alike; texts as ids the page asks the text of once.
//
// The stream: the text table's generation (the page forgets the texts it knows when it
// changes), then operations, each a code and its numbers:
//   1 rect  r g b a x y w h           a filled rectangle
//   2 fill  r g b a n x1 y1 ... xn yn  a filled polygon
//   3 clip  x y w h                    what follows is clipped to the rectangle ...
//   4 unclip                           ... until here
//   5 text  r g b a id px x y w h      the text centred in the rectangle, shrunk to fit its width
// Colours are 0..1, alpha not premultiplied; lengths are in canvas pixels.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/outline.h"

namespace lk {

class WebPainter {
public:
    enum Op : int { rect = 1, fill = 2, clip = 3, unclip = 4, text = 5 };

    void build(const DrawList& list);
    const float* data() const { return out_.data(); }
    size_t size() const { return out_.size(); }
    // The text of an id in the last stream; empty for an id it does not hold.
    const std::string& text_of(uint32_t id) const;

private:
    void colour(const Color& c);
    void polygon(const Outline& o);
    uint32_t text_id(const std::string& s);

    std::vector<float> out_;
    std::vector<Outline> shapes_;
    std::unordered_map<std::string, uint32_t> ids_;
    std::vector<std::string> texts_;
    uint32_t generation_ = 1;
};

}  // namespace lk
