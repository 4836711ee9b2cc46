#include "platform/services/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace lk {

namespace fs = std::filesystem;

std::string SettingsFile::default_path(std::string_view folder)
{
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
        base = fs::path(home) / ".config";
    else
        return "";
    return (base / std::string(folder) / "settings.json").string();
}

SettingsFile SettingsFile::standard(std::string_view folder)
{
    SettingsFile f(default_path(folder));
    f.make_folder_ = true;
    return f;
}

std::string SettingsFile::read(std::string* error) const
{
    std::error_code ec;
    if (path_.empty() || !fs::exists(path_, ec))
        return "";
    auto fail = [&](const std::string& why) {
        if (error)
            *error = path_ + ": " + why;
        return std::string();
    };
    if (!fs::is_regular_file(path_, ec))
        return fail("not a regular file");
    const auto size = fs::file_size(path_, ec);
    if (ec)
        return fail(ec.message());
    if (size > kMaxBytes)
        return fail("larger than " + std::to_string(kMaxBytes) + " bytes");
    std::ifstream in(path_, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return fail("cannot be read");
    return text;
}

bool SettingsFile::write(std::string_view text, std::string* error) const
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = path_ + ": " + why;
        return false;
    };
    if (path_.empty())
        return fail("no folder to keep settings in");
    std::error_code ec;
    const fs::path target(path_);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (make_folder_)
        fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot make its folder: " + ec.message());
    if (!fs::is_directory(folder, ec))
        return fail("its folder " + folder.string() + " is not there");
    const std::string temp = path_ + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return fail(std::string("cannot write: ") + std::strerror(errno));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return fail("cannot write all of it");
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return fail("cannot replace it: " + ec.message());
    }
    return true;
}

}  // namespace lk
