#include "app/lessons/song_book.h"

#include "platform/core/errors.h"
#include "platform/scene/json_file.h"

namespace lk {

namespace {

int key_index(const Json& j)
{
    if (!j.is_string())
        return -1;
    const auto k = keys::lesson_index(j.get<std::string>());
    return k ? static_cast<int>(*k) : -1;
}

}  // namespace

SongBook SongBook::load(const std::string& path) { return from_json(read_json_file(path), path); }

SongBook SongBook::parse(std::string_view text, const std::string& name)
{
    return from_json(parse_json_text(text, name), name);
}

SongBook SongBook::from_json(const Json& doc, const std::string& path)
{
    auto fail = [&](const std::string& where, const std::string& what) {
        return LoadError(path + ": " + where + ": " + what);
    };
    if (!doc.is_object() || !doc.contains("songs") || !doc["songs"].is_array())
        throw fail("songs", "expected {\"songs\": [...]}");
    const Json& list = doc["songs"];
    if (list.size() != kSongs)
        throw fail("songs", "expected " + std::to_string(kSongs) + " songs, found " + std::to_string(list.size()));
    SongBook book;
    for (size_t s = 0; s < list.size(); ++s) {
        const std::string where = "songs[" + std::to_string(s) + "]";
        const Json& song = list[s];
        if (!song.is_object() || !song.contains("title") || !song["title"].is_string() ||
            song["title"].get<std::string>().empty())
            throw fail(where + ".title", "expected a non-empty string");
        if (!song.contains("notes") || !song["notes"].is_array() || song["notes"].empty() ||
            song["notes"].size() > kMaxNotes)
            throw fail(where + ".notes", "expected a list of 1 to " + std::to_string(kMaxNotes) + " notes");
        Song out;
        out.title = song["title"].get<std::string>();
        if (song.contains("picture")) {
            if (!song["picture"].is_string())
                throw fail(where + ".picture", "expected a picture name");
            out.picture = song["picture"].get<std::string>();
        }
        const Json& notes = song["notes"];
        out.notes.reserve(notes.size());
        for (size_t n = 0; n < notes.size(); ++n) {
            const std::string at = where + ".notes[" + std::to_string(n) + "]";
            SongNote keys;
            if (notes[n].is_array()) {
                if (notes[n].size() != 2)
                    throw fail(at, "expected a key name or a list of two key names");
                for (const Json& k : notes[n]) {
                    const int i = key_index(k);
                    if (i < 0)
                        throw fail(at, "expected key names (C3 ... E4, C3_1 ... D4_1)");
                    keys.keys[keys.count++] = static_cast<uint8_t>(i);
                }
            } else {
                const int i = key_index(notes[n]);
                if (i < 0)
                    throw fail(at, "expected a key name (C3 ... E4, C3_1 ... D4_1) or a list of two");
                keys.keys[keys.count++] = static_cast<uint8_t>(i);
            }
            out.notes.push_back(keys);
        }
        if (song.contains("phrase_ends")) {
            const Json& ends = song["phrase_ends"];
            const auto last = static_cast<int64_t>(out.notes.size());
            if (!ends.is_array())
                throw fail(where + ".phrase_ends", "expected a list of note numbers");
            for (const Json& e : ends) {
                const bool good = e.is_number_integer() && e.get<int64_t>() >= 1 && e.get<int64_t>() < last &&
                                  (out.phrase_ends.empty() || e.get<int64_t>() > out.phrase_ends.back());
                if (!good)
                    throw fail(where + ".phrase_ends", "expected rising note numbers from 1 to " +
                                                           std::to_string(last - 1) + " (before the last note)");
                out.phrase_ends.push_back(static_cast<int32_t>(e.get<int64_t>()));
            }
        }
        book.songs_.push_back(std::move(out));
    }
    return book;
}

std::vector<std::string> SongBook::titles() const
{
    std::vector<std::string> out;
    for (const Song& s : songs_)
        out.push_back(s.title);
    return out;
}

int song_level(const Song& song)
{
    size_t black = 0;
    for (const SongNote& n : song.notes)
        black += std::any_of(n.begin(), n.end(), [](uint8_t k) { return keys::kLessonOrder[k].size() > 2; });
    if (black == 0)
        return song.notes.size() <= kShortSong ? 1 : 2;
    return black * 10 <= song.notes.size() ? 2 : 3;
}

std::vector<int32_t> easy_to_hard(const std::vector<Song>& songs)
{
    // Each song's level once: the sort's comparisons would count every song's black keys
    // again and again.
    std::vector<int> level(songs.size());
    std::vector<int32_t> order(songs.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int32_t>(i);
        level[i] = song_level(songs[i]);
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const auto ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
        return level[ia] != level[ib] ? level[ia] < level[ib] : songs[ia].notes.size() < songs[ib].notes.size();
    });
    return order;
}

}  // namespace lk
