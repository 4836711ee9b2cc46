#pragma once
// The child's tunes: every recording is kept as a card on a shelf in Free play (newest
// first, at most ParentSettings::kMaxTunes), drawn in a colour of its own with the picture of
// the instrument it was played on, and played again from its card. Tunes live in the store
// with the grown-ups' settings (app/shell/state/parent_state.h), so they outlast the run.
// Marking a tune to keep and deleting one are for grown-ups: TuneCorner, behind the gate.
#include <cstdint>
#include <vector>

#include "app/recording/record_script.h"
#include "app/shell/state/parent_state.h"
#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class MusicList;

// Renders a kept tune as the app plays it from its card, into a WAV file in memory: the app's
// own mixer on a virtual clock, the Free play scene in an app of its own. Provided by what put
// the app together (AppParts).
class TuneRenderer {
public:
    // A tune longer than this is cut there, fading out, so its file stays a size a phone keeps.
    static constexpr double kLongestSeconds = 180;
    static constexpr double kTailSeconds = 1.5;  // after the last press: its sound dies away
    static constexpr double kFadeSeconds = 0.3;  // the tail's end fades, so nothing clicks
    virtual ~TuneRenderer() = default;
    // The file, or empty with the reason in `error`.
    virtual std::vector<uint8_t> render(const Tune& tune, std::string* error) = 0;
};

// What a shelf of cards has in common: the tunes newest first, drawn on `cards`. A card is an
// Image (in its tune's colour) with a Button, and children "Picture" (an Image the tune's
// instrument is drawn on) and, when it has one, "Kept" (shown when a grown-up marked it).
class TuneCards : public Behaviour {
public:
    Ref<SceneObject> panel;           // shown while choosing
    std::vector<Ref<SceneObject>> cards;
    Ref<MusicList> instruments;       // the keyboard's selector: the instruments' pictures
    std::vector<Color> colours;       // a tune's colour comes from its id, so it keeps it
    std::vector<Color> picture_colours;

    void update() override;
    bool back() override;  // closes the panel when it is open
    void Close();

protected:
    // The tune on a card, newest first; null past the last.
    const Tune* tune_at(int32_t card);
    // Draws the cards again.
    void show();
    virtual void shown() {}
    template <class T>
    static void describe_cards(TypeBuilder<T>& b);
    static std::string check_cards(const TuneCards& c);

private:
    uint32_t version_ = 0;  // the store's, when the cards were last drawn
};

// The shelf has two ways, chosen at its top: a card plays its tune, or opens its lesson, which
// lights the tune's keys one step at a time as the song lessons do (keys pressed together are
// one step), so a sibling or the child can play it back; its end is celebrated.
class TuneShelf final : public TuneCards {
public:
    LK_KIND(TuneShelf)
    Ref<RecordScript> recorder;
    Ref<Button> opener;  // the shelf's button: greyed while there is no tune
    Weak<Button> play_way, learn_way;  // the two ways: the chosen one glows
    Weak<SceneObject> celebration;     // stars and a chime at a lesson's end

    void start() override;
    void update() override;
    void Open();
    void Pick(int32_t card);  // plays that card's tune, or opens its lesson
    void PlayWay();
    void LearnWay();
    void Press();  // a key's click: the lesson's step was played
    bool in_lesson() const { return !steps_.empty(); }
    static void describe(TypeBuilder<TuneShelf>& b);

private:
    void shown() override;
    void show_ways();
    void open_lesson(const Tune& tune);
    void light_step();
    void end_lesson();  // every key free again
    std::vector<Weak<Button>> keys_;  // the keyboard's keys that take lesson presses
    std::vector<std::vector<Weak<Button>>> steps_;  // the lesson's steps; empty: none
    size_t step_ = 0;
    double two_key_step_ = -1;  // when a step of several keys was played (its others may follow)
    bool learning_ = false;
};

// The grown-ups' tunes: tap a card to choose it, then keep it (it is never the one that makes
// room for a new tune), delete it, or save it as a sound file (the host says where it went).
class TuneCorner final : public TuneCards {
public:
    LK_KIND(TuneCorner)
    Ref<Button> keep_button, delete_button;
    Ref<Text> keep_text;  // "Keep" or "Kept"
    Weak<Button> save_button;  // where the host can hand files to the user
    Weak<Text> said;           // where the saved file went, or why it could not be saved

    void start() override;
    void Open();
    void Choose(int32_t card);
    void KeepToggle();
    void Delete();
    void Save();
    static void describe(TypeBuilder<TuneCorner>& b);

private:
    void shown() override;
    int64_t chosen_ = 0;  // the chosen tune's id; 0 for none
};

}  // namespace lk
