#include "platform/services/user_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/output_file.h"

namespace lk {

namespace fs = std::filesystem;

std::string music_folder()
{
    const char* home = std::getenv("HOME");
    const bool has_home = home && fs::path(home).is_absolute();
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
        config = xdg;
    else if (has_home)
        config = fs::path(home) / ".config";
    // Lines like XDG_MUSIC_DIR="$HOME/Music": a path in quotes, absolute or from $HOME.
    if (!config.empty()) {
        std::ifstream dirs(config / "user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            const std::string key = "XDG_MUSIC_DIR=\"";
            if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"')
                continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.starts_with("$HOME/") && has_home)
                value = std::string(home) + value.substr(5);
            if (fs::path(value).is_absolute() && value.find("$") == std::string::npos)
                return value;
        }
    }
    return has_home ? (fs::path(home) / "Music").string() : "";
}

bool keep_user_file(const std::string& folder, std::string_view name, std::span<const uint8_t> bytes,
                    std::string* said)
{
    auto fail = [&](const std::string& why) {
        if (said)
            *said = why;
        return false;
    };
    if (folder.empty())
        return fail("no folder to keep files in");
    if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with("."))
        return fail("not a file name: " + std::string(name));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(folder + ": cannot make the folder: " + ec.message());
    const std::string path = (fs::path(folder) / std::string(name)).string();
    std::string error;
    if (!write_whole_file(path, bytes.data(), bytes.size(), &error))
        return fail(error);
    if (said)
        *said = path;
    return true;
}

}  // namespace lk
