#include "app/shell/parents.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/lessons/lessons.h"
#include "app/shell/state/parent_state.h"
#include "app/shell/shell.h"
#include "platform/audio/audio_engine.h"
#include "platform/scene/type_builder.h"

namespace lk {

namespace {

constexpr const char* kDigitWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

}  // namespace

void ParentGate::start()
{
    gate->set_active(false);
    corner->set_active(false);
    if (SceneObject* o = padlock.get()) {
        padlock_button_ = o->get<Button>();
        padlock_image_ = o->get<Image>();
        if (Image* image = padlock_image_.get())
            padlock_fill_ = image->fill_method;
    }
    show_rest();
}

void ParentGate::update() { show_rest(); }

bool ParentGate::back()
{
    if (!gate->active_self() && !corner->active_self())
        return false;
    Close();
    return true;
}

void ParentGate::show_rest()
{
    Button* button = padlock_button_.get();
    Image* image = padlock_image_.get();
    if (!button || !image)
        return;
    const GateShared& g = app().shared<GateShared>();
    const double left = g.rest_until - app().now();
    if (left > 0) {
        // Greyed, and filling back up as the minute goes.
        button->pressable = false;
        image->fill_method = FillMethod::radial;
        image->set_fill(static_cast<float>(1 - left / kRestSeconds));
    } else if (!button->pressable) {
        button->pressable = true;
        image->fill_method = padlock_fill_;
        image->set_fill(1);
    }
}

void ParentGate::Open()
{
    GateShared& g = app().shared<GateShared>();
    if (g.rest_until > app().now())
        return;
    if (!g.seeded) {
        g.seeded = true;
        g.random.seed(static_cast<std::mt19937::result_type>(app().host().random_seed()));
    }
    asked_.clear();
    std::string words;
    for (int i = 0; i < kDigits; ++i) {
        // The generator's own output is the same on every standard library (a distribution's
        // is not), so a script's fixed seed asks the same digits everywhere.
        const int d = static_cast<int>(g.random() % 10);
        asked_ += static_cast<char>('0' + d);
        words += (i ? ", " : "") + std::string(kDigitWords[d]);
    }
    question->text = words;
    entered_.clear();
    show_entry();
    corner->set_active(false);
    gate->set_active(true);
}

void ParentGate::show_entry()
{
    std::string shown;
    for (int i = 0; i < kDigits; ++i) {
        if (i)
            shown += ' ';
        shown += i < static_cast<int>(entered_.size()) ? entered_[static_cast<size_t>(i)] : '_';
    }
    entry->text = shown;
}

void ParentGate::Digit(int32_t digit)
{
    if (!gate->active_self() || asked_.empty())
        return;
    entered_ += static_cast<char>('0' + std::clamp(digit, 0, 9));
    show_entry();
    if (static_cast<int>(entered_.size()) < kDigits)
        return;
    GateShared& g = app().shared<GateShared>();
    gate->set_active(false);
    const bool right = entered_ == asked_;
    asked_.clear();
    entered_.clear();
    if (right) {
        g.wrong = 0;
        corner->set_active(true);
        return;
    }
    if (++g.wrong >= kTries) {
        g.wrong = 0;
        g.rest_until = app().now() + kRestSeconds;
        show_rest();
    }
}

void ParentGate::Close()
{
    gate->set_active(false);
    corner->set_active(false);
    asked_.clear();
    entered_.clear();
}

void ParentGate::describe(TypeBuilder<ParentGate>& b)
{
    b.required("gate", &ParentGate::gate)
        .required("corner", &ParentGate::corner)
        .required("question", &ParentGate::question)
        .required("entry", &ParentGate::entry)
        .field("padlock", &ParentGate::padlock)
        .property<std::string>("asked", [](const ParentGate& g) { return g.asked_; })
        .op("Open", &ParentGate::Open)
        .op("Digit", &ParentGate::Digit, Range{0, 9})
        .op("Close", &ParentGate::Close)
        .class_field("wrong", &GateShared::wrong)
        .check([](const ParentGate& g) -> std::string {
            if (SceneObject* o = g.padlock.get(); o && (!o->get<Button>() || !o->get<Image>()))
                return "padlock '" + o->path() + "' needs a Button and an Image";
            return "";
        });
}

void ParentCorner::start()
{
    chosen_ = letters->color;
    not_chosen_ = no_names->color;
    const ParentSettings& s = parent_settings(app());
    volume_cap->min = ParentSettings::kMinVolumeCap;
    volume_cap->max = 1;
    volume_cap->set_value_without_notify(s.volume_cap);
    const bool asks = app().host().midi_needs_permission();
    for (const Weak<SceneObject>& o : midi_row)
        if (SceneObject* shown = o.get())
            shown->set_active(asks);
    if (asks && s.midi)
        app().host().listen_to_midi(true);
    apply();
}

void ParentCorner::apply()
{
    const ParentSettings& s = parent_settings(app());
    if (auto* engine = app().service<AudioEngine>())
        engine->set_master(s.volume_cap);
    if (SceneObject* o = key_names_of.get())
        if (auto* names = o->get<noteeraser>())
            names->show(s.key_names == KeyNames::letters, s.key_names == KeyNames::doremi);
    show_choices();
}

void ParentCorner::show_choices()
{
    const ParentSettings& s = parent_settings(app());
    letters->color = s.key_names == KeyNames::letters ? chosen_ : not_chosen_;
    doremi->color = s.key_names == KeyNames::doremi ? chosen_ : not_chosen_;
    no_names->color = s.key_names == KeyNames::none ? chosen_ : not_chosen_;
    back_key->color = s.back_quits ? chosen_ : not_chosen_;
    back_key_text->text = s.back_quits ? "Yes" : "No";
    if (SceneObject* o = midi.get())
        if (auto* image = o->get<Image>())
            image->color = s.midi ? chosen_ : not_chosen_;
    if (SceneObject* o = midi_text.get())
        if (auto* text = o->get<Text>())
            text->text = s.midi ? "Yes" : "No";
}

void ParentCorner::CapChange(float cap)
{
    parent_settings(app()).volume_cap = std::clamp(cap, ParentSettings::kMinVolumeCap, 1.0f);
    apply();
    cap_unkept_ = true;
    const uint32_t move = ++cap_moves_;
    app().after(*this, kCapRest, [this, move] {
        if (move == cap_moves_ && cap_unkept_) {
            cap_unkept_ = false;
            store_parent_settings(app());
        }
    });
}

void ParentCorner::end()
{
    if (cap_unkept_) {
        cap_unkept_ = false;
        store_parent_settings(app());
    }
}

void ParentCorner::KeyNamesChange(int32_t choice)
{
    parent_settings(app()).key_names = static_cast<KeyNames>(std::clamp(choice, 0, 2));
    apply();
    store_parent_settings(app());
}

void ParentCorner::BackKeyToggle()
{
    ParentSettings& s = parent_settings(app());
    s.back_quits = !s.back_quits;
    show_choices();
    store_parent_settings(app());
}

void ParentCorner::Refresh()
{
    reload_parent_settings(app());
    const ParentSettings& s = parent_settings(app());
    volume_cap->set_value_without_notify(s.volume_cap);
    if (app().host().midi_needs_permission())
        app().host().listen_to_midi(s.midi);
    apply();
}

void ParentCorner::MidiToggle()
{
    ParentSettings& s = parent_settings(app());
    s.midi = !s.midi;
    show_choices();
    store_parent_settings(app());
    app().host().listen_to_midi(s.midi);
}

void ParentCorner::describe(TypeBuilder<ParentCorner>& b)
{
    b.required("volume_cap", &ParentCorner::volume_cap)
        .required("letters", &ParentCorner::letters)
        .required("doremi", &ParentCorner::doremi)
        .required("no_names", &ParentCorner::no_names)
        .required("back_key", &ParentCorner::back_key)
        .required("back_key_text", &ParentCorner::back_key_text)
        .field("key_names_of", &ParentCorner::key_names_of)
        .field("midi", &ParentCorner::midi)
        .field("midi_text", &ParentCorner::midi_text)
        .field("midi_row", &ParentCorner::midi_row)
        .op("MidiToggle", &ParentCorner::MidiToggle)
        .op("Refresh", &ParentCorner::Refresh)
        .op("CapChange", &ParentCorner::CapChange, Range{0, 1})
        .op("KeyNamesChange", &ParentCorner::KeyNamesChange, Range{0, 2})
        .op("BackKeyToggle", &ParentCorner::BackKeyToggle)
        .check([](const ParentCorner& c) -> std::string {
            if (c.key_names_of.get() && !c.key_names_of.get()->get<noteeraser>())
                return "key_names_of '" + c.key_names_of.get()->path() + "' has no noteeraser";
            return "";
        });
}

}  // namespace lk
