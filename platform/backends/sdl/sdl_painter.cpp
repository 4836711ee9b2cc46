#include "platform/backends/sdl/sdl_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/ui/pictures.h"

namespace lk {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

SDL_Color to_sdl(const Color& c)
{
    auto u = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

// The outline of a rounded rectangle, clockwise from the top-left corner's arc.
std::vector<SDL_FPoint> rounded(const PixelRect& r, float radius, bool close)
{
    std::vector<SDL_FPoint> ring;
    radius = std::min({radius, r.w / 2, r.h / 2});
    const float cx[] = {r.x + radius, r.x + r.w - radius, r.x + r.w - radius, r.x + radius};
    const float cy[] = {r.y + radius, r.y + radius, r.y + r.h - radius, r.y + r.h - radius};
    const int steps = radius < 2 ? 1 : 8;
    for (int corner = 0; corner < 4; ++corner)
        for (int s = 0; s <= steps; ++s) {
            const float a = kPi * (1.0f + 0.5f * corner + 0.5f * s / steps);
            ring.push_back({cx[corner] + radius * std::cos(a), cy[corner] + radius * std::sin(a)});
        }
    if (close)
        ring.push_back(ring.front());
    return ring;
}

// A pie from 12 o'clock clockwise over `fill` of the turn, bounded by the rounded outline.
std::vector<SDL_FPoint> pie(const PixelRect& r, float corner, float fill)
{
    std::vector<SDL_FPoint> ring;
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

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::string font_path, std::string program)
    : renderer_(renderer), font_path_(std::move(font_path)), program_(std::move(program)), ttf_(TTF_Init() == 0)
{
}

SdlPainter::~SdlPainter()
{
    for (auto& [key, t] : texts_)
        SDL_DestroyTexture(t.texture);
    for (auto& [px, f] : fonts_)
        if (f)
            TTF_CloseFont(f);
    if (ttf_)
        TTF_Quit();
}

TTF_Font* SdlPainter::font(int px)
{
    px = std::clamp(px, 6, 400);
    if (auto it = fonts_.find(px); it != fonts_.end())
        return it->second;
    TTF_Font* f = TTF_OpenFont(font_path_.c_str(), px);
    if (!f && !warned_font_) {
        warned_font_ = true;
        std::fprintf(stderr, "%s: cannot open the font %s: %s\n", program_.c_str(), font_path_.c_str(), TTF_GetError());
    }
    fonts_[px] = f;
    return f;
}

// A filled polygon around a centre, as a triangle fan.
void SdlPainter::fan(float cx, float cy, const std::vector<SDL_FPoint>& ring, SDL_Color c)
{
    if (ring.size() < 2)
        return;
    verts_.clear();
    indices_.clear();
    verts_.push_back({{cx, cy}, c, {0, 0}});
    for (const SDL_FPoint& p : ring)
        verts_.push_back({p, c, {0, 0}});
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
    const PixelRect r = c.rect;
    const bool clip = c.fill_method == FillMethod::vertical || c.fill_method == FillMethod::horizontal;
    if (clip) {
        SDL_Rect cr{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                    static_cast<int>(std::ceil(r.w)) + 1, static_cast<int>(std::ceil(r.h)) + 1};
        if (c.fill_method == FillMethod::vertical) {
            const int top = static_cast<int>(std::lround(r.y + r.h * (1 - c.fill)));
            cr.h -= top - cr.y;
            cr.y = top;
        } else {
            cr.w = static_cast<int>(std::lround(r.w * c.fill)) + 1;
        }
        SDL_RenderSetClipRect(renderer_, &cr);
    }
    if (c.fill_method == FillMethod::radial && c.fill < 1) {
        fan(r.x + r.w / 2, r.y + r.h / 2, pie(r, c.corner, c.fill), col);
    } else if (c.corner >= 1) {
        fan(r.x + r.w / 2, r.y + r.h / 2, rounded(r, c.corner, true), col);
    } else {
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        const SDL_FRect fr{r.x, r.y, r.w, r.h};
        SDL_RenderFillRectF(renderer_, &fr);
    }
    if (clip)
        SDL_RenderSetClipRect(renderer_, nullptr);
    if (!c.picture.empty())
        picture(c);
}

void SdlPainter::picture(const DrawCmd& c)
{
    const std::vector<Shape>* shapes = picture_shapes(c.picture);
    if (!shapes)
        return;
    const PixelRect a = picture_area(c.rect);
    auto at = [&](float x, float y) { return SDL_FPoint{a.x + x * a.w, a.y + y * a.h}; };
    for (const Shape& sh : *shapes) {
        const SDL_Color col = to_sdl(ink_color(sh.ink, c.color));
        if (sh.kind == Shape::Kind::polygon) {
            // Our polygons are star-shaped about their centre, so a fan from it fills them.
            std::vector<SDL_FPoint> ring;
            float cx = 0, cy = 0;
            for (const Point& p : sh.points) {
                ring.push_back(at(p.x, p.y));
                cx += ring.back().x;
                cy += ring.back().y;
            }
            if (ring.empty())
                continue;
            ring.push_back(ring.front());
            fan(cx / static_cast<float>(sh.points.size()), cy / static_cast<float>(sh.points.size()), ring, col);
            continue;
        }
        const SDL_FPoint p0 = at(sh.x, sh.y);
        const PixelRect box{p0.x, p0.y, sh.w * a.w, sh.h * a.h};
        if (sh.kind == Shape::Kind::circle) {
            std::vector<SDL_FPoint> ring;
            for (int i = 0; i <= 32; ++i) {
                const float t = 2 * kPi * i / 32;
                ring.push_back({box.x + box.w / 2 + box.w / 2 * std::cos(t), box.y + box.h / 2 + box.h / 2 * std::sin(t)});
            }
            fan(box.x + box.w / 2, box.y + box.h / 2, ring, col);
        } else {
            fan(box.x + box.w / 2, box.y + box.h / 2, rounded(box, sh.radius * std::min(a.w, a.h), true), col);
        }
    }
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
