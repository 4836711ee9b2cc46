#pragma once
// The song catalogue: 64 titles, each with its notes. A note is the one key, or the two
// keys, that the learner may press for it. Read from app/lessons/songs.json at start-up.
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

struct Song {
    std::string title;
    std::vector<std::vector<uint8_t>> notes;  // key indices into kKeyNames
};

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
