#include "platform/ui/screen.h"

#include "platform/ui/pictures.h"
#include "platform/ui/text_metrics.h"

#include <algorithm>
#include <cmath>

namespace lk {

namespace {

PixelRect child_rect(const PixelRect& parent, const SceneObject& o)
{
    PixelRect r{parent.x + o.rect.x * parent.w, parent.y + o.rect.y * parent.h, o.rect.w * parent.w,
                o.rect.h * parent.h};
    r.x += o.offset_x * parent.w;
    r.y += o.offset_y * parent.h;
    if (o.scale != 1.0f) {
        const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        r.w *= o.scale;
        r.h *= o.scale;
        r.x = cx - r.w / 2;
        r.y = cy - r.h / 2;
    }
    return r;
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Where an image's picture goes; a word beside or under it takes the rest.
PixelRect picture_place(const Image& img, const PixelRect& r)
{
    switch (img.picture_at) {
    case PictureAt::left: {
        const float side = std::min(r.h * (1 - 2 * kPictureMargin), r.w * 0.8f);
        return {r.x + std::min(r.h * 0.25f, r.w * 0.1f), r.y + (r.h - side) / 2, side, side};
    }
    case PictureAt::top: {
        const float side = std::min(r.w * (1 - 2 * kPictureMargin), r.h * 0.56f);
        return {r.x + (r.w - side) / 2, r.y + r.h * 0.1f, side, side};
    }
    case PictureAt::centre: break;
    }
    return picture_area(r);
}

// `fade`: the tint of the nearest button above that cannot be pressed, so its words fade with it.
void draw(const SceneObject& o, const PixelRect& parent, float screen_h, const Theme& theme, DrawList& out,
          Color fade = {1, 1, 1, 1})
{
    if (!o.active_self())
        return;
    const PixelRect r = child_rect(parent, o);
    const Button* button = o.get<Button>();
    const bool pressable = button && button->pressable && button->enabled();
    const bool looks_pressable = button && button->looks_pressable();
    if (button && !looks_pressable)
        fade = times(fade, button->disabled_tint);
    if (const Image* img = o.get<Image>(); img && img->enabled()) {
        if (pressable && button->hold > 0 && button->held_since >= 0) {
            DrawCmd ring;
            const float g = std::min(r.w, r.h) * 0.12f;
            ring.rect = {r.x - g, r.y - g, r.w + 2 * g, r.h + 2 * g};
            ring.color = theme.glow;
            ring.corner = img->corner * std::min(r.w, r.h) + g;
            ring.fill_method = FillMethod::radial;
            ring.fill = static_cast<float>(std::clamp((o.app().now() - button->held_since) / button->hold, 0.0, 1.0));
            out.cmds.push_back(std::move(ring));
        }
        if (pressable && button->glow) {
            DrawCmd glow;
            const float g = std::min(r.w, r.h) * 0.1f * std::clamp(button->glow_scale, 0.0f, 4.0f);
            glow.rect = {r.x - g, r.y - g, r.w + 2 * g, r.h + 2 * g};
            glow.color = theme.glow;
            glow.corner = img->corner * std::min(r.w, r.h) + g;
            out.cmds.push_back(std::move(glow));
        }
        DrawCmd c;
        c.source = &o;
        c.rect = r;
        // A slider's image is its track: drawn across the middle, however tall its rectangle.
        if (const Slider* s = o.get<Slider>())
            c.rect = slider_shape(*s, r).track;
        c.color = img->color;
        if (button)
            c.color = times(c.color, looks_pressable ? button->tint : button->disabled_tint);
        c.corner = img->corner * std::min(c.rect.w, c.rect.h);
        c.picture = img->sprite.name;
        if (!c.picture.empty())
            c.picture_rect = picture_place(*img, c.rect);
        if (img->fill_method != FillMethod::none && img->fill < 1) {
            // The part not yet filled shows the same colour faded towards white, so a key
            // that has just been struck is still a whole key; its picture shows whole too.
            DrawCmd under = c;
            under.color = {c.color.r + (1 - c.color.r) * 0.6f, c.color.g + (1 - c.color.g) * 0.6f,
                           c.color.b + (1 - c.color.b) * 0.6f, c.color.a};
            out.cmds.push_back(std::move(under));
        }
        c.fill_method = img->fill_method;
        c.fill = img->fill;
        out.cmds.push_back(std::move(c));
    }
    if (const Slider* s = o.get<Slider>(); s && s->enabled() && s->max > s->min) {
        // The part up to the value, and a round knob at it.
        const float u = std::clamp((s->value() - s->min) / (s->max - s->min), 0.0f, 1.0f);
        const SliderShape shape = slider_shape(*s, r);
        const PixelRect& t = shape.track;
        DrawCmd fill;
        fill.rect = {t.x, t.y, shape.x_of(u) - t.x, t.h};
        fill.color = theme.slider_fill;
        fill.corner = t.h / 2;
        DrawCmd knob;
        const float d = shape.knob;
        knob.rect = {shape.x_of(u) - d / 2, r.y + r.h / 2 - d / 2, d, d};
        knob.color = theme.slider_knob;
        knob.corner = d / 2;
        DrawCmd ring = knob;
        ring.rect = {knob.rect.x - d * 0.08f, knob.rect.y - d * 0.08f, d * 1.16f, d * 1.16f};
        ring.corner = ring.rect.w / 2;
        ring.color = theme.slider_ring;
        out.cmds.push_back(fill);
        out.cmds.push_back(ring);
        out.cmds.push_back(knob);
    }
    if (const Dropdown* d = o.get<Dropdown>();
        d && d->enabled() &&
        (!d->placeholder.empty() || (d->selected() >= 0 && static_cast<size_t>(d->selected()) < d->options.size()))) {
        DrawCmd c;
        c.kind = DrawCmd::Kind::text;
        c.source = &o;
        c.rect = {r.x + r.w * 0.06f, r.y, r.w * 0.88f, r.h};
        c.color = theme.dropdown_text;
        c.text = !d->placeholder.empty() ? d->placeholder : d->options[static_cast<size_t>(d->selected())];
        c.text_px = r.h * 0.36f;
        out.cmds.push_back(std::move(c));
    }
    if (const Text* t = o.get<Text>(); t && t->enabled() && !t->text.empty()) {
        DrawCmd c;
        c.kind = DrawCmd::Kind::text;
        c.source = &o;
        c.rect = r;
        c.color = times(t->color, fade);
        c.text = t->text;
        c.text_px = t->size * r.h;
        out.cmds.push_back(std::move(c));
    }
    for (const auto& comp : o.components())
        if (const auto* d = dynamic_cast<const Drawable*>(comp.get()); d && comp->enabled())
            d->draw(r, screen_h, out);
    for (const auto& child : o.children())
        draw(*child, r, screen_h, theme, out, fade);
}

// How far from the screen a command's numbers may reach: far beyond any screen (16384 pixels
// at most), yet small enough for every backend to turn into int pixels.
constexpr float kFar = 1e6f;

// Keeps a command within what every backend can paint. Nested fractions and animated scales
// can take a rect anywhere a float goes: a shape reaching past kFar is cut there (which no
// screen can show), text is dropped (its centre would move), as is anything not finite.
// Text is also kept to four screens tall, as no screen shows more of a glyph.
bool keep_bounded(DrawCmd& c, float width, float height)
{
    PixelRect& r = c.rect;
    if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) &&
          std::isfinite(c.corner) && std::isfinite(c.text_px)))
        return false;
    const bool far = r.x < -kFar || r.y < -kFar || r.x + r.w > kFar || r.y + r.h > kFar;
    if (far && c.kind == DrawCmd::Kind::text)
        return false;
    if (far) {
        const float right = std::clamp(r.x + r.w, -kFar, kFar), bottom = std::clamp(r.y + r.h, -kFar, kFar);
        r.x = std::clamp(r.x, -kFar, kFar);
        r.y = std::clamp(r.y, -kFar, kFar);
        r.w = right - r.x;
        r.h = bottom - r.y;
        c.corner = std::min(c.corner, kFar);
        c.picture_rect = {};  // centred on what is left, as the cut shape cannot show it anyway
    }
    c.text_px = std::min(c.text_px, 4 * std::max(width, height));
    return true;
}

