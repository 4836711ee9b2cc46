#include "app/lessons/lessons.h"

#include <algorithm>
#include <cmath>

#include "app/autoplay/state/autoplay_state.h"
#include "app/playing/pad.h"
#include "app/playing/pad_state.h"
#include "app/playing/reward.h"
#include "app/shell/state/parent_state.h"
#include "platform/audio/audio_player.h"
#include "platform/fx/effects.h"
#include "platform/scene/json.h"
#include "platform/scene/type_builder.h"

namespace lk {

namespace {

// The key fields in the lesson order, each under its key's name: the one list that the
// registration and the lesson's walks over the keys are made from.
struct KeyField {
    std::string_view name;
    Ref<Button> DropList::*member;
};
constexpr std::array<KeyField, keys::kCount> kKeyFields = {{
    {"C3", &DropList::C3},     {"D3", &DropList::D3},     {"E3", &DropList::E3},     {"F3", &DropList::F3},
    {"G3", &DropList::G3},     {"A3", &DropList::A3},     {"B3", &DropList::B3},     {"C4", &DropList::C4},
    {"D4", &DropList::D4},     {"E4", &DropList::E4},     {"C3_1", &DropList::C3_1}, {"D3_1", &DropList::D3_1},
    {"F3_1", &DropList::F3_1}, {"G3_1", &DropList::G3_1}, {"A3_1", &DropList::A3_1}, {"C4_1", &DropList::C4_1},
    {"D4_1", &DropList::D4_1}}};

constexpr bool fields_follow_lesson_order()
{
    for (size_t i = 0; i < keys::kCount; ++i)
        if (kKeyFields[i].name != keys::kLessonOrder[i])
            return false;
    return true;
}
static_assert(fields_follow_lesson_order(), "DropList's key fields must follow keys::kLessonOrder");

}  // namespace

std::array<Ref<Button>*, keys::kCount> DropList::keys()
{
    std::array<Ref<Button>*, keys::kCount> out{};
    for (size_t i = 0; i < keys::kCount; ++i)
        out[i] = &(this->*kKeyFields[i].member);
    return out;
}

void DropList::start()
{
    if (Names.empty())
        Names = app().require_service<SongBook>().titles();
    say = 500;
    PopulateList();
    LessonShared& shared = app().shared<LessonShared>();
    DropdownList->set_selected(shared.SiraNo);
    // Back from the other mode: the lesson goes on at the note it waited for.
    if (shared.resume_song >= 0 && shared.resume_song == IndexNo && static_cast<uint32_t>(IndexNo) < SongBook::kSongs)
        open_at(shared.resume_note);
    shared.resume_song = -1;
}

void DropList::end()
{
    LessonShared& shared = app().shared<LessonShared>();
    shared.resume_song = -1;
    if (!celebrating_ && in_lesson()) {
        shared.resume_song = IndexNo;
        shared.resume_note = say;
    }
}

bool DropList::in_lesson()
{
    if (celebrating_)
        return true;
    if (static_cast<uint32_t>(IndexNo) >= SongBook::kSongs)
        return false;
    const auto f = static_cast<int32_t>(app().require_service<SongBook>().songs()[static_cast<size_t>(IndexNo)].notes.size());
    auto k = keys();
    const bool held_back = std::any_of(k.begin(), k.end(), [](Ref<Button>* b) { return !(*b)->pressable; });
    return held_back && say >= 1 && say <= f;
}

void DropList::PopulateList() { DropdownList->add_options(Names); }

void DropList::Dropdown_IndexChanged(int32_t index)
{
    if (index != IndexNo) {
        stop_hearing();
        show_end_choices(false);
    }
    const bool was_in_lesson = in_lesson();
    app().shared<LessonShared>().SiraNo = index;
    IndexNo = index;
    // A song changed mid-lesson ends the old lesson: the new song starts at its first note,
    // and no key of the old one stays lit or counts in the new one.
    if (!was_in_lesson)
        return;
    celebrating_ = false;
    if (static_cast<uint32_t>(IndexNo) < SongBook::kSongs) {
        open_at(1);
    } else {
        all_pressable();
        show_progress(0, false);
        say = 500;
    }
}

void DropList::all_pressable()
{
    for (Ref<Button>* k : keys())
        (*k)->pressable = true;
    mark_glow();
}

void DropList::mark_glow()
{
    // While a lesson holds some keys back, the keys that can be pressed glow.
    auto k = keys();
    const bool lesson = std::any_of(k.begin(), k.end(), [](Ref<Button>* b) { return !(*b)->pressable; });
    for (Ref<Button>* b : k)
        (*b)->glow = lesson;
}

void DropList::to_idle()
{
    show_end_choices(false);
    stop_hearing();
    all_pressable();
    celebrating_ = false;
    show_progress(0, false);
    say = 500;
}

void DropList::Next()
{
    to_idle();
    IndexNo = IndexNo + 1;
    DropdownList->set_selected(IndexNo);  // may report a change, which sets IndexNo again
    app().shared<LessonShared>().SiraNo = IndexNo;
}

void DropList::Preview()
{
    to_idle();
    IndexNo = IndexNo - 1;
    DropdownList->set_selected(IndexNo);
    app().shared<LessonShared>().SiraNo = IndexNo;
}

void DropList::Eraser() { to_idle(); }

void DropList::Play()
{
    if (static_cast<uint32_t>(IndexNo) >= SongBook::kSongs)
        return;
    stop_hearing();
    open_at(1);
}

void DropList::Hear()
{
    if (static_cast<uint32_t>(IndexNo) >= SongBook::kSongs || app().shared<AutoPlayShared>().locked)
        return;
    // From the start, whatever was under way: a lesson ends, an earlier Hear stops.
    to_idle();
    hearing_ = true;
    hear_note(++hear_run_, 0);
}

void DropList::light(size_t key, bool on)
{
    auto k = keys();
    if (key < k.size())
        if (Pad* pad = (*k[key])->object().get<Pad>())
            pad->lit = on;
}

void DropList::stop_hearing()
{
    ++hear_run_;
    hearing_ = false;
    if (hear_lit_ >= 0)
        light(static_cast<size_t>(hear_lit_), false);
    hear_lit_ = -1;
}

void DropList::hear_note(uint32_t run, size_t note)
{
    if (run != hear_run_)
        return;  // stopped, or started again since
    const auto& notes = app().require_service<SongBook>().songs()[static_cast<size_t>(IndexNo)].notes;
    if (note >= notes.size()) {
        // Heard to the end: the child's turn, at the first note.
        stop_hearing();
        open_at(1);
        return;
    }
    // A two-key note sounds its first key (either may be played).
    const size_t key = notes[note][0];
    auto k = keys();
    if (Pad* pad = (*k[key])->object().get<Pad>()) {
        pad->lit = true;
        pad->music_play(0);
    }
    hear_lit_ = static_cast<int32_t>(key);
    app().after(*this, static_cast<float>(kHearLit), [this, run, key] {
        if (run == hear_run_ && hear_lit_ == static_cast<int32_t>(key)) {
            light(key, false);
            hear_lit_ = -1;
        }
    });
    app().after(*this, static_cast<float>(kHearStep), [this, run, note] { hear_note(run, note + 1); });
}

void DropList::show_end_choices(bool shown)
{
    if (SceneObject* c = end_choices.get())
        c->set_active(shown);
}

void DropList::Again()
{
    if (static_cast<uint32_t>(IndexNo) < SongBook::kSongs)
        Play();
}

void DropList::NextSong()
{
    const std::vector<int32_t> order = easy_to_hard(app().require_service<SongBook>().songs());
    const auto at = std::find(order.begin(), order.end(), IndexNo);
    if (at == order.end())
        return;
    const int32_t next = std::next(at) == order.end() ? order.front() : *std::next(at);
    DropdownList->set_selected(next);  // may report the change, which sets IndexNo
    Dropdown_IndexChanged(next);
    Play();
}

void DropList::open_at(int32_t note)
{
    show_end_choices(false);
    // In range: a catalogue holds kSongs songs, each of at least one note.
    const auto& notes = app().require_service<SongBook>().songs()[static_cast<size_t>(IndexNo)].notes;
    note = std::clamp(note, 1, static_cast<int32_t>(notes.size()));
    say = note;
    celebrating_ = false;
    celebrated_ = false;
    last_press_ = app().now();
    show_progress(static_cast<float>(note - 1) / static_cast<float>(notes.size()), true);
    const auto& next = notes[static_cast<size_t>(note - 1)];
    auto k = keys();
    for (size_t i = 0; i < k.size(); ++i)
        (*k[i])->pressable = std::find(next.begin(), next.end(), i) != next.end();
    mark_glow();
}

void DropList::cal()
{
    if (static_cast<uint32_t>(IndexNo) >= SongBook::kSongs)
        return;
    // A key locked by a demo makes no sound, so it plays no note of the lesson either.
    if (app().shared<AutoPlayShared>().locked)
        return;
    // Both keys of a two-key note struck together are one step: the second is that note's
    // other key, which the next note may also have.
    if (two_key_step_ >= 0 && app().now() - two_key_step_ < KeyMix::kStrikeWindow)
        return;
    const Song& song = app().require_service<SongBook>().songs()[static_cast<size_t>(IndexNo)];
    const auto& notes = song.notes;
    const auto f = static_cast<int32_t>(notes.size());
    if (say < 1 || say > f)
        return;
    auto k = keys();
    // A right press: its key sparkles.
    last_press_ = app().now();
    for (uint8_t key : notes[static_cast<size_t>(say - 1)])
        if (auto* sparkle = (*k[key])->object().get<ParticleEffect>())
            sparkle->play(false);
    two_key_step_ = notes[static_cast<size_t>(say - 1)].size() > 1 ? app().now() : -1;
    if (std::binary_search(song.phrase_ends.begin(), song.phrase_ends.end(), say))
        play_reward(phrase_burst.get());
    if (say < f) {
        for (uint8_t key : notes[static_cast<size_t>(say - 1)])
            (*k[key])->pressable = false;
        for (uint8_t key : notes[static_cast<size_t>(say)])
            (*k[key])->pressable = true;
        mark_glow();
        say = say + 1;
        show_progress(static_cast<float>(say - 1) / static_cast<float>(f), true);
        return;
    }
    // Once a song: a song that stays on its last note (past 30) frees the keys at each
    // further press, as it did before there was a celebration.
    if (celebrated_)
        all_pressable();
    else
        celebrate();
    if (IndexNo <= 30)
        say = 500;
}

void DropList::celebrate()
{
    // The song is done: stars and a chime, and the keys free up once they are over (a press
    // meanwhile does nothing, so the song's end is not played again).
    show_progress(1, true);
    celebrating_ = true;
    celebrated_ = true;
    // Its star on the song's card, kept between runs.
    std::vector<int32_t>& stars = parent_settings(app()).stars;
    if (std::find(stars.begin(), stars.end(), IndexNo) == stars.end()) {
        stars.insert(std::upper_bound(stars.begin(), stars.end(), IndexNo), IndexNo);
        store_parent_settings(app());
    }
    for (Ref<Button>* b : keys()) {
        (*b)->pressable = false;
        (*b)->glow = false;
    }
    play_reward(celebration.get());
    app().after(*this, static_cast<float>(kCelebration), [this] {
        if (!celebrating_)
            return;
        celebrating_ = false;
        all_pressable();
        show_end_choices(true);
    });
}

void DropList::show_progress(float done, bool shown)
{
    if (SceneObject* p = progress.get()) {
        p->set_active(shown);
        if (auto* bar = p->get<Image>())
            bar->set_fill(done);
    }
}

void DropList::update()
{
    // With no song chosen, Play would do nothing: it does not look ready, and the list says why.
    const bool chosen = static_cast<uint32_t>(IndexNo) < SongBook::kSongs;
    if (SceneObject* p = play_button.get())
        if (auto* b = p->get<Button>())
            b->set_enabled(chosen);
    // A demo takes the keys: Hear waits for it to end, and stops if one starts.
    const bool locked = app().shared<AutoPlayShared>().locked;
    if (hearing_ && locked)
        stop_hearing();
    if (SceneObject* p = hear_button.get())
        if (auto* b = p->get<Button>())
            b->set_enabled(chosen && !locked);
    DropdownList->placeholder = chosen ? "" : no_song;
    // The keys a lesson waits for pulse; after a pause without a press, more, as a hint.
    const double t = app().now();
    const bool hint = t - last_press_ >= kHintAfter;
    const double rate = hint ? 2.0 : 1.0, depth = hint ? 0.8 : 0.35;
    const float scale = static_cast<float>(1 + depth * (0.5 + 0.5 * std::sin(2 * 3.14159265358979 * rate * t)));
    for (Ref<Button>* b : keys())
        (*b)->glow_scale = scale;
}

void DropList::describe(TypeBuilder<DropList>& b)
{
    b.required("DropdownList", &DropList::DropdownList);
    for (const KeyField& k : kKeyFields)
        b.required(std::string(k.name), k.member);
    b.field("phrase_burst", &DropList::phrase_burst)
        .field("say", &DropList::say, Range{0, 10000})
        .state("IndexNo", &DropList::IndexNo)
        .state("Names", &DropList::Names)
        .op("Dropdown_IndexChanged", &DropList::Dropdown_IndexChanged, Range{0, 1000})
        .op("Next", &DropList::Next)
        .op("Preview", &DropList::Preview)
        .op("Eraser", &DropList::Eraser)
        .op("Play", &DropList::Play)
        .op("Hear", &DropList::Hear)
        .op("Again", &DropList::Again)
        .op("NextSong", &DropList::NextSong)
        .op("cal", &DropList::cal)
        .field("progress", &DropList::progress)
        .field("celebration", &DropList::celebration)
        .field("play_button", &DropList::play_button)
        .field("hear_button", &DropList::hear_button)
        .field("end_choices", &DropList::end_choices)
        .state("hearing", &DropList::hearing_)
        .field("no_song", &DropList::no_song)
        .state("celebrating", &DropList::celebrating_)
        .class_field("SiraNo", &LessonShared::SiraNo);
}

void noteeraser::set(std::array<Ref<Text>, keys::kCount>& labels, bool shown)
{
    for (Ref<Text>& label : labels)
        label->set_enabled(shown);
}

void noteeraser::NoteEraser()
{
    if (!dos[0]->enabled()) {
        set(dos, true);
        set(sil, false);
    } else {
        set(sil, false);
        set(dos, false);
    }
}

void noteeraser::NoteWrite()
{
    if (sil[0]->enabled()) {
        set(sil, false);
        set(dos, false);
    } else {
        set(dos, false);
        set(sil, true);
    }
}

void noteeraser::describe(TypeBuilder<noteeraser>& b)
{
    for (size_t i = 0; i < keys::kCount; ++i) {
        b.property<Ref<Text>>(
            "sil" + std::to_string(i + 1), [i](const noteeraser& n) { return n.sil[i]; },
            [i](noteeraser& n, const Ref<Text>& t) { n.sil[i] = t; }, true);
    }
    for (size_t i = 0; i < keys::kCount; ++i) {
        b.property<Ref<Text>>(
            "do" + std::to_string(i + 3), [i](const noteeraser& n) { return n.dos[i]; },
            [i](noteeraser& n, const Ref<Text>& t) { n.dos[i] = t; }, true);
    }
    b.op("NoteEraser", &noteeraser::NoteEraser).op("NoteWrite", &noteeraser::NoteWrite);
}

}  // namespace lk
