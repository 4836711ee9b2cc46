#pragma once
// MIDI notes that act as a finger tapping a key object: the app names the key objects, a
// semitone apart from low to high, and the note of the lowest; every source of notes (a
// MIDI device, the page's Web MIDI, the driver's `note`) hands its note-ons to NoteKeys, so
// they all take the one path a finger takes. Notes outside the keys fold into them by octaves.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/key_map.h"
#include "platform/core/app.h"
#include "platform/ui/screen.h"

namespace lk {

struct NoteMap {
    int lowest = 0;                    // the MIDI note objects[0] sounds
    std::vector<std::string> objects;  // one a semitone, low to high
};

// The index of the key that sounds `note`: the note itself when a key has it, else the same
// pitch an octave (or more) nearer, so a keyboard wider than ours plays ours in its range.
// None for a number that is no MIDI note (0 to 127), or a pitch the keys lack (fewer than 12).
constexpr std::optional<size_t> note_key(int note, int lowest, size_t count)
{
    if (note < 0 || note > 127 || count == 0)
        return std::nullopt;
    const int highest = lowest + static_cast<int>(count) - 1;
    while (note < lowest)
        note += 12;
    while (note > highest)
        note -= 12;
    if (note < lowest)
        return std::nullopt;
    return static_cast<size_t>(note - lowest);
}

struct NoteOn {
    int note = 0;
    int velocity = 0;  // 1 to 127
};

// The note-on of a MIDI message: status 0x9n on any channel with a velocity above 0. None for
// anything else; a note-on at velocity 0 is a note-off, and keys here are taps, so releases
// are not needed.
constexpr std::optional<NoteOn> note_on_of(const unsigned char* bytes, size_t size)
{
    if (size < 3 || (bytes[0] & 0xF0) != 0x90 || bytes[1] > 127 || bytes[2] > 127 || bytes[2] == 0)
        return std::nullopt;
    return NoteOn{bytes[1], bytes[2]};
}

// The key objects notes tap, looked up by name once in each scene.
class NoteKeys {
public:
    // Fingers of notes: base + key index, apart from those of touches and computer keys.
    static constexpr int64_t kFingerBase = 2'000'000;

    void set(const NoteMap& map)
    {
        lowest_ = map.lowest;
        keys_.clear();
        for (const std::string& name : map.objects)
            keys_.add(name);
    }
    bool empty() const { return keys_.size() == 0; }

    // A note-on: a finger lands on the note's key and lifts at once, through the router as
    // any finger (so it plays, is recorded and counts in a lesson as a touch does, and its
    // button clicks too). Velocity 0 is a note-off, which does nothing, as a key lifting
    // does. False when no key took it: no key for the note, or its key is not shown.
    bool play(App& app, PointerRouter& router, int note, int velocity, float width, float height)
    {
        if (velocity <= 0)
            return false;
        const std::optional<size_t> i = note_key(note, lowest_, keys_.size());
        if (!i)
            return false;
        const SceneObject* o = keys_.target(app, *i);
        if (!o)
            return false;
        const Point p = KeyTargets::tap_point(screen_rect(*o, width, height));
        const int64_t finger = kFingerBase + static_cast<int64_t>(*i);
        router.down(finger, p.x, p.y);
        router.up(finger, p.x, p.y);
        return true;
    }

private:
    int lowest_ = 0;
    KeyTargets keys_;
};

}  // namespace lk
