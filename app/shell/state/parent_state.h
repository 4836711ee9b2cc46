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
};

// What to store when this copy changed `as_read` into `mine` while the store came to hold
// `stored` (another copy of the app, another tab): this copy's changes over the store's, so
// neither undoes the other's. A star added or taken away here is added or taken away there.
ParentSettings merge_settings(const ParentSettings& as_read, const ParentSettings& mine, const ParentSettings& stored);

// This run's settings, read from the host on first use (a faulty stored text is reported once
// and its good parts kept).
ParentSettings& parent_settings(App& app);
// Reads the settings again from the host (another copy of the app changed them).
void reload_parent_settings(App& app);
// Writes this run's settings through the host; a failure is a diagnostic, the run goes on.
void store_parent_settings(App& app);

}  // namespace lk
