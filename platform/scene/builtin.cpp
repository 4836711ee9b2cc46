// Fields and operations of the engine's own component kinds.
#include "platform/audio/audio_device_state.h"
#include "platform/audio/audio_player.h"
#include "platform/fx/effects.h"
#include "platform/scene/json.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/widgets.h"

namespace lk {

// An enum written as one of its names, in declaration order.
template <typename E, size_t N>
E enum_of(const Json& j, const char* const (&names)[N], const char* expected)
{
    for (size_t i = 0; i < N; ++i)
        if (j.is_string() && j.get<std::string>() == names[i])
            return static_cast<E>(i);
    throw FieldError(std::string("expected ") + expected);
}

template <>
struct Codec<FillMethod> {
    static constexpr const char* expected = "one of \"none\", \"horizontal\", \"vertical\", \"radial\"";
    static constexpr const char* names[] = {"none", "horizontal", "vertical", "radial"};
    static void load(FillMethod& v, const Json& j, LoadContext&) { v = enum_of<FillMethod>(j, names, expected); }
    static void save(FillMethod v, Json& out) { out = names[static_cast<int>(v)]; }
};

template <>
struct Codec<PictureAt> {
    static constexpr const char* expected = "one of \"centre\", \"left\", \"top\"";
    static constexpr const char* names[] = {"centre", "left", "top"};
    static void load(PictureAt& v, const Json& j, LoadContext&) { v = enum_of<PictureAt>(j, names, expected); }
    static void save(PictureAt v, Json& out) { out = names[static_cast<int>(v)]; }
};

template <>
struct Codec<Track> {
    static constexpr const char* expected =
        "a track {\"target\": path below the object, \"property\": name, \"from\": number, \"to\": number}";
    static constexpr const char* names[] = {"Image.alpha", "Image.fill", "scale", "offset_x", "offset_y"};
    static void load(Track& t, const Json& j, LoadContext& ctx)
    {
        if (!j.is_object())
            throw FieldError(std::string("expected ") + expected);
        for (const auto& [key, value] : j.items()) {
            if (key == "target")
                Codec<std::string>::load(t.target, value, ctx);
            else if (key == "from" || key == "to") {
                // Alpha and fill take 0..1; scale and offsets stay within a thousand times the parent.
                try {
                    RangedCodec<float>::load(key == "from" ? t.from : t.to, value, Range{-1000, 1000});
                } catch (FieldError& e) {
                    e.at_key(key);
                    throw;
                }
            }
            else if (key == "property") {
                bool found = false;
                for (int i = 0; i < 5; ++i)
                    if (value.is_string() && value.get<std::string>() == names[i]) {
                        t.property = static_cast<Track::Property>(i);
                        found = true;
                    }
                if (!found)
                    throw FieldError("expected one of Image.alpha, Image.fill, scale, offset_x, offset_y").at_key(key);
            } else
                throw FieldError("unknown key (expected target, property, from, to)").at_key(key);
        }
    }
    static void save(const Track& t, Json& out)
    {
        out = {{"target", t.target}, {"property", names[static_cast<int>(t.property)]}};
    }
};

template <>
struct Codec<AnimationClip> {
    static constexpr const char* expected =
        "an animation {\"name\", \"trigger\", \"length\", \"loop\", \"tracks\", \"on_end\"}";
    static void load(AnimationClip& c, const Json& j, LoadContext& ctx)
    {
        if (!j.is_object())
            throw FieldError(std::string("expected ") + expected);
        if (!j.contains("name"))
            throw FieldError("missing (expected a string)").at_key("name");
        for (const auto& [key, value] : j.items()) {
            try {
                if (key == "name")
                    Codec<std::string>::load(c.name, value, ctx);
                else if (key == "trigger")
                    Codec<std::string>::load(c.trigger, value, ctx);
                else if (key == "length")
                    RangedCodec<float>::load(c.length, value, Range{0.001, 3600});
                else if (key == "loop")
                    Codec<bool>::load(c.loop, value, ctx);
                else if (key == "tracks")
                    Codec<std::vector<Track>>::load(c.tracks, value, ctx);
                else if (key == "on_end")
                    Codec<Event<>>::load(c.on_end, value, ctx);
                else
                    throw FieldError("unknown key (expected name, trigger, length, loop, tracks, on_end)");
            } catch (FieldError& e) {
                e.at_key(key);
                throw;
            }
        }
    }
    static void save(const AnimationClip& c, Json& out) { out = c.name; }
};

namespace {

template <class T>
void enabled_field(TypeBuilder<T>& b)
{
    b.template property<bool>("enabled", [](const T& c) { return c.enabled(); },
                              [](T& c, const bool& on) { c.set_enabled(on); });
}

}  // namespace

void register_engine_types(Registry& r)
{
    {
        auto b = r.add<Image>();
        b.field("color", &Image::color)
            .field("sprite", &Image::sprite)
            .field("picture_at", &Image::picture_at)
            .property<float>("fill", [](const Image& i) { return i.fill; }, [](Image& i, const float& v) { i.set_fill(v); },
                             Range{0, 1})
            .field("fill_method", &Image::fill_method)
            .field("corner", &Image::corner, Range{0, 0.5})
            .field("raycast", &Image::raycast);
        enabled_field(b);
    }
    {
        auto b = r.add<Text>();
        b.field("text", &Text::text).field("color", &Text::color).field("size", &Text::size, Range{0, 2});
        b.field("row", &Text::row);
        enabled_field(b);
    }
    {
        auto b = r.add<Button>();
        b.field("pressable", &Button::pressable)
            .field("tint", &Button::tint)
            .field("disabled_tint", &Button::disabled_tint)
            .field("guarded", &Button::guarded)
            .field("hold", &Button::hold, Range{0, 60})
            .field("on_click", &Button::on_click)
            .property<int32_t>("listeners", [](const Button& x) { return static_cast<int32_t>(x.on_click.listener_count()); });
        enabled_field(b);
    }
    {
        auto b = r.add<Dropdown>();
        b.field("options", &Dropdown::options)
            .field("placeholder", &Dropdown::placeholder)
            .property<int32_t>("selected", [](const Dropdown& d) { return d.selected(); },
                               [](Dropdown& d, const int32_t& v) { d.set_selected_without_notify(v); }, Range{0, 1000})
            .field("on_change", &Dropdown::on_change);
        enabled_field(b);
    }
    {
        auto b = r.add<Slider>();
        b.field("min", &Slider::min, Range{-10000, 10000})
            .field("max", &Slider::max, Range{-10000, 10000})
            .field("track", &Slider::track, Range{0.05, 1})
            .property<float>("value", [](const Slider& s) { return s.value(); },
                             [](Slider& s, const float& v) { s.set_value_without_notify(v); }, Range{-10000, 10000})
            .field("on_change", &Slider::on_change);
        enabled_field(b);
    }
    {
        auto b = r.add<Animator>();
        b.field("animations", &Animator::clips)
            .field("start_clip", &Animator::start_clip)
            .property<std::string>("state", [](const Animator& a) { return a.state(); })
            .property<bool>("playing", [](const Animator& a) { return a.playing(); })
            .property<std::vector<std::string>>("triggers", [](const Animator& a) { return a.triggers_set(); });
        enabled_field(b);
    }
    {
        auto b = r.add<Animation>();
        b.field("animations", &Animation::clips)
            .field("clip", &Animation::default_clip)
            .property<bool>("playing", [](const Animation& a) { return a.playing(); })
            .property<int32_t>("plays", [](const Animation& a) { return static_cast<int32_t>(a.plays()); })
            .op("Play", &Animation::play);
        enabled_field(b);
    }
    {
        auto b = r.add<ParticleEffect>();
        // A burst a child can see; seconds of life; speed and size in scene heights.
        b.field("burst", &ParticleEffect::burst, Range{0, ParticleEffect::kMaxBurst})
            .field("lifetime", &ParticleEffect::lifetime, Range{0.01, 60})
            .field("speed", &ParticleEffect::speed, Range{0, 100})
            .field("size", &ParticleEffect::size, Range{0, 1})
            .field("color", &ParticleEffect::color)
            .property<int32_t>("plays", [](const ParticleEffect& p) { return static_cast<int32_t>(p.plays()); })
            .property<int32_t>("particles", [](const ParticleEffect& p) { return static_cast<int32_t>(p.particles().size()); });
        enabled_field(b);
    }
    {
        auto b = r.add<AudioPlayer>();
        b.property<ClipPtr>("clip", [](const AudioPlayer& a) { return a.clip(); },
                            [](AudioPlayer& a, const ClipPtr& c) { a.set_clip(c); })
            .property<bool>("loop", [](const AudioPlayer& a) { return a.loop(); }, [](AudioPlayer& a, const bool& v) { a.set_loop(v); })
            .property<float>("volume", [](const AudioPlayer& a) { return a.volume(); },
                             [](AudioPlayer& a, const float& v) { a.set_volume(v); }, Range{0, 1})
            .property<float>("share", [](const AudioPlayer& a) { return a.share(); })
            .property<bool>("playing", [](const AudioPlayer& a) { return a.playing(); })
            .property<float>("position", [](const AudioPlayer& a) { return a.position(); })
            .property<float>("length", [](const AudioPlayer& a) { return a.clip() ? a.clip()->length() : 0.0f; })
            .property<int32_t>("starts", [](const AudioPlayer& a) { return static_cast<int32_t>(a.starts()); })
            .op("Play", &AudioPlayer::play)
            .op("Stop", &AudioPlayer::stop)
            .class_field("device_buffer", &AudioDeviceShared::device_buffer)
            .class_field("underruns", &AudioDeviceShared::underruns);
        enabled_field(b);
    }
}

}  // namespace lk
