#pragma once
// Song lessons: the catalogue in a dropdown, the selected song kept across scene loads, and
// the lesson that makes only the next note's key pressable, one note per press.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/lessons/lesson_state.h"
#include "app/lessons/song_book.h"
#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class DropList final : public Behaviour {
public:
    LK_KIND(DropList)
    Ref<Dropdown> DropdownList;
    // What makes a lesson a reward (each may be missing): a bar (an Image with a horizontal
    // fill) that fills as the song goes, and an object whose particle effects and audio
    // player celebrate its end.
    Weak<SceneObject> progress;
    Weak<SceneObject> celebration;
    // Play, which looks ready only while a song is chosen; with none (Next or Preview ran
    // past the list's ends) the list says so in `no_song`.
    Weak<SceneObject> play_button;
    // Hear the song first: plays the chosen song's notes on its keys, one every kHearStep
    // seconds, each key lit as it sounds, then opens the lesson at note 1. Its button looks
    // ready while a song is chosen and no demo holds the keys.
    Weak<SceneObject> hear_button;
    // Shown once a song has been played to its end (the celebration over): two pictures, play
    // it again (Again) or the next song of the picker's order, easy to hard (NextSong).
    Weak<SceneObject> end_choices;
    // A small reward at the end of each phrase of a song whose phrases are marked: its
    // particle effect bursts and its audio player sounds softly.
    Weak<SceneObject> phrase_burst;
    std::string no_song;
    // One per key, named as keys::kLessonOrder (the scenes refer to them by these names).
    Ref<Button> C3, D3, E3, F3, G3, A3, B3, C4, D4, E4, C3_1, D3_1, F3_1, G3_1, A3_1, C4_1, D4_1;
    int32_t say = 1;

    // The next key pulses gently, and more strongly as a hint after a pause.
    static constexpr double kHintAfter = 4.0;    // seconds without a press
    static constexpr double kCelebration = 1.6;  // seconds before the keys free up
    // A steady, unhurried walk through the notes (100 a minute), each lit a little less than
    // its step so a repeated key blinks.
    static constexpr double kHearStep = 0.6, kHearLit = 0.45;

    void start() override;
    void update() override;
    void end() override;  // a lesson half-way is kept, to be taken up again
    void Dropdown_IndexChanged(int32_t index);
    void Next();
    void Preview();
    void Eraser();
    void Play();
    void Hear();
    void Again();
    void NextSong();
    void cal();
    static void describe(TypeBuilder<DropList>& b);

private:
    void PopulateList();
    // Opens the lesson of the selected song at note `note` (from 1): only its keys pressable.
    void open_at(int32_t note);
    void all_pressable();
    void mark_glow();
    // The key buttons in declared order.
    std::array<Ref<Button>*, keys::kCount> keys();

    void show_progress(float done, bool shown);
    void hear_note(uint32_t run, size_t note);
    void stop_hearing();
    void show_end_choices(bool shown);
    // No lesson: every key free, no end choices, nothing heard, the bar empty.
    void to_idle();
    void light(size_t key, bool on);
    void celebrate();
    // A lesson is under way: a note waits with some keys held back, or the end is celebrated.
    bool in_lesson();

    int32_t IndexNo = 0;
    std::vector<std::string> Names;
    double last_press_ = 0;    // the app's clock at the lesson's last step
    double two_key_step_ = -1;  // when a note of two keys was last played (its other key may follow)
    bool celebrating_ = false;  // the song is done: the keys wait for the celebration
    bool celebrated_ = false;   // since the last Play
    bool hearing_ = false;      // Hear is playing the song
    uint32_t hear_run_ = 0;     // the latest Hear's number: an older one's steps do nothing
    int32_t hear_lit_ = -1;     // the key Hear lit last
};

// Shows and hides the two label sets of the note sheet (key names two ways).
class noteeraser final : public Behaviour {
public:
    LK_KIND(noteeraser)
    std::array<Ref<Text>, keys::kCount> sil;  // sil1 .. sil17
    std::array<Ref<Text>, keys::kCount> dos;  // do3 .. do19

    void NoteEraser();
    void NoteWrite();
    // Shows the letters, the do-re-mi names, or (both false) neither.
    void show(bool letters, bool doremi)
    {
        set(sil, letters);
        set(dos, doremi);
    }
    static void describe(TypeBuilder<noteeraser>& b);

private:
    static void set(std::array<Ref<Text>, keys::kCount>& labels, bool shown);
};

}  // namespace lk
