#include "platform/core/scene.h"

#include "platform/core/app.h"

namespace lk {

Scene::Scene(std::string name, App& app) : name_(std::move(name)), app_(&app) {}

Scene::~Scene()
{
    while (!roots_.empty())
        roots_.pop_back();
}

SceneObject& Scene::add_root(std::string name)
{
    roots_.push_back(std::make_unique<SceneObject>(std::move(name), *this, nullptr));
    mark_structure_changed();
    return *roots_.back();
}

namespace {

void visit_tree(SceneObject& o, const std::function<void(SceneObject&)>& visit)
{
    visit(o);
    // Index loop: the list itself never changes while a scene runs, but stay safe if it grows.
    for (size_t i = 0; i < o.children().size(); ++i)
        visit_tree(*o.children()[i], visit);
}

// Visits only objects that are active in the hierarchy, skipping inactive subtrees.
template <class Fn>
void visit_active(SceneObject& o, Fn& fn)
{
    if (!o.active_self())
        return;
    fn(o);
    for (size_t i = 0; i < o.children().size(); ++i)
        visit_active(*o.children()[i], fn);
}

}  // namespace

std::string hook_label(const Component& c, const char* hook)
{
    return std::string(c.kind()) + "." + hook + " on " + c.object().path();
}

void Scene::for_each_object(const std::function<void(SceneObject&)>& visit) const
{
    for (size_t i = 0; i < roots_.size(); ++i)
        visit_tree(*roots_[i], visit);
}

namespace {

// The first object named `name` in scene order, stopping there.
SceneObject* find_in(const std::vector<std::unique_ptr<SceneObject>>& level, std::string_view name)
{
    for (const auto& o : level) {
        if (o->name() == name)
            return o.get();
        if (SceneObject* found = find_in(o->children(), name))
            return found;
    }
    return nullptr;
}

}  // namespace

SceneObject* Scene::find(std::string_view name) const { return find_in(roots_, name); }

SceneObject* Scene::find_path(std::string_view path) const
{
    const std::vector<std::unique_ptr<SceneObject>>* level = &roots_;
    SceneObject* current = nullptr;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        current = nullptr;
        for (const auto& o : *level)
            if (o->name() == part) {
                current = o.get();
                break;
            }
        if (!current)
            return nullptr;
        level = &current->children();
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return current;
}

void Scene::start_pending()
{
    if (!starts_pending_)
        return;
    // Cleared first: a start that activates something asks for another walk.
    starts_pending_ = false;
    auto run = [this](SceneObject& o) {
        for (size_t i = 0; i < o.components().size(); ++i) {
            auto* b = o.components()[i]->as_behaviour();
            if (!b || b->started_ || b->ended_ || !b->enabled())
                continue;
            // Marked first: a start that fails part-way is not retried every frame.
            b->started_ = true;
            app_->guard_named([&] { return hook_label(*b, "start"); }, [&] { b->start(); });
        }
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        visit_active(*roots_[i], run);
}

void Scene::update()
{
    auto run = [this](SceneObject& o) {
        for (size_t i = 0; i < o.components().size(); ++i) {
            auto* b = o.components()[i]->as_behaviour();
            // A behaviour on an object activated during this pass starts at the next pass.
            if (!b || !b->started_ || b->ended_ || !b->enabled())
                continue;
            app_->guard_named([&] { return hook_label(*b, "update"); }, [&] { b->update(); });
        }
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        visit_active(*roots_[i], run);
}

bool Scene::back()
{
    std::vector<Weak<Component>> offered;
    auto collect = [&](SceneObject& o) {
        for (size_t i = 0; i < o.components().size(); ++i) {
            auto* b = o.components()[i]->as_behaviour();
            if (b && b->started_ && !b->ended_ && b->enabled())
                offered.emplace_back(b);
        }
    };
    for (size_t i = 0; i < roots_.size(); ++i)
        visit_active(*roots_[i], collect);
    for (auto it = offered.rbegin(); it != offered.rend(); ++it) {
        auto* b = static_cast<Behaviour*>(it->get());
        bool taken = false;
        if (b && b->object().active_in_hierarchy())
            app_->guard_named([&] { return hook_label(*b, "back"); }, [&] { taken = b->back(); });
        if (taken)
            return true;
    }
    return false;
}

void Scene::end()
{
    for_each_object([this](SceneObject& o) {
        for (size_t i = 0; i < o.components().size(); ++i) {
            auto* b = o.components()[i]->as_behaviour();
            if (!b || !b->started_ || b->ended_)
                continue;
            b->ended_ = true;
            app_->guard_named([&] { return hook_label(*b, "end"); }, [&] { b->end(); });
        }
    });
}

void Scene::tick(TickPhase phase, double dt)
{
    if (tickers_stale_) {
        tickers_stale_ = false;
        for (auto& list : tickers_)
            list.clear();
        for_each_object([&](SceneObject& o) {
            for (const auto& c : o.components())
                if (const TickPhase p = c->tick_phase(); p != TickPhase::none)
                    tickers_[static_cast<size_t>(p)].emplace_back(c.get());
        });
    }
    // Every component of the phase, active or not: each decides what an inactive owner means
    // (a sound started before its object was hidden plays on; animations pause).
    for (const Weak<Component>& w : tickers_[static_cast<size_t>(phase)])
        if (Component* c = w.get())
            c->tick(dt);
}

}  // namespace lk
