#include "platform/backends/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "platform/services/ads_overlay.h"
#include "platform/ui/pictures.h"
#include "platform/ui/screen.h"

namespace lk {

namespace {

// The computer keyboard in the usual layout of music software: A W S E D F T G Y H U J K O
// L P ; from C3 up to E4, each key acting as a finger landing on that piano key.
struct KeyMap {
    SDL_Scancode code;
    const char* key;
};
constexpr KeyMap kKeys[] = {
    {SDL_SCANCODE_A, "C3"},   {SDL_SCANCODE_W, "C3_1"}, {SDL_SCANCODE_S, "D3"},  {SDL_SCANCODE_E, "D3_1"},
    {SDL_SCANCODE_D, "E3"},   {SDL_SCANCODE_F, "F3"},   {SDL_SCANCODE_T, "F3_1"}, {SDL_SCANCODE_G, "G3"},
    {SDL_SCANCODE_Y, "G3_1"}, {SDL_SCANCODE_H, "A3"},   {SDL_SCANCODE_U, "A3_1"}, {SDL_SCANCODE_J, "B3"},
    {SDL_SCANCODE_K, "C4"},   {SDL_SCANCODE_O, "C4_1"}, {SDL_SCANCODE_L, "D4"},  {SDL_SCANCODE_P, "D4_1"},
    {SDL_SCANCODE_SEMICOLON, "E4"},
};
constexpr int64_t kMouseFinger = -1;
constexpr int64_t kKeyFingerBase = 1'000'000;

SDL_Color to_sdl(const Color& c)
{
    auto u = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

void audio_callback(void* user, Uint8* stream, int len)
{
    // Runs on SDL's audio thread: the mixer only, which never locks or allocates.
    static_cast<AudioEngine*>(user)->mixer().mix(reinterpret_cast<float*>(stream), static_cast<uint32_t>(len) / 8);
}

}  // namespace

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_AudioDeviceID audio = 0;
    bool ttf = false;
    std::string font_path;
    std::map<int, TTF_Font*> fonts;
    struct CachedText {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        uint64_t used = 0;
    };
    std::map<std::pair<std::string, int>, CachedText> texts;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    DrawList list;
    uint64_t frame = 0;
    int out_w = 0, out_h = 0;
    bool warned_font = false;

    ~Impl()
    {
        if (audio)
            SDL_CloseAudioDevice(audio);
        for (auto& [k, t] : texts)
            SDL_DestroyTexture(t.texture);
        for (auto& [k, f] : fonts)
            TTF_CloseFont(f);
        if (ttf)
            TTF_Quit();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    TTF_Font* font(int px)
    {
        px = std::clamp(px, 6, 400);
        if (auto it = fonts.find(px); it != fonts.end())
            return it->second;
        TTF_Font* f = TTF_OpenFont(font_path.c_str(), px);
        if (!f && !warned_font) {
            warned_font = true;
            std::fprintf(stderr, "littlekeys: cannot open the font %s: %s\n", font_path.c_str(), TTF_GetError());
        }
        fonts[px] = f;
        return f;
    }

    // A filled polygon around a centre, as a triangle fan.
    void fan(float cx, float cy, const std::vector<SDL_FPoint>& ring, SDL_Color c)
    {
        if (ring.size() < 2)
            return;
        verts.clear();
        indices.clear();
        verts.push_back({{cx, cy}, c, {0, 0}});
        for (const SDL_FPoint& p : ring)
            verts.push_back({p, c, {0, 0}});
        for (int i = 1; i + 1 < static_cast<int>(verts.size()); ++i) {
            indices.push_back(0);
            indices.push_back(i);
            indices.push_back(i + 1);
        }
        SDL_RenderGeometry(renderer, nullptr, verts.data(), static_cast<int>(verts.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }

    // The outline of a rounded rectangle, clockwise from the top-left corner's arc.
    static std::vector<SDL_FPoint> rounded(const PixelRect& r, float radius, bool close)
    {
        std::vector<SDL_FPoint> ring;
        radius = std::min({radius, r.w / 2, r.h / 2});
        const float cx[] = {r.x + radius, r.x + r.w - radius, r.x + r.w - radius, r.x + radius};
        const float cy[] = {r.y + radius, r.y + radius, r.y + r.h - radius, r.y + r.h - radius};
        const int steps = radius < 2 ? 1 : 8;
        for (int corner = 0; corner < 4; ++corner)
            for (int s = 0; s <= steps; ++s) {
                const float a = static_cast<float>(M_PI) * (1.0f + 0.5f * corner + 0.5f * s / steps);
                ring.push_back({cx[corner] + radius * std::cos(a), cy[corner] + radius * std::sin(a)});
            }
        if (close)
            ring.push_back(ring.front());
        return ring;
    }

    void rect(const DrawCmd& c)
    {
        const SDL_Color col = to_sdl(c.color);
        if (col.a == 0 && c.picture.empty())
            return;
        PixelRect r = c.rect;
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
            SDL_RenderSetClipRect(renderer, &cr);
        }
        if (c.fill_method == FillMethod::radial && c.fill < 1) {
            // A pie from 12 o'clock clockwise, bounded by the rounded outline.
            std::vector<SDL_FPoint> ring;
            const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, radius = std::min({c.corner, r.w / 2, r.h / 2});
            const int n = 64;
            for (int i = 0; i <= n; ++i) {
                const float a = -static_cast<float>(M_PI) / 2 + 2 * static_cast<float>(M_PI) * c.fill * i / n;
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
            fan(cx, cy, ring, col);
        } else if (c.corner >= 1) {
            fan(r.x + r.w / 2, r.y + r.h / 2, rounded(r, c.corner, true), col);
        } else {
            SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, col.a);
            const SDL_FRect fr{r.x, r.y, r.w, r.h};
            SDL_RenderFillRectF(renderer, &fr);
        }
        if (clip)
            SDL_RenderSetClipRect(renderer, nullptr);
        if (!c.picture.empty())
            picture(c);
    }

    void picture(const DrawCmd& c)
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
            } else {
                const SDL_FPoint p0 = at(sh.x, sh.y);
                const PixelRect box{p0.x, p0.y, sh.w * a.w, sh.h * a.h};
                if (sh.kind == Shape::Kind::circle) {
                    std::vector<SDL_FPoint> ring;
                    for (int i = 0; i <= 32; ++i) {
                        const float t = 2 * static_cast<float>(M_PI) * i / 32;
                        ring.push_back({box.x + box.w / 2 + box.w / 2 * std::cos(t), box.y + box.h / 2 + box.h / 2 * std::sin(t)});
                    }
                    fan(box.x + box.w / 2, box.y + box.h / 2, ring, col);
                } else {
                    fan(box.x + box.w / 2, box.y + box.h / 2, rounded(box, sh.radius * std::min(a.w, a.h), true), col);
                }
            }
        }
    }

