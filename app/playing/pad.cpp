#include "app/playing/pad.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/autoplay/state/autoplay_state.h"
#include "app/recording/state/record_state.h"
#include "platform/core/scene.h"
#include "platform/scene/json.h"
#include "platform/scene/type_builder.h"

namespace lk {

void Pad::start()
{
    audio = &object().require<AudioPlayer>();
    audio->set_loop(Loop);
    base_volume_ = audio->volume();
    if (Loop)
        app().shared<PadShared>().loop_pads.emplace_back(this);
    pad_image = &object().require<Image>();
    pad_image->color = UpColor;
    pad_image->sprite = UpSprite;
    // A key that sounds shows its happy colour whole, even when a lesson has just locked it.
    if (auto* b = object().get<Button>())
        b->shown_whole = [player = Weak<AudioPlayer>(audio.get())] {
            const AudioPlayer* a = player.get();
            return a && a->playing();
        };
    // A take made in an earlier scene still exists: its marks show here too.
    if (!Loop && !app().shared<RecordShared>().kitList.empty())
        show_take_marks();
}

void Pad::show_take_marks()
{
    for (const char* name : {"Record_2", "Record_3"})
        if (SceneObject* o = scene().find(name))
            o->set_active(true);
}

namespace {

Color locked_look(const Color& c) { return {c.r * 0.6f + 0.2f, c.g * 0.6f + 0.2f, c.b * 0.6f + 0.24f, c.a}; }

// Sends a volume only when it moved: the mix is worked out every frame.
void set_gain(AudioPlayer& audio, float gain)
{
    if (std::fabs(audio.volume() - gain) > 1e-4f)
        audio.set_volume(gain);
}

// Every loop pad and the backing at the mix of this moment.
void mix_loops(App& app)
{
    PadShared& s = app.shared<PadShared>();
    std::erase_if(s.loop_pads, [](const Weak<Pad>& p) { return p.empty(); });
    for (const Weak<Pad>& p : s.loop_pads)
        p.get()->mix_loop(s.LoopMusicCount);
}

}  // namespace

float KeyMix::share(size_t struck)
{
    return struck <= static_cast<size_t>(kFullChord) ? 1.0f : std::sqrt(kPalmRoom / static_cast<float>(struck));
}

float LoopMix::share(int32_t n) { return n > 1 ? 1.0f / std::sqrt(static_cast<float>(n)) : 1.0f; }

float LoopMix::duck(double now, double attack)
{
    const double t = now - attack;
    if (t < 0 || t >= kDuckHold + kDuckRelease)
        return 1;
    if (t < kDuckHold)
        return kDuck;
    return kDuck + (1 - kDuck) * static_cast<float>((t - kDuckHold) / kDuckRelease);
}

void Pad::mix_loop(int32_t sounding)
{
    set_gain(*audio, base_volume_ * LoopMix::share(sounding) *
                         LoopMix::duck(app().now(), app().shared<PadShared>().key_attack));
}

void Pad::update()
{
    const bool sounding = audio->playing();
    // A loop that fell silent without a touch (its clip taken away) leaves the count.
    if (counted_ && !sounding)
        count_out();
    if (Loop)
        mix_loop(app().shared<PadShared>().LoopMusicCount);
    show_look();
}

void Pad::show_look()
{
    const bool sounding = audio->playing();
    // A key locked by a demo says so: greyed, so a silent touch is not a broken key. So does a
    // key or pad whose clip could not be read, for as long as it is silent.
    const bool locked = !Loop && app().shared<AutoPlayShared>().locked;
    const bool silent = audio->clip() && audio->clip()->failed();
    pad_image->color = sounding || lit ? DownColor : locked || silent ? locked_look(UpColor) : UpColor;
    if (sounding && !lit) {
        const float length = audio->clip() ? audio->clip()->length() : 0.0f;
        pad_image->set_fill(length > 0 ? audio->position() / length : 1.0f);
    } else {
        pad_image->set_fill(1.0f);
    }
}

void Pad::pointer_enter()
{
    if (Loop) {
        loop_enter();
        return;
    }
    if (app().shared<AutoPlayShared>().locked)
        return;
    music_play(0);
}

void Pad::end()
{
    // A loop that ends with its scene is no longer sounding: it leaves the count, and the
    // backing track stops with the last one.
    if (counted_)
        count_out();
}

void Pad::loop_enter()
{
    PadShared& s = app().shared<PadShared>();
    // Starts and stops inside the touch only count; the backing track follows once, at the
    // end, from the final count (so a group swap neither restarts nor stops it).
    struct Toggling {
        PadShared& state;
        explicit Toggling(PadShared& shared) : state(shared) { state.toggling = true; }
        ~Toggling() { state.toggling = false; }
    };
    std::optional<Toggling> toggling(std::in_place, s);
    // 1. Silence the playing mates of this pad's group (siblings with the same group
    // number, told apart from this pad by name).
    if (SceneObject* parent = object().parent()) {
        for (size_t i = 0; i < parent->child_count(); ++i) {
            Pad* mate = parent->child(i).get<Pad>();
            if (!mate || mate->GruoupNo < 1 || mate->GruoupNo != GruoupNo)
                continue;
            if (mate->object().name() == object().name() || !mate->isplaying())
                continue;
            mate->music_stop();
        }
    }
    // 2. Toggle this pad; a start joins the backing track's phase (from the top without one).
    if (audio->playing()) {
        music_stop();
    } else {
        AudioPlayer* backing = s.playbackSource.get();
        music_play(backing ? backing->position() : 0.0f);
    }
    toggling.reset();
    // 3. The backing track runs while loops are counted in.
    drive_backing();
    // 4. The touch goes into a take, on or off.
    Record();
}

void Pad::loop_to(bool on)
{
    if (Loop && on != audio->playing())
        loop_enter();
}

void Pad::count_in()
{
    PadShared& s = app().shared<PadShared>();
    counted_ = true;
    ++s.LoopMusicCount;
    if (!s.toggling)
        drive_backing();
}

void Pad::count_out()
{
    PadShared& s = app().shared<PadShared>();
    counted_ = false;
    --s.LoopMusicCount;
    if (!s.toggling)
        drive_backing();
}

void Pad::drive_backing()
{
    // Without a backing track the latch still follows the count, so a track assigned later
    // starts on the next loop.
    PadShared& s = app().shared<PadShared>();
    AudioPlayer* backing = s.playbackSource.get();
    if (s.LoopMusicCount > 0 && !s.playback_kilit) {
        if (backing)
            backing->play();
        s.playback_kilit = true;
    } else if (s.LoopMusicCount == 0) {
        s.playback_kilit = false;
        if (backing)
            backing->stop();
    }
}

void Pad::music_play(float time)
{
    PadShared& s = app().shared<PadShared>();
    if (Loop) {
        // At its share of the room from its first sample: the count it is about to join.
        mix_loop(s.LoopMusicCount + (counted_ ? 0 : 1));
    } else {
        // A key: the keys struck with it share the room; the groove steps back from its attack on.
        strike();
        s.key_attack = app().now();
        mix_loops(app());
        if (AudioPlayer* backing = s.playbackSource.get())
            if (auto* track = backing->object().get<BackingTrack>())
                track->follow_keys();
    }
    audio->set_position(time);
    // A loop joins the backing track's phase whoever starts it, to the sample.
    AudioPlayer* backing = Loop ? app().shared<PadShared>().playbackSource.get() : nullptr;
    if (backing)
        audio->play_with(*backing);
    else
        audio->play();
    if (Loop && !counted_) {
        count_in();
        mix_loops(app());  // the others make room
    }
    // A key goes into a take as it sounds; a loop pad's touch, on or off, once it has toggled.
    if (!Loop)
        Record();
}

void Pad::strike()
{
    PadShared& s = app().shared<PadShared>();
    const double now = app().now();
    if (now - s.struck_at > KeyMix::kStrikeWindow) {
        s.struck.clear();
        s.struck_at = now;
    }
    std::erase_if(s.struck, [](const Weak<AudioPlayer>& p) { return p.empty(); });
    if (std::find(s.struck.begin(), s.struck.end(), Weak<AudioPlayer>(audio.get())) == s.struck.end())
        s.struck.emplace_back(audio.get());
    // Ours before it starts, so its attack comes at its share; the others ramp to it.
    const float share = KeyMix::share(s.struck.size());
    for (const Weak<AudioPlayer>& p : s.struck)
        p.get()->set_share(share);
}

void Pad::music_stop()
{
    audio->stop();
    if (counted_) {
        count_out();
        mix_loops(app());
    }
    show_look();  // at once: a take's routine may stop it after this frame's update
}

bool Pad::isplaying() { return audio->playing(); }
float Pad::playbackTime() { return audio->position(); }
void Pad::setVolume(float value)
{
    base_volume_ = std::clamp(value, 0.0f, 1.0f);
    if (Loop)
        mix_loop(app().shared<PadShared>().LoopMusicCount);
    else
        audio->set_volume(value);
}

void Pad::Record()
{
    auto& rec = app().shared<RecordShared>();
    if (!rec.record)
        return;
    const float delay = app().realtime() - rec.starttime;
    rec.kitList.emplace_back(delay);
    rec.starttime = app().realtime();
    rec.kitList.emplace_back(TakeKey{&object(), object().path(), static_cast<int8_t>(Loop ? audio->playing() : -1)});
    show_take_marks();
}

void Pad::describe(TypeBuilder<Pad>& b)
{
    b.field("Loop", &Pad::Loop)
        .field("UpColor", &Pad::UpColor)
        .field("DownColor", &Pad::DownColor)
        .field("UpSprite", &Pad::UpSprite)
        .field("GruoupNo", &Pad::GruoupNo, Range{0, 1000})
        .state("lit", &Pad::lit)
        .state("audio", &Pad::audio)
        .state("pad_image", &Pad::pad_image)
        .requires_component<AudioPlayer>()
        .requires_component<Image>()
        .op("music_play", &Pad::music_play, Range{0, 3600})
        .op("music_stop", &Pad::music_stop)
        .op("isplaying", &Pad::isplaying)
        .op("playbackTime", &Pad::playbackTime)
        .op("setVolume", &Pad::setVolume, Range{0, 1})
        .op("Record", &Pad::Record)
        .class_field("LoopMusicCount", &PadShared::LoopMusicCount)
        .class_field("playback_kilit", &PadShared::playback_kilit)
        .class_field("playbackSource", &PadShared::playbackSource);
}

void BackingTrack::start()
{
    AudioPlayer& audio = object().require<AudioPlayer>();
    app().shared<PadShared>().playbackSource = &audio;
    base_volume_ = audio.volume();
}

void BackingTrack::update() { follow_keys(); }

void BackingTrack::follow_keys()
{
    set_gain(object().require<AudioPlayer>(),
             base_volume_ * LoopMix::duck(app().now(), app().shared<PadShared>().key_attack));
}

void BackingTrack::describe(TypeBuilder<BackingTrack>& b) { b.requires_component<AudioPlayer>(); }

}  // namespace lk

