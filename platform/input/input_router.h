#pragma once
// Where every backend hands its raw input: fingers (a touch, the mouse, a pen), computer keys,
// MIDI notes, the back key, the screen's size and the loss of focus. Keys and notes become
// fingers tapping their objects, so whatever a child uses takes the one path a finger takes
// (it sounds, is recorded and counts in a lesson alike). A backend only translates its events
// into these calls, stamping each with its moment first (App::set_event_time).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/app.h"
#include "platform/input/key_map.h"
#include "platform/input/note_keys.h"
#include "platform/ui/screen.h"

namespace lk {

// The app's choice of computer keys and of the keys MIDI notes play, made once and handed to
// every backend (and the driver) as it is.
struct InputMaps {
    KeyMap keys;
    NoteMap notes;
};

class InputRouter {
public:
    InputRouter(App& app, const InputMaps& maps);

    // The screen's size in pixels, which finger positions are in.
    void resize(float width, float height);
    float width() const { return width_; }
    float height() const { return height_; }

    void finger_down(int64_t id, float x, float y) { pointer_.down(id, x, y); }
    void finger_move(int64_t id, float x, float y) { pointer_.move(id, x, y); }
    void finger_up(int64_t id, float x, float y) { pointer_.up(id, x, y); }
    void finger_cancel(int64_t id) { pointer_.cancel(id); }
    // The window or page lost focus, or was hidden: every finger ends without a click.
    void hidden() { pointer_.cancel_all(); }

    // The computer keys of the map, in its order, and the one that carries `key` (its
    // character in the US layout), if any.
    const KeyMap& keys() const { return maps_.keys; }
    std::optional<size_t> key_index(char key) const;
    // Bound key i went down (a finger taps its object: its button clicks too) or up.
    void key(size_t i, bool down);
    // A note-on (velocity 1 to 127) taps the note's key; velocity 0 is a note-off and does
    // nothing. False when no key took it.
    bool note(int note, int velocity);
    // The device's back key (or Escape) went down.
    void back();

    PointerRouter& pointer() { return pointer_; }

private:
    App* app_;
    InputMaps maps_;
    PointerRouter pointer_;
    KeyTargets key_targets_;
    NoteKeys note_keys_;
    float width_ = 0, height_ = 0;
};

}  // namespace lk
