#pragma once
// Animation and effects: an animator with named triggers and end-of-animation events, a
// plain animation with a default clip, and particle effects.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/ui/draw_list.h"

namespace lk {

// One animated property of an object in the animating object's subtree, linear from..to.
struct Track {
    std::string target;  // path below the animating object; empty for the object itself
    enum class Property { image_alpha, image_fill, scale, offset_x, offset_y } property = Property::image_alpha;
    float from = 0, to = 1;
};

struct AnimationClip {
    std::string name;
    std::string trigger;  // animator only: the trigger that starts this clip
    float length = 1;     // seconds
    bool loop = false;
    std::vector<Track> tracks;
    Event<> on_end;  // fired once when a non-looping clip reaches its end
};

// Plays clips over time; shared by Animator and Animation.
class ClipPlayer {
public:
    void start(AnimationClip& clip);
    // Advances and applies the tracks; returns the clip that ended during this step, if any.
    AnimationClip* advance(SceneObject& root, double dt);
    const AnimationClip* current() const { return current_; }
    bool playing() const { return current_ && !finished_; }
    double time() const { return time_; }

private:
    AnimationClip* current_ = nullptr;
    double time_ = 0;
    bool finished_ = false;
};

class Animator final : public Component {
public:
    LK_KIND(Animator)
    TickPhase tick_phase() const override { return TickPhase::animation; }
    void tick(double dt) override;

    std::vector<AnimationClip> clips;
    std::string start_clip;  // played from the first frame, e.g. a fade-in

    // Starts the clip bound to the trigger, unless it is already playing. A trigger that no
    // clip listens to is remembered and does nothing else.
    void set_trigger(const std::string& name);
    const std::vector<std::string>& triggers_set() const { return triggers_; }
    std::string state() const { return player_.current() ? player_.current()->name : ""; }
    bool playing() const { return player_.playing(); }

private:
    ClipPlayer player_;
    std::vector<std::string> triggers_;
    bool begun_ = false;
};

class Animation final : public Component {
public:
    LK_KIND(Animation)
    TickPhase tick_phase() const override { return TickPhase::animation; }
    void tick(double dt) override;

    std::vector<AnimationClip> clips;
    std::string default_clip;

    // Plays the default clip from its start; returns false if there is none.
    bool play();
    bool playing() const { return player_.playing(); }
    uint64_t plays() const { return plays_; }

private:
    ClipPlayer player_;
    uint64_t plays_ = 0;
};

struct Particle {
    float x = 0, y = 0;    // offset from the emitter's centre, fractions of the scene height
    float vx = 0, vy = 0;
    float age = 0, life = 1;
    Color color;
};

class ParticleEffect final : public Component, public Drawable {
public:
    LK_KIND(ParticleEffect)
    TickPhase tick_phase() const override { return TickPhase::animation; }
    void tick(double dt) override;
    // Each particle a round dot about the centre of its object's rectangle.
    void draw(const PixelRect& area, float screen_h, DrawList& out) const override;

    // A burst's largest size, and how many particles one effect keeps alive at most, so
    // that taps in quick succession cannot grow the list without bound.
    static constexpr int kMaxBurst = 200;
    static constexpr size_t kMaxParticles = 1000;

    int burst = 12;          // particles per play
    float lifetime = 0.8f;   // seconds
    float speed = 0.25f;     // fractions of the scene height per second
    float size = 0.02f;
    Color color{1, 0.85f, 0.2f, 1};

    // Emits a burst here and, with children, in every particle effect below this object.
    void play(bool with_children = true);
    const std::vector<Particle>& particles() const { return particles_; }
    uint64_t plays() const { return plays_; }

private:
    void emit();
    std::vector<Particle> particles_;
    uint64_t plays_ = 0;
    uint32_t seed_ = 0x9e3779b9u;
};

}  // namespace lk