// The last object drawn under the point that takes touches, searching children first.
const SceneObject* hit_in(const SceneObject& o, const PixelRect& parent, float x, float y)
{
    if (!o.active_self())
        return nullptr;
    const PixelRect r = child_rect(parent, o);
    for (size_t i = o.children().size(); i-- > 0;)
        if (const SceneObject* h = hit_in(*o.children()[i], r, x, y))
            return h;
    const Image* img = o.get<Image>();
    if (img && img->enabled() && img->raycast && r.contains(x, y))
        return &o;
    return nullptr;
}

bool has_enter_handler(const SceneObject& o)
{
    for (const auto& c : o.components())
        if (const auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->enabled() && b->handles_pointer_enter())
            return true;
    return false;
}

}  // namespace

bool is_control(const SceneObject& o)
{
    return o.get<Button>() || o.get<Slider>() || o.get<Dropdown>() || has_enter_handler(o);
}

PixelRect screen_rect(const SceneObject& object, float width, float height)
{
    PixelRect r{0, 0, width, height};
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = &object; o; o = o->parent())
        chain.push_back(o);
    for (size_t i = chain.size(); i-- > 0;)
        r = child_rect(r, *chain[i]);
    return r;
}

namespace {

// Gives each row of texts the size of its smallest member once each is fitted to its width.
void fit_rows(const TextMetrics& metrics, DrawList& out)
{
    std::vector<std::pair<const std::string*, float>> rows;  // few rows: a list beats a map
    auto find = [&](const std::string& row) {
        return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return *r.first == row; });
    };
    auto fitted = [&](const DrawCmd& c) {
        const float w = metrics.width(c.text, c.text_px) * 1.02f;  // kerning may add a little
        return w > c.rect.w && w > 0 ? c.text_px * c.rect.w / w : c.text_px;
    };
    auto row_of = [](const DrawCmd& c) -> const std::string* {
        if (c.kind != DrawCmd::Kind::text || !c.source)
            return nullptr;
        const Text* t = c.source->get<Text>();
        return t && !t->row.empty() ? &t->row : nullptr;
    };
    for (const DrawCmd& c : out.cmds)
        if (const std::string* row = row_of(c)) {
            const auto it = find(*row);
            if (it == rows.end())
                rows.emplace_back(row, fitted(c));
            else
                it->second = std::min(it->second, fitted(c));
        }
    if (rows.empty())
        return;
    for (DrawCmd& c : out.cmds)
        if (const std::string* row = row_of(c))
            c.text_px = find(*row)->second;
}

}  // namespace

