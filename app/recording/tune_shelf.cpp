#include "app/recording/tune_shelf.h"

#include <algorithm>

#include "app/autoplay/state/autoplay_state.h"
#include "app/playing/music_list.h"
#include "app/playing/pad_state.h"
#include "app/playing/reward.h"
#include "platform/audio/audio_player.h"
#include "platform/fx/effects.h"
#include "platform/scene/type_builder.h"

namespace lk {

const Tune* TuneCards::tune_at(int32_t card)
{
    const std::vector<Tune>& tunes = parent_settings(app()).tunes;
    if (card < 0 || card >= static_cast<int32_t>(tunes.size()))
        return nullptr;
    return &tunes[tunes.size() - 1 - static_cast<size_t>(card)];
}

void TuneCards::show()
{
    version_ = app().shared<ParentShared>().version;
    for (size_t i = 0; i < cards.size(); ++i) {
        SceneObject& card = *cards[i];
        const Tune* tune = tune_at(static_cast<int32_t>(i));
        card.set_active(tune != nullptr);
        if (!tune)
            continue;
        const auto turn = static_cast<size_t>(tune->id);
        if (auto* image = card.get<Image>(); image && !colours.empty())
            image->color = colours[turn % colours.size()];
        if (auto* button = card.get<Button>())
            button->glow = false;
        for (const auto& child : card.children()) {
            if (child->name() == "Kept")
                child->set_active(tune->keep);
            auto* image = child->get<Image>();
            if (!image || child->name() != "Picture")
                continue;
            // A tune of an instrument the table no longer has shows the first one's picture.
            const std::vector<Picture>& pictures = instruments->pictures;
            const auto row = static_cast<size_t>(tune->instrument) < pictures.size() ? static_cast<size_t>(tune->instrument) : 0;
            image->sprite = pictures.empty() ? Picture{} : pictures[row];
            if (!picture_colours.empty())
                image->color = picture_colours[turn % picture_colours.size()];
        }
    }
    shown();
}

void TuneCards::update()
{
    // Tunes kept, deleted or marked here or by another copy of the app show at once.
    parent_settings(app());
    if (app().shared<ParentShared>().version != version_)
        show();
}

bool TuneCards::back()
{
    if (!panel->active_self())
        return false;
    Close();
    return true;
}

void TuneCards::Close() { panel->set_active(false); }

std::string TuneCards::check_cards(const TuneCards& c)
{
    if (c.cards.size() != ParentSettings::kMaxTunes)
        return "cards needs " + std::to_string(ParentSettings::kMaxTunes) + " objects";
    for (const Ref<SceneObject>& card : c.cards)
        if (SceneObject* o = card.get(); o && (!o->get<Image>() || !o->get<Button>()))
            return "the card '" + o->path() + "' needs an Image and a Button";
    return "";
}

template <class T>
void TuneCards::describe_cards(TypeBuilder<T>& b)
{
    // The fields are the base's: the builder takes them as members of T.
    b.required("panel", static_cast<Ref<SceneObject> T::*>(&TuneCards::panel))
        .field("cards", static_cast<std::vector<Ref<SceneObject>> T::*>(&TuneCards::cards))
        .required("instruments", static_cast<Ref<MusicList> T::*>(&TuneCards::instruments))
        .field("colours", static_cast<std::vector<Color> T::*>(&TuneCards::colours))
        .field("picture_colours", static_cast<std::vector<Color> T::*>(&TuneCards::picture_colours))
        .op("Open", &T::Open)
        .op("Close", static_cast<void (T::*)()>(&TuneCards::Close));
}

// The shelf.

void TuneShelf::start()
{
    panel->set_active(false);
    for (const auto& key : instruments->object().children())
        if (Button* b = key->get<Button>())
            keys_.emplace_back(b);
    show_ways();
    show();
}

void TuneShelf::update()
{
    TuneCards::update();
    // A recording or a playback takes the keys back from a lesson.
    const RecordShared& r = app().shared<RecordShared>();
    if (in_lesson() && (r.record || r.play))
        end_lesson();
}

void TuneShelf::show_ways()
{
    if (Button* b = play_way.get())
        b->glow = !learning_;
    if (Button* b = learn_way.get())
        b->glow = learning_;
}

void TuneShelf::PlayWay()
{
    learning_ = false;
    show_ways();
}

void TuneShelf::LearnWay()
{
    learning_ = true;
    show_ways();
}

void TuneShelf::open_lesson(const Tune& tune)
{
    end_lesson();
    RecordShared& r = app().shared<RecordShared>();
    if (r.record || r.play)
        recorder->PlayButton();  // stops either, the take kept
    // Each key press a step, keys pressed together (within a strike of each other) one step;
    // the loop pads' touches and keys this scene lacks are left out.
    for (size_t i = 0; i < tune.presses.size(); ++i) {
        const TunePress& p = tune.presses[i];
        SceneObject* o = p.loop < 0 ? scene().find_path(p.key) : nullptr;
        Button* b = o ? o->get<Button>() : nullptr;
        if (!b || std::find(keys_.begin(), keys_.end(), Weak<Button>(b)) == keys_.end())
            continue;
        if (steps_.empty() || (i > 0 && p.delay >= KeyMix::kStrikeWindow))
            steps_.emplace_back();
        if (std::find(steps_.back().begin(), steps_.back().end(), Weak<Button>(b)) == steps_.back().end())
            steps_.back().emplace_back(b);
    }
    step_ = 0;
    two_key_step_ = -1;
    if (in_lesson())
        light_step();
}

void TuneShelf::light_step()
{
    for (const Weak<Button>& k : keys_)
        if (Button* b = k.get()) {
            b->pressable = false;
            b->glow = true;  // drawn on the pressable ones only
        }
    for (const Weak<Button>& k : steps_[step_])
        if (Button* b = k.get())
            b->pressable = true;
}

void TuneShelf::end_lesson()
{
    steps_.clear();
    for (const Weak<Button>& k : keys_)
        if (Button* b = k.get()) {
            b->pressable = true;
            b->glow = false;
        }
}

void TuneShelf::Press()
{
    // A key locked by a demo makes no sound, so it plays no step either; the other keys of a
    // step played together are that same step.
    if (!in_lesson() || app().shared<AutoPlayShared>().locked)
        return;
    if (two_key_step_ >= 0 && app().now() - two_key_step_ < KeyMix::kStrikeWindow)
        return;
    for (const Weak<Button>& k : steps_[step_])
        if (Button* b = k.get())
            if (auto* sparkle = b->object().get<ParticleEffect>())
                sparkle->play(false);
    two_key_step_ = steps_[step_].size() > 1 ? app().now() : -1;
    if (++step_ < steps_.size()) {
        light_step();
        return;
    }
    end_lesson();
    play_reward(celebration.get());
}

void TuneShelf::shown() { opener->set_enabled(!parent_settings(app()).tunes.empty()); }

void TuneShelf::Open()
{
    // A recording under way is kept first, so it is on the shelf too.
    if (app().shared<RecordShared>().record)
        recorder->RecordButton();
    show();
    if (!parent_settings(app()).tunes.empty())
        panel->set_active(true);
}

void TuneShelf::Pick(int32_t card)
{
    const Tune* tune = tune_at(card);
    if (!tune)
        return;
    panel->set_active(false);
    const Tune chosen = *tune;  // the store may change under a long playback
    instruments->select(chosen.instrument);
    if (learning_) {
        open_lesson(chosen);
        return;
    }
    end_lesson();
    recorder->PlayTune(chosen);
}

void TuneShelf::describe(TypeBuilder<TuneShelf>& b)
{
    describe_cards(b);
    b.required("recorder", &TuneShelf::recorder)
        .required("opener", &TuneShelf::opener)
        .field("play_way", &TuneShelf::play_way)
        .field("learn_way", &TuneShelf::learn_way)
        .field("celebration", &TuneShelf::celebration)
        .op("Pick", &TuneShelf::Pick, Range{0, ParentSettings::kMaxTunes - 1})
        .op("PlayWay", &TuneShelf::PlayWay)
        .op("LearnWay", &TuneShelf::LearnWay)
        .op("Press", &TuneShelf::Press)
        .check([](const TuneShelf& s) { return check_cards(s); });
}

// The grown-ups' corner of tunes.

void TuneCorner::start()
{
    panel->set_active(false);
    show();
}

void TuneCorner::Open()
{
    chosen_ = 0;
    if (Text* t = said.get())
        t->text.clear();
    show();
    panel->set_active(true);
}

void TuneCorner::shown()
{
    // The chosen tune may have gone (deleted here, or by another copy).
    ParentSettings& s = parent_settings(app());
    const Tune* chosen = find_tune(s, chosen_);
    if (!chosen)
        chosen_ = 0;
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* button = cards[i]->get<Button>()) {
            const Tune* t = tune_at(static_cast<int32_t>(i));
            button->glow = t && chosen && t->id == chosen->id;
        }
    keep_button->set_enabled(chosen != nullptr);
    delete_button->set_enabled(chosen != nullptr);
    if (Button* save = save_button.get())
        save->set_enabled(chosen != nullptr && app().service<TuneRenderer>());
    keep_text->text = chosen && chosen->keep ? "Kept" : "Keep";
}

