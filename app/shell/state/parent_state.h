#pragma once
// The grown-ups' choices, kept between runs through the host: how loud the app may get, which
// names the keys show, and whether the back key leaves the app; and, with them, the songs the
// child has finished. Lives for the run of the app;
// read the first time anything asks, written at each change. In a folder of its own, which
// includes nothing of the app: the keys follow it without including the shell that edits it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app.h"

namespace lk {

enum class KeyNames : int32_t { letters = 0, doremi = 1, none = 2 };

// One press of a kept tune: the wait before it, and the key or loop pad pressed.
struct TunePress {
    float delay = 0;    // seconds since the press before (for the first, since Record)
    std::string key;    // the key's or pad's path from the scene root
    int8_t loop = -1;   // a loop pad's touch: 1 turned it on, 0 off; -1 for a key

    bool operator==(const TunePress&) const = default;
};

// A recording the child made, kept on the shelf of tunes between runs.
struct Tune {
    static constexpr size_t kMaxPresses = 2000;   // a longer take keeps its first presses
    static constexpr size_t kMaxKeyPath = 200;    // a key's path, in bytes
    static constexpr float kMaxDelay = 3600;      // seconds between two presses
    int64_t id = 0;          // names it across copies of the app: 1 .. 2^53, drawn at random
    int32_t instrument = 0;  // the instrument's row it was played on
    bool keep = false;       // marked by a grown-up: never the one that makes room
    std::vector<TunePress> presses;
    std::vector<std::string> loops_at_end;  // the loop pads sounding when recording stopped

    bool operator==(const Tune&) const = default;
};

struct ParentSettings {
    static constexpr float kMinVolumeCap = 0.1f;  // a cap can quieten the app, never mute it
    float volume_cap = 1;
    KeyNames key_names = KeyNames::letters;
    // Off: the back key closes an open panel or does nothing, so a palm on Back does not
    // leave the app.
    bool back_quits = false;
    // MIDI keyboards, where listening to them needs a prompt (the browser): off until a grown-up
    // turns them on, so no prompt comes up over the keys.
    bool midi = false;
    // The songs (catalogue numbers) the child has played to the end: a star on their cards.
    std::vector<int32_t> stars;
    // The child's tunes, oldest first: at most kMaxTunes.
    static constexpr size_t kMaxTunes = 12;
    std::vector<Tune> tunes;

    bool operator==(const ParentSettings&) const = default;
};

// The settings as stored: a small JSON object.
std::string settings_text(const ParentSettings& s);
// The settings a stored text holds. Anything it lacks or gets wrong keeps its default, and
// `problem` says what was wrong (empty when nothing was); an empty text is no settings yet.
ParentSettings parse_settings(std::string_view text, std::string* problem);

struct ParentShared : SharedState {
    ParentSettings settings;
    ParentSettings as_stored;  // as this copy of the app last read or wrote them
    bool loaded = false;
    // Counts the reads and writes of the store: what shows the settings shows them again
    // when it changes (a write here, or another copy's change taken up).
    uint32_t version = 0;
};

// Puts a new tune on the shelf; when that makes more than kMaxTunes, the oldest one a
// grown-up has not marked goes (the new one itself when every other is marked).
void add_tune(ParentSettings& s, Tune tune);
// The tune of that id, or null.
Tune* find_tune(ParentSettings& s, int64_t id);
const Tune* find_tune(const ParentSettings& s, int64_t id);

// What to store when this copy changed `as_read` into `mine` while the store came to hold
// `stored` (another copy of the app, another tab): this copy's changes over the store's, so
// neither undoes the other's. A star or a tune added or taken away here is added or taken
// away there, and a tune marked or unmarked here is so there.
ParentSettings merge_settings(const ParentSettings& as_read, const ParentSettings& mine, const ParentSettings& stored);

// This run's settings, read from the host on first use (a faulty stored text is reported once
// and its good parts kept).
ParentSettings& parent_settings(App& app);
// Reads the settings again from the host (another copy of the app changed them).
void reload_parent_settings(App& app);
// Writes this run's settings through the host; a failure is a diagnostic, the run goes on.
void store_parent_settings(App& app);

}  // namespace lk
