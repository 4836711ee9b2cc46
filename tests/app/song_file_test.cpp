// The song file as data from outside: numbers beyond a double, a folder in its place and
// songs longer than any lesson are refused with the file and the place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/lessons/song_book.h"
#include "platform/core/errors.h"

namespace lk::test {
namespace {

std::string fault(const std::string& text)
{
    try {
        SongBook::parse(text, "songs.json");
    } catch (const LoadError& e) {
        return e.what();
    }
    return "";
}

std::string songs(const std::string& first)
{
    std::string text = R"({"songs": [)" + first;
    for (size_t i = 1; i < SongBook::kSongs; ++i)
        text += R"(, {"title": "X", "notes": ["C3"]})";
    return text + "]}";
}

TEST(SongFile, FaultsOfTheTextAndOfItsSizesAreRefusedWithThePlace)
{
    std::string long_song = R"({"title": "Long", "notes": ["C3")";
    for (size_t i = 1; i <= SongBook::kMaxNotes; ++i)
        long_song += R"(, "D3")";
    long_song += "]}";
    const std::pair<std::string, std::string> cases[] = {
        {"{\"songs\": [\n  {\"title\": \"X\", \"notes\": [\"C3\", 1e309]}]}",
         "songs.json: -: -: invalid JSON at line 2, column 34: number out of range: 1e309"},
        {songs(R"({"title": "X", "notes": [["C3", -1e999]]})"),
         "songs.json: -: -: invalid JSON at line 1, column 44: number out of range: -1e999"},
        {songs(R"({"title": "X", "notes": [7]})"),
         "songs.json: songs[0].notes[0]: expected a key name (C3 ... E4, C3_1 ... D4_1) or a list of two"},
        {songs(long_song), "songs.json: songs[0].notes: expected a list of 1 to 2000 notes"},
        {songs(R"({"title": "X", "notes": ["C3", "D3", "E3"], "phrase_ends": 2})"),
         "songs.json: songs[0].phrase_ends: expected a list of note numbers"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(fault(text), message) << text.substr(0, 60);
    // One note fewer is a song.
    EXPECT_EQ(fault(songs(long_song.substr(0, long_song.rfind(',')) + "]}")), "");
}

// A song's phrase ends are note numbers that rise and stop before its last note (which ends
// the song, and is celebrated as such).
TEST(SongFile, PhraseEndsRiseBeforeTheLastNote)
{
    const std::string notes = R"("notes": ["C3", "D3", "E3", "F3"])";
    const std::pair<const char*, bool> cases[] = {
        {"[1, 3]", true}, {"[]", true}, {"[0]", false}, {"[4]", false}, {"[2, 2]", false},
        {"[3, 1]", false}, {"[1.5]", false}, {"[\"2\"]", false},
    };
    for (const auto& [ends, good] : cases) {
        const std::string f = fault(songs(R"({"title": "X", )" + notes + R"(, "phrase_ends": )" + ends + "}"));
        EXPECT_EQ(f.empty(), good) << ends << ": " << f;
        if (!good) {
            EXPECT_EQ(f, "songs.json: songs[0].phrase_ends: expected rising note numbers from 1 to 3 (before the last note)")
                << ends;
        }
    }
}

TEST(SongFile, TheShippedTextParsesAsTheFileLoadsAndAFolderIsRefused)
{
    const std::string path = std::string(LK_SOURCE_DIR) + "/app/lessons/songs.json";
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SongBook loaded = SongBook::load(path), parsed = SongBook::parse(text, path);
    ASSERT_EQ(parsed.songs().size(), loaded.songs().size());
    for (size_t i = 0; i < parsed.songs().size(); ++i)
        EXPECT_EQ(parsed.songs()[i].notes, loaded.songs()[i].notes);

    const std::string dir = ::testing::TempDir() + "/lk_songs_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    try {
        SongBook::load(dir);
        ADD_FAILURE() << "loaded a folder";
    } catch (const LoadError& e) {
        EXPECT_EQ(std::string(e.what()), dir + ": -: -: is a folder, not a file");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lk::test
