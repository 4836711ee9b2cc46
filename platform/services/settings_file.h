#pragma once
// A small text file of settings kept between runs, in the user's configuration folder. A
// write goes to a file beside it first and then takes its place, so a crash or a full disk
// mid-write leaves the last good settings, never half of new ones.
#include <filesystem>
#include <string>
#include <string_view>

namespace lk {

class SettingsFile {
public:
    // Files larger than this are not settings: they are left alone and read as none.
    static constexpr size_t kMaxBytes = 1024 * 1024;  // twelve long tunes take a quarter of it

    // A file the user named: its folder must be there already (a mistyped name makes no
    // folders anywhere on the disk).
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    // `folder`/settings.json in $XDG_CONFIG_HOME, or else in $HOME/.config; empty when the
    // environment names neither (only absolute folders count).
    static std::string default_path(std::string_view folder);
    // The file at default_path(folder), whose folder a write makes when it is missing.
    static SettingsFile standard(std::string_view folder);

    const std::string& path() const { return path_; }
    // The file's text; empty when there is none, or it is too large or unreadable (`error`
    // says which, when asked for and the file exists).
    std::string read(std::string* error = nullptr) const;
    // False with the reason when the text could not be kept.
    bool write(std::string_view text, std::string* error = nullptr) const;

private:
    static void remove_abandoned_parts(const std::filesystem::path& target);
    std::string path_;
    bool make_folder_ = false;  // the standard file's: its folder is made when missing
};

}  // namespace lk
