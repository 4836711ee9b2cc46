#pragma once
// Files the app hands to the user on the desktop (a tune as a WAV): kept in the user's music
// folder as the XDG user directories name it, in a folder of the app's own.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lk {

// XDG_MUSIC_DIR from user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else ~/Music; empty
// when the environment names no home (only absolute folders count).
std::string music_folder();
// `bytes` as `folder`/`name`, whole or not at all (the folder is made when missing); true with
// the file's path in `said`, or false with the reason. A name with a '/' or starting with a
// dot is refused: it would reach outside the folder.
bool keep_user_file(const std::string& folder, std::string_view name, std::span<const uint8_t> bytes,
                    std::string* said);

}  // namespace lk