void TuneCorner::Choose(int32_t card)
{
    if (const Tune* t = tune_at(card)) {
        chosen_ = t->id;
        show();
    }
}

void TuneCorner::KeepToggle()
{
    if (Tune* t = find_tune(parent_settings(app()), chosen_)) {
        t->keep = !t->keep;
        store_parent_settings(app());
        show();
    }
}

void TuneCorner::Delete()
{
    ParentSettings& s = parent_settings(app());
    if (!find_tune(s, chosen_))
        return;
    std::erase_if(s.tunes, [&](const Tune& t) { return t.id == chosen_; });
    chosen_ = 0;
    store_parent_settings(app());
    show();
}

void TuneCorner::Save()
{
    const Tune* t = find_tune(parent_settings(app()), chosen_);
    TuneRenderer* renderer = app().service<TuneRenderer>();
    if (!t || !renderer)
        return;
    std::string error, where;
    const std::vector<uint8_t> wav = renderer->render(*t, &error);
    // Named by the tune, so saving it again replaces the one file.
    const std::string name = "Little Keys tune " + std::to_string(t->id % 1000000) + ".wav";
    const bool saved = !wav.empty() && app().host().share_file(name, wav, &where);
    if (wav.empty())
        where = error;
    app().log(std::string(saved ? "tune saved: " : "tune not saved: ") + where);
    if (Text* text = said.get())
        text->text = saved ? where : "Not saved: " + where;
}

void TuneCorner::describe(TypeBuilder<TuneCorner>& b)
{
    describe_cards(b);
    b.required("keep_button", &TuneCorner::keep_button)
        .required("delete_button", &TuneCorner::delete_button)
        .required("keep_text", &TuneCorner::keep_text)
        .op("Choose", &TuneCorner::Choose, Range{0, ParentSettings::kMaxTunes - 1})
        .op("KeepToggle", &TuneCorner::KeepToggle)
        .field("save_button", &TuneCorner::save_button)
        .field("said", &TuneCorner::said)
        .op("Delete", &TuneCorner::Delete)
        .op("Save", &TuneCorner::Save)
        .check([](const TuneCorner& c) { return check_cards(c); });
}

}  // namespace lk
