#pragma once
// The one way data files (scenes, the build order, the song file) become JSON. Every fault
// of the text is a LoadError "file: -: -: what", with the line and column where the JSON
// itself is at fault: a syntax error, a number beyond what a double holds (1e309), nesting
// deeper than any data file needs, a file too large, or a folder where a file should be.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lk {

using Json = nlohmann::json;

// Far above any shipped file (under 50 KB); bounds the memory a parsed file can take.
inline constexpr size_t kMaxJsonFileBytes = size_t{4} << 20;
// Arrays and objects inside each other. A scene's objects nest two levels each, so this
// leaves the scene loader's own object depth limit to speak first.
inline constexpr int kMaxJsonDepth = 512;

// Parses `text`; `file` names it in errors.
Json parse_json_text(std::string_view text, const std::string& file);

// Reads and parses the file at `path`.
Json read_json_file(const std::string& path);

}  // namespace lk
