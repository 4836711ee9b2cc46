#pragma once
// The song catalogue: 64 titles, each with its notes. A note is the one key, or the two
// keys, that the learner may press for it. Read from app/lessons/songs.json at start-up.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace lk {

// The seventeen keys in the lesson controller's declared order: white keys low to high,
// then the black keys low to high.
inline constexpr std::array<const char*, 17> kKeyNames = {
    "C3", "D3", "E3", "F3", "G3", "A3", "B3", "C4", "D4", "E4",
    "C3_1", "D3_1", "F3_1", "G3_1", "A3_1", "C4_1", "D4_1"};

struct Song {
    std::string title;
    std::vector<std::vector<uint8_t>> notes;  // key indices into kKeyNames
};

class SongBook {
public:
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