void build_draw_list(const Scene& scene, int width, int height, DrawList& out)
{
    out.width = width;
    out.height = height;
    out.cmds.clear();
    const PixelRect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    static const Theme neutral;
    const Theme* theme = scene.app().service<Theme>();  // optional: the app's colours
    for (const auto& root : scene.roots())
        draw(*root, screen, static_cast<float>(height), theme ? *theme : neutral, out);
    if (const TextMetrics* metrics = scene.app().service<TextMetrics>())
        fit_rows(*metrics, out);
    size_t kept = 0;
    for (size_t i = 0; i < out.cmds.size(); ++i)
        if (keep_bounded(out.cmds[i], screen.w, screen.h)) {
            if (kept != i)
                out.cmds[kept] = std::move(out.cmds[i]);
            ++kept;
        }
    out.cmds.resize(kept);
}

SceneObject* hit_test(const Scene& scene, float x, float y, float width, float height)
{
    const PixelRect screen{0, 0, width, height};
    for (size_t i = scene.roots().size(); i-- > 0;)
        if (const SceneObject* h = hit_in(*scene.roots()[i], screen, x, y))
            return const_cast<SceneObject*>(h);
    return nullptr;
}

SceneObject* PointerRouter::hit(float x, float y) const
{
    Scene* s = app_->scene();
    return s ? hit_test(*s, x, y, width_, height_) : nullptr;
}

SceneObject* PointerRouter::enter_target(float x, float y) const
{
    for (SceneObject* o = hit(x, y); o; o = o->parent())
        if (has_enter_handler(*o))
            return o;
    return nullptr;
}