    void text(const DrawCmd& c)
    {
        const int px = static_cast<int>(std::lround(c.text_px));
        TTF_Font* f = font(px);
        if (!f || c.text.empty())
            return;
        auto& t = texts[{c.text, px}];
        if (!t.texture) {
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, c.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s)
                return;
            t.texture = SDL_CreateTextureFromSurface(renderer, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
        }
        t.used = frame;
        const SDL_Color col = to_sdl(c.color);
        SDL_SetTextureColorMod(t.texture, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(t.texture, col.a);
        // Too wide for its rectangle: shrink to fit, keeping the centre.
        const float k = t.w > c.rect.w ? c.rect.w / static_cast<float>(t.w) : 1.0f;
        const float w = static_cast<float>(t.w) * k, h = static_cast<float>(t.h) * k;
        const SDL_FRect dst{c.rect.x + (c.rect.w - w) / 2, c.rect.y + (c.rect.h - h) / 2, w, h};
        SDL_RenderCopyF(renderer, t.texture, nullptr, &dst);
    }

    void paint()
    {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const DrawCmd& c : list.cmds) {
            if (c.kind == DrawCmd::Kind::text)
                text(c);
            else
                rect(c);
        }
        SDL_RenderPresent(renderer);
        // Texts not drawn for a while are dropped, so a changing label does not pile up.
        if (++frame % 600 != 0)
            return;
        for (auto it = texts.begin(); it != texts.end();) {
            if (frame - it->second.used > 600) {
                SDL_DestroyTexture(it->second.texture);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }
};

SdlBackend::SdlBackend() : impl_(std::make_unique<Impl>()) {}
SdlBackend::~SdlBackend() = default;

bool SdlBackend::open_window(const SdlOptions& o, std::string* error)
{
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error)
            *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Hidden until the app runs, so nothing is touched before it can answer.
    // Hidden until the app runs, so nothing is touched before it can answer.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (o.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl_->window = SDL_CreateWindow("Little Keys", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!impl_->window) {
        if (error)
            *error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    if (!impl_->renderer)
        impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer) {
        if (error)
            *error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    impl_->ttf = TTF_Init() == 0;
    impl_->font_path = o.font_path;
    return true;
}

bool SdlBackend::open_audio(AudioEngine& engine, uint32_t buffer_frames, std::string* error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(engine.output_rate());
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(buffer_frames);
    want.callback = audio_callback;
    want.userdata = &engine;
    SDL_AudioSpec got{};
    // No changes allowed: SDL converts if the device wants another format, so the callback
    // always fills float stereo at the mixer's rate.
    impl_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!impl_->audio) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    SDL_PauseAudioDevice(impl_->audio, 0);
    return true;
}

