#pragma once
// The keyboard's seventeen keys, C3 to E4. Every list of keys in the app is derived from
// this table: the scenes name their key objects after it, the desktop key map, the lessons
// and the song catalogue use it. `_1` names the sharp above (`C3_1` is C#3).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lk::keys {

inline constexpr size_t kCount = 17;

// Chromatic order, low to high.
inline constexpr std::array<std::string_view, kCount> kNames = {
    "C3", "C3_1", "D3", "D3_1", "E3", "F3", "F3_1", "G3", "G3_1",
    "A3", "A3_1", "B3", "C4", "C4_1", "D4", "D4_1", "E4"};

// The computer keys that play them, in the usual layout of music software (A W S E D F T G Y
// H U J K O L P ;), by the character each carries in the US layout.
inline constexpr std::string_view kComputerKeys = "awsedftgyhujkolp;";
static_assert(kComputerKeys.size() == kCount);

// MIDI note of the lowest key; key i sounds kLowestMidi + i.
inline constexpr int kLowestMidi = 48;

constexpr bool is_black(size_t chromatic) { return kNames[chromatic].size() > 2; }

constexpr std::optional<size_t> chromatic_index(std::string_view name)
{
    for (size_t i = 0; i < kCount; ++i)
        if (kNames[i] == name)
            return i;
    return std::nullopt;
}

// The lesson order: white keys low to high, then black keys low to high. Song files store
// notes as indices into this order, so it is fixed.
inline constexpr std::array<std::string_view, kCount> kLessonOrder = [] {
    std::array<std::string_view, kCount> out{};
    size_t n = 0;
    for (size_t i = 0; i < kCount; ++i)
        if (!is_black(i))
            out[n++] = kNames[i];
    for (size_t i = 0; i < kCount; ++i)
        if (is_black(i))
            out[n++] = kNames[i];
    return out;
}();

constexpr std::optional<size_t> lesson_index(std::string_view name)
{
    for (size_t i = 0; i < kCount; ++i)
        if (kLessonOrder[i] == name)
            return i;
    return std::nullopt;
}

static_assert(kLessonOrder[0] == "C3" && kLessonOrder[9] == "E4" && kLessonOrder[10] == "C3_1" &&
              kLessonOrder[16] == "D4_1");

}  // namespace lk::keys
