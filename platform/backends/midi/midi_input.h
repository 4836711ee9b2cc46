#pragma once
// Desktop MIDI input on RtMidi, through the ALSA sequencer (which PipeWire and JACK setups
// also provide on Linux).
//
// Implements:
// - every MIDI input port of the system opened at start, and ports that appear later (a
//   keyboard plugged in) within a second, by a watcher thread that lists the ports; a port
//   that goes away is closed, so the same keyboard plugged in again is opened again;
// - each note-on of any port and channel posted to a NoteInbox from RtMidi's thread the
//   moment it arrives, stamped with that moment; the window's loop drains it.
// Not implemented: note-offs and every other message (keys here are taps), MIDI output,
// virtual ports that other programs connect to, JACK's own MIDI. Without an ALSA sequencer
// there is no MIDI: open() says why and nothing else runs.
#include <memory>
#include <string>
#include <vector>

#include "platform/input/note_inbox.h"

namespace lk {

class MidiInput {
public:
    // `program` names the program in the lines it writes on standard error.
    MidiInput(NoteInbox& inbox, std::string program);
    // Closes every port and stops the watcher: no note is posted after it returns.
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // Opens the ports there are now (one line each on standard error) and starts watching for
    // more; `client` is the name other MIDI programs see. False, with the reason, when the
    // system has no MIDI; the inbox then never gets a note.
    bool open(const std::string& client, std::string* error);

    // The names of the ports open now.
    std::vector<std::string> ports() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lk