void SdlBackend::close_audio()
{
    if (impl_->audio) {
        SDL_CloseAudioDevice(impl_->audio);
        impl_->audio = 0;
    }
}

void SdlBackend::run(App& app, const AdsService* ads)
{
    Impl& im = *impl_;
    PointerRouter router(app);
    SDL_ShowWindow(im.window);
    int win_w = 0, win_h = 0;
    auto update_size = [&] {
        SDL_GetWindowSize(im.window, &win_w, &win_h);
        SDL_GetRendererOutputSize(im.renderer, &im.out_w, &im.out_h);
        router.set_screen(static_cast<float>(im.out_w), static_cast<float>(im.out_h));
    };
    update_size();
    auto to_px = [&](int x, int y) {
        return std::pair<float, float>{static_cast<float>(x) * im.out_w / std::max(1, win_w),
                                       static_cast<float>(y) * im.out_h / std::max(1, win_h)};
    };
    auto key_center = [&](const char* name, float& x, float& y) {
        Scene* s = app.scene();
        SceneObject* o = s ? s->find(name) : nullptr;
        if (!o || !o->active_in_hierarchy())
            return false;
        const PixelRect r = screen_rect(*o, static_cast<float>(im.out_w), static_cast<float>(im.out_h));
        // Low on the key: black keys cover the top of the white ones.
        x = r.x + r.w / 2;
        y = r.y + r.h * 0.8f;
        return true;
    };

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(clock::now() - start).count(); };

    bool running = true;
    bool mouse_down = false;  // our own record: motion events do not always carry the buttons
    auto handle = [&](const SDL_Event& e) {
        // Each event is handled the moment it arrives: what it does is stamped with that
        // moment, not with the last frame's start.
        app.set_event_time(elapsed());
        switch (e.type) {
        case SDL_QUIT: running = false; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                update_size();
            // Fingers and a held mouse button end cleanly when the window loses them.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_LEAVE) {
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    router.cancel_all();
                mouse_down = false;
                router.cancel(kMouseFinger);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const float x = e.tfinger.x * im.out_w, y = e.tfinger.y * im.out_h;
            const auto id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN)
                router.down(id, x, y);
            else if (e.type == SDL_FINGERMOTION)
                router.move(id, x, y);
            else
                router.up(id, x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                const auto [x, y] = to_px(e.button.x, e.button.y);
                mouse_down = true;
                router.down(kMouseFinger, x, y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouse_down) {
                const auto [x, y] = to_px(e.motion.x, e.motion.y);
                router.move(kMouseFinger, x, y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                const auto [x, y] = to_px(e.button.x, e.button.y);
                mouse_down = false;
                router.up(kMouseFinger, x, y);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat)
                break;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                if (e.type == SDL_KEYDOWN)
                    app.input().press(Key::back);
                break;
            }
            for (size_t i = 0; i < std::size(kKeys); ++i)
                if (kKeys[i].code == e.key.keysym.scancode) {
                    const int64_t finger = kKeyFingerBase + static_cast<int64_t>(i);
                    float x = 0, y = 0;
                    if (e.type == SDL_KEYUP)
                        router.up(finger, -1, -1);  // lifting off the window: no click
                    else if (key_center(kKeys[i].key, x, y)) {
                        router.down(finger, x, y);
                        router.up(finger, x, y);  // a tap: the key's button clicks too
                    }
                }
            break;
        default: break;
        }
    };

    const double period = 1.0 / 60.0;
    double next_frame = 0;
    while (running && !app.quit_requested()) {
        const double now = elapsed();
        if (now < next_frame) {
            // Sleep in the event queue: a touch is handled the moment it arrives.
            SDL_Event e;
            const int wait_ms = static_cast<int>(std::ceil((next_frame - now) * 1000));
            if (SDL_WaitEventTimeout(&e, std::max(1, wait_ms))) {
                handle(e);
                while (SDL_PollEvent(&e))
                    handle(e);
            }
            continue;
        }
        next_frame = std::max(next_frame + period, now);
        app.frame(now);
        if (Scene* s = app.scene())
            build_draw_list(*s, im.out_w, im.out_h, im.list);
        if (ads)
            add_ads_overlay(*ads, app.scene(), im.list);
        im.paint();
    }
}

}  // namespace lk