Button* PointerRouter::button_target(float x, float y) const
{
    for (SceneObject* o = hit(x, y); o; o = o->parent())
        if (Button* b = o->get<Button>())
            return b;
    return nullptr;
}

void PointerRouter::down(int64_t finger, float x, float y)
{
    Finger& f = fingers_[finger];
    f = Finger{};
    f.since = app_->now();
    for (auto& [id, other] : fingers_)
        other.crowd = std::max(other.crowd, fingers_.size());
    if (app_->needs_turn(width_, height_) || app_->touch_overlay()) {
        f.swallowed = true;
        return;
    }
    app_->start_pending();
    for (SceneObject* o = hit(x, y); o; o = o->parent())
        if (Slider* s = o->get<Slider>(); s && s->enabled()) {
            f.slider = s;
            slide_to(*s, x);
            return;
        }
    for (SceneObject* o = hit(x, y); o; o = o->parent())
        if (Dropdown* d = o->get<Dropdown>(); d && d->enabled()) {
            f.dropdown = d;
            return;
        }
    f.pressed = button_target(x, y);
    if (Button* b = f.pressed.get(); b && b->hold > 0)
        b->held_since = app_->now();
    if (SceneObject* o = enter_target(x, y)) {
        f.over = o;
        app_->pointer_enter(*o);
    }
}

void PointerRouter::move(int64_t finger, float x, float y)
{
    auto it = fingers_.find(finger);
    if (it == fingers_.end() || it->second.swallowed)
        return;
    // A finger already down when an overlay came up belongs to the overlay from then on.
    if (app_->overlay_active()) {
        it->second.swallowed = true;
        return;
    }
    if (Slider* s = it->second.slider.get()) {
        slide_to(*s, x);
        return;
    }
    SceneObject* o = enter_target(x, y);
    if (o == it->second.over.get())
        return;
    it->second.over = o;
    if (o)
        app_->pointer_enter(*o);
}

void PointerRouter::up(int64_t finger, float x, float y)
{
    auto it = fingers_.find(finger);
    if (it == fingers_.end())
        return;
    const Finger f = it->second;
    fingers_.erase(it);
    let_go(f);
    if (f.swallowed || app_->overlay_active())
        return;
    if (Dropdown* d = f.dropdown.get()) {
        const PixelRect r = screen_rect(d->object(), width_, height_);
        if (r.contains(x, y) && !d->options.empty())
            d->set_selected((d->selected() + 1) % static_cast<int32_t>(d->options.size()));
        return;
    }
    Button* pressed = f.pressed.get();
    if (pressed && pressed->guarded && f.crowd > 1)
        return;  // a palm, not a finger
    if (pressed && pressed->hold > 0 && app_->now() - f.since < pressed->hold)
        return;  // let go too soon
    if (pressed && pressed == button_target(x, y))
        pressed->click();
}

void PointerRouter::cancel(int64_t finger)
{
    if (auto it = fingers_.find(finger); it != fingers_.end()) {
        let_go(it->second);
        fingers_.erase(it);
    }
}

void PointerRouter::cancel_all()
{
    for (auto& [id, f] : fingers_)
        let_go(f);
    fingers_.clear();
}

void PointerRouter::let_go(const Finger& f)
{
    if (Button* b = f.pressed.get())
        b->held_since = -1;
}

void PointerRouter::slide_to(Slider& slider, float x) const
{
    const SliderShape shape = slider_shape(slider, screen_rect(slider.object(), width_, height_));
    const float span = shape.to - shape.from;
    const float u = span > 0 ? std::clamp((x - shape.from) / span, 0.0f, 1.0f) : 0.0f;
    slider.set_value(slider.min + u * (slider.max - slider.min));
}

SliderShape slider_shape(const Slider& s, const PixelRect& r)
{
    SliderShape out;
    const float th = r.h * std::clamp(s.track, 0.05f, 1.0f);
    out.track = {r.x, r.y + (r.h - th) / 2, r.w, th};
    out.knob = std::min({r.h, th * 1.5f, r.w / 2});
    out.from = r.x + out.knob / 2;
    out.to = r.x + r.w - out.knob / 2;
    return out;
}

}  // namespace lk
