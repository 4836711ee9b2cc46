#include "platform/services/settings_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/output_file.h"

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
    // A link is written through: the file it names takes the new text, and the link stays.
    fs::path target(path_);
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path to = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    ec.clear();  // no file there yet is no fault
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (make_folder_)
        fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot make its folder: " + ec.message());
    if (!fs::is_directory(folder, ec))
        return fail("its folder " + folder.string() + " is not there");
    // Beside the file under a name of this process's own, on the disk, then in its place: two
    // copies of the app writing at once never share a half-written file.
    OutputFile out(target.string());
    out.write(text.data(), text.size());
    if (!out.commit(true))
        return fail(out.error().substr(std::min(out.error().size(), target.string().size() + 2)));
    remove_abandoned_parts(target);
    return true;
}

void SettingsFile::remove_abandoned_parts(const std::filesystem::path& target)
{
    // A writer killed mid-write leaves its part ("settings.json.<pid>.part"); one whose writer
    // still runs is milliseconds old, so only those older than a minute are taken away.
    std::error_code ec;
    const std::string own = target.filename().string();
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& e : fs::directory_iterator(target.parent_path().empty() ? "." : target.parent_path(), ec)) {
        if (!OutputFile::is_part_of(e.path().filename().string(), own))
            continue;
        std::error_code time_ec;
        const auto made = e.last_write_time(time_ec);
        if (!time_ec && e.is_regular_file(time_ec) && now - made > std::chrono::minutes(1))
            fs::remove(e.path(), time_ec);
    }
}

}  // namespace lk
