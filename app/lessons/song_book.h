#pragma once
// The song catalogue: 64 titles, each with its notes. A note is the one key, or the two
// keys, that the learner may press for it. Read from app/lessons/songs.json at start-up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/playing/keys.h"

namespace lk {

// The seventeen keys in the lesson order (keys::kLessonOrder), as C strings.
inline constexpr std::array<const char*, keys::kCount> kKeyNames = [] {
    std::array<const char*, keys::kCount> out{};
    for (size_t i = 0; i < keys::kCount; ++i)
        out[i] = keys::kLessonOrder[i].data();  // views of string literals: terminated
    return out;
}();

// One note: the key, or the two keys, the learner may press. Held in place (a song has
// thousands of notes between them, none worth an allocation of its own).
struct SongNote {
    std::array<uint8_t, 2> keys{};  // indices into kKeyNames
    uint8_t count = 0;

    const uint8_t* begin() const { return keys.data(); }
    const uint8_t* end() const { return keys.data() + count; }
    size_t size() const { return count; }
    uint8_t operator[](size_t i) const { return keys[i]; }
    bool operator==(const SongNote& other) const
    {
        return count == other.count && std::equal(begin(), end(), other.begin());
    }
};

struct Song {
    std::string title;
    std::string picture;  // what its card shows (a picture name); empty for none
    std::vector<SongNote> notes;
    // The note numbers (from 1) that end a phrase before the last note, rising; empty when
    // the song's phrases are not marked.
    std::vector<int32_t> phrase_ends;
};

// How hard a song is for a small child, 1 to 3: white keys only and short (at most
// kShortSong notes) is 1; white keys only, or a few black ones (a tenth of its notes at most),
// is 2; the rest 3.
constexpr size_t kShortSong = 50;
int song_level(const Song& song);
// The catalogue's song numbers from easy to hard: by level, then by length, then in
// catalogue order.
std::vector<int32_t> easy_to_hard(const std::vector<Song>& songs);

class SongBook {
public:
    static constexpr std::string_view kService = "song catalogue";  // as App::require_service names it
    static constexpr size_t kSongs = 64;
    // Notes in one song: the longest shipped song has 139.
    static constexpr size_t kMaxNotes = 2000;

    // Throws LoadError ("file: songs[3].notes[7]: what was expected") on the first fault.
    static SongBook load(const std::string& path);
    // The same for a song file's text, named `name` in faults.
    static SongBook parse(std::string_view text, const std::string& name);

    const std::vector<Song>& songs() const { return songs_; }
    std::vector<std::string> titles() const;

private:
    static SongBook from_json(const nlohmann::json& doc, const std::string& path);
    std::vector<Song> songs_;
};

}  // namespace lk
