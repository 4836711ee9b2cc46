#include "platform/backends/sdl/sdl_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/outline.h"

namespace lk {

namespace {

SDL_Color to_sdl(const Color& c)
{
    auto u = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::string program)
    : renderer_(renderer), program_(std::move(program)), ttf_(TTF_Init() == 0)
{
}

SdlPainter::~SdlPainter()
{
    close_fonts();
    if (ttf_)
        TTF_Quit();
}

void SdlPainter::close_fonts()
{
    for (auto& [key, t] : texts_)
        SDL_DestroyTexture(t.texture);
    texts_.clear();
    for (auto& [px, f] : fonts_)
        if (f)
            TTF_CloseFont(f);
    fonts_.clear();
}

void SdlPainter::set_font(std::shared_ptr<const TrueTypeFont> font)
{
    close_fonts();
    font_ = std::move(font);
    warned_font_ = false;
}

TTF_Font* SdlPainter::font(int px)
{
    px = std::clamp(px, 6, 400);
    if (auto it = fonts_.find(px); it != fonts_.end())
        return it->second;
    // The font's bytes stay with the painter for as long as any size of it is open.
    TTF_Font* f = nullptr;
    if (font_ && ttf_)
        f = TTF_OpenFontRW(SDL_RWFromConstMem(font_->bytes().data(), static_cast<int>(font_->bytes().size())), 1, px);
    if (!f && font_ && !warned_font_) {
        warned_font_ = true;
        std::fprintf(stderr, "%s: cannot open the font: %s\n", program_.c_str(), TTF_GetError());
    }
    fonts_[px] = f;
    return f;
}

// A filled polygon around a centre, as a triangle fan.
// A filled outline, as a triangle fan from its centre.
void SdlPainter::fan(const Outline& o)
{
    if (o.ring.size() < 2)
        return;
    const SDL_Color c = to_sdl(o.color);
    verts_.clear();
    indices_.clear();
    verts_.push_back({{o.centre.x, o.centre.y}, c, {0, 0}});
    for (const Point& p : o.ring)
        verts_.push_back({{p.x, p.y}, c, {0, 0}});
    for (int i = 1; i + 1 < static_cast<int>(verts_.size()); ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    SDL_RenderGeometry(renderer_, nullptr, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

void SdlPainter::rect(const DrawCmd& c)
{
    const SDL_Color col = to_sdl(c.color);
    if (col.a == 0 && c.picture.empty())
        return;
    PixelRect part;
    const bool clip = fill_clip(c, part);
    if (clip) {
        const SDL_Rect cr{static_cast<int>(part.x), static_cast<int>(part.y), static_cast<int>(part.w),
                          static_cast<int>(part.h)};
        SDL_RenderSetClipRect(renderer_, &cr);
    }
    Outline body;
    if (body_outline(c, body)) {
        fan(body);
    } else {
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        const SDL_FRect fr{c.rect.x, c.rect.y, c.rect.w, c.rect.h};
        SDL_RenderFillRectF(renderer_, &fr);
    }
    if (clip)
        SDL_RenderSetClipRect(renderer_, nullptr);
    shapes_.clear();
    picture_outlines(c, shapes_);
    for (const Outline& o : shapes_)
        fan(o);
}

void SdlPainter::text(const DrawCmd& c)
{
    const int px = static_cast<int>(std::lround(c.text_px));
    TTF_Font* f = font(px);
    if (!f || c.text.empty())
        return;
    auto& t = texts_[{c.text, px}];
    if (!t.texture) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, c.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s)
            return;
        t.texture = SDL_CreateTextureFromSurface(renderer_, s);
        t.w = s->w;
        t.h = s->h;
        SDL_FreeSurface(s);
    }
    t.used = frame_;
    const SDL_Color col = to_sdl(c.color);
    SDL_SetTextureColorMod(t.texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(t.texture, col.a);
    // Too wide for its rectangle: shrink to fit, keeping the centre.
    const float k = t.w > c.rect.w ? c.rect.w / static_cast<float>(t.w) : 1.0f;
    const float w = static_cast<float>(t.w) * k, h = static_cast<float>(t.h) * k;
    const SDL_FRect dst{c.rect.x + (c.rect.w - w) / 2, c.rect.y + (c.rect.h - h) / 2, w, h};
    SDL_RenderCopyF(renderer_, t.texture, nullptr, &dst);
}

void SdlPainter::paint(const DrawList& list)
{
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    for (const DrawCmd& c : list.cmds) {
        if (c.kind == DrawCmd::Kind::text)
            text(c);
        else
            rect(c);
    }
    SDL_RenderPresent(renderer_);
    if (++frame_ % 600 == 0)
        drop_unused_texts();
}

// Texts not drawn for a while are dropped, so a changing label does not pile up.
void SdlPainter::drop_unused_texts()
{
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.used > 600) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lk
