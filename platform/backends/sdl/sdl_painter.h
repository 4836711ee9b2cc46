#pragma once
// The SDL backend's painter: a frame's draw list with the SDL renderer. Rectangles (rounded,
// the four fill methods), the named pictures of platform/ui/pictures.h as triangle fans, and
// text with SDL_ttf, each text kept as a texture while it is in use.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/ui/outline.h"
#include "platform/ui/screen.h"
#include "platform/ui/truetype.h"

namespace lk {

class SdlPainter {
public:
    SdlPainter(SDL_Renderer* renderer, std::string program);
    ~SdlPainter();
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    // The font words are drawn in; until one is set (or without one), no words are drawn.
    void set_font(std::shared_ptr<const TrueTypeFont> font);
    // Clears to black, paints the list in order and shows it.
    void paint(const DrawList& list);

private:
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t used = 0;
    };

    TTF_Font* font(int px);
    void close_fonts();
    void fan(const Outline& outline);
    void rect(const DrawCmd& c);
    void text(const DrawCmd& c);
    void drop_unused_texts();

    SDL_Renderer* renderer_;
    std::shared_ptr<const TrueTypeFont> font_;
    std::string program_;  // names the program in its one warning
    bool ttf_ = false;
    bool warned_font_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::pair<std::string, int>, CachedText> texts_;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    std::vector<Outline> shapes_;  // of the picture being painted
    uint64_t frame_ = 0;
};

}  // namespace lk
