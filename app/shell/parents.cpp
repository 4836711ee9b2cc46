#include "app/shell/parents.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/lessons/lessons.h"
#include "app/playing/parent_state.h"
#include "app/shell/shell.h"
#include "platform/audio/audio_engine.h"
#include "platform/scene/type_builder.h"

namespace lk {

void ParentGate::start()
{
    gate->set_active(false);
    corner->set_active(false);
}

void ParentGate::update()
{
    if (!app().input().key_down(Key::back) || parent_settings(app()).back_quits)
        return;
    if (gate->active_self() || corner->active_self()) {
        Close();
        return;
    }
    if (SceneObject* panel = menu.get())
        if (auto* game = panel->get<Game>())
            game->SetActiveFalse();
}

void ParentGate::Open()
{
    // A sum of two numbers from 6 to 9, different at each opening: easy for a grown-up, out
    // of reach for a child who cannot yet read numbers or add them.
    const uint32_t n = asked++ * 7 + 3;
    const int a = 6 + static_cast<int>(n % 4), b = 6 + static_cast<int>((n / 4 + n) % 4);
    const int sum = a + b;
    std::array<int, 4> choices = {sum - 2, sum - 1, sum + 1, sum + 2};
    right = static_cast<int32_t>(n % 4) + 1;
    choices[static_cast<size_t>(right - 1)] = sum;
    question->text = std::to_string(a) + " + " + std::to_string(b) + " = ?";
    Ref<Text>* labels[] = {&answer1, &answer2, &answer3, &answer4};
    for (size_t i = 0; i < 4; ++i)
        (*labels[i])->text = std::to_string(choices[i]);
    corner->set_active(false);
    gate->set_active(true);
}

void ParentGate::Answer(int32_t choice)
{
    gate->set_active(false);
    if (choice == right)
        corner->set_active(true);
}

void ParentGate::Close()
{
    gate->set_active(false);
    corner->set_active(false);
}

void ParentGate::describe(TypeBuilder<ParentGate>& b)
{
    b.required("gate", &ParentGate::gate)
        .required("corner", &ParentGate::corner)
        .required("question", &ParentGate::question)
        .required("answer1", &ParentGate::answer1)
        .required("answer2", &ParentGate::answer2)
        .required("answer3", &ParentGate::answer3)
        .required("answer4", &ParentGate::answer4)
        .field("menu", &ParentGate::menu)
        .state("right", &ParentGate::right)
        .op("Open", &ParentGate::Open)
        .op("Answer", &ParentGate::Answer, Range{1, 4})
        .op("Close", &ParentGate::Close);
}

void ParentCorner::start()
{
    chosen_ = letters->color;
    not_chosen_ = no_names->color;
    const ParentSettings& s = parent_settings(app());
    volume_cap->min = ParentSettings::kMinVolumeCap;
    volume_cap->max = 1;
    volume_cap->set_value_without_notify(s.volume_cap);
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
}

void ParentCorner::CapChange(float cap)
{
    parent_settings(app()).volume_cap = std::clamp(cap, ParentSettings::kMinVolumeCap, 1.0f);
    apply();
    store_parent_settings(app());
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

void ParentCorner::describe(TypeBuilder<ParentCorner>& b)
{
    b.required("volume_cap", &ParentCorner::volume_cap)
        .required("letters", &ParentCorner::letters)
        .required("doremi", &ParentCorner::doremi)
        .required("no_names", &ParentCorner::no_names)
        .required("back_key", &ParentCorner::back_key)
        .required("back_key_text", &ParentCorner::back_key_text)
        .field("key_names_of", &ParentCorner::key_names_of)
        .op("CapChange", &ParentCorner::CapChange, Range{0, 1})
        .op("KeyNamesChange", &ParentCorner::KeyNamesChange, Range{0, 2})
        .op("BackKeyToggle", &ParentCorner::BackKeyToggle)
        .check([](const ParentCorner& c) -> std::string {
            if (c.key_names_of.get() && !c.key_names_of.get()->get<noteeraser>())
                return "key_names_of '" + c.key_names_of.get()->path() + "' has no noteeraser";
            return "";
        });
}

void register_parent_types(Registry& r)
{
    r.add<ParentGate>(&ParentGate::describe);
    r.add<ParentCorner>(&ParentCorner::describe);
}

}  // namespace lk
