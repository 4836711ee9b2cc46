#include "platform/fx/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace lk {

namespace {

SceneObject* find_below(SceneObject& root, const std::string& path)
{
    SceneObject* current = &root;
    size_t start = 0;
    while (current && start < path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        SceneObject* next = nullptr;
        for (const auto& c : current->children())
            if (c->name() == part) {
                next = c.get();
                break;
            }
        current = next;
        start = slash == std::string::npos ? path.size() : slash + 1;
    }
    return current;
}

void apply(SceneObject& root, const Track& t, float u)
{
    SceneObject* o = t.target.empty() ? &root : find_below(root, t.target);
    if (!o)
        return;
    const float v = t.from + (t.to - t.from) * u;
    switch (t.property) {
    case Track::Property::image_alpha:
        if (auto* img = o->get<Image>())
            img->color.a = v;
        break;
    case Track::Property::image_fill:
        if (auto* img = o->get<Image>())
            img->set_fill(v);
        break;
    case Track::Property::scale: o->scale = v; break;
    case Track::Property::offset_x: o->offset_x = v; break;
    case Track::Property::offset_y: o->offset_y = v; break;
    }
}

}  // namespace

void ClipPlayer::start(AnimationClip& clip)
{
    current_ = &clip;
    time_ = 0;
    finished_ = false;
}

AnimationClip* ClipPlayer::advance(SceneObject& root, double dt)
{
    if (!current_ || finished_)
        return nullptr;
    time_ += dt;
    const double len = std::max(1e-6, static_cast<double>(current_->length));
    if (current_->loop)
        time_ = std::fmod(time_, len);
    const bool ended = !current_->loop && time_ >= len;
    const float u = static_cast<float>(std::min(time_ / len, 1.0));
    for (const Track& t : current_->tracks)
        apply(root, t, u);
    if (!ended)
        return nullptr;
    finished_ = true;
    return current_;
}

void Animator::set_trigger(const std::string& name)
{
    triggers_.push_back(name);
    for (AnimationClip& c : clips)
        if (c.trigger == name) {
            if (player_.current() != &c || !player_.playing())
                player_.start(c);
            return;
        }
}

void Animator::tick(double dt)
{
    if (!object().active_in_hierarchy())
        return;
    if (!begun_) {
        begun_ = true;
        if (!player_.current())
            for (AnimationClip& c : clips)
                if (c.name == start_clip)
                    player_.start(c);
    }
    if (AnimationClip* ended = player_.advance(object(), dt))
        ended->on_end.invoke(app());
}

bool Animation::play()
{
    for (AnimationClip& c : clips)
        if (c.name == default_clip) {
            player_.start(c);
            ++plays_;
            return true;
        }
    return false;
}

void Animation::tick(double dt)
{
    if (!object().active_in_hierarchy())
        return;
    if (AnimationClip* ended = player_.advance(object(), dt))
        ended->on_end.invoke(app());
}

void ParticleEffect::play(bool with_children)
{
    emit();
    if (!with_children)
        return;
    // Effects on every object below this one play with it.
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
        for (const auto& child : o.children()) {
            for (const auto& c : child->components())
                if (auto* fx = dynamic_cast<ParticleEffect*>(c.get()))
                    fx->emit();
            visit(*child);
        }
    };
    visit(object());
}

void ParticleEffect::emit()
{
    ++plays_;
    for (int i = 0; i < burst && particles_.size() < kMaxParticles; ++i) {
        // A small fixed-seed generator: the same touch gives the same picture in tests.
        seed_ = seed_ * 1664525u + 1013904223u;
        const float angle = static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24) * 2 * std::numbers::pi_v<float>;
        seed_ = seed_ * 1664525u + 1013904223u;
        const float s = speed * (0.5f + 0.5f * static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24));
        Particle p;
        p.vx = std::cos(angle) * s;
        p.vy = std::sin(angle) * s;
        p.life = lifetime;
        p.color = color;
        particles_.push_back(p);
    }
}

void ParticleEffect::tick(double dt)
{
    const auto fdt = static_cast<float>(dt);
    for (Particle& p : particles_) {
        p.age += fdt;
        p.x += p.vx * fdt;
        p.y += p.vy * fdt;
        p.color.a = color.a * std::max(0.0f, 1.0f - p.age / p.life);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleEffect::draw(const PixelRect& area, float screen_h, DrawList& out) const
{
    const float d = size * screen_h;
    for (const Particle& p : particles_) {
        DrawCmd c;
        c.kind = DrawCmd::Kind::particle;
        c.rect = {area.x + area.w / 2 + p.x * screen_h - d / 2, area.y + area.h / 2 + p.y * screen_h - d / 2, d, d};
        c.color = p.color;
        c.corner = d / 2;
        out.cmds.push_back(std::move(c));
    }
}

}  // namespace lk
