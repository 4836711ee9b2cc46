#include "platform/core/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lk {

OutputFile::OutputFile(std::string path) : path_(std::move(path))
{
    struct stat st {};
    const bool special = ::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (!special)
        temp_ = path_ + "." + std::to_string(::getpid()) + ".part";
    file_ = std::fopen(special ? path_.c_str() : temp_.c_str(), "wb");
    if (!file_) {
        temp_.clear();
        fail("cannot write");
    }
}

OutputFile::~OutputFile()
{
    if (file_)
        std::fclose(file_);
    if (!temp_.empty())
        std::remove(temp_.c_str());
}

bool OutputFile::is_part_of(std::string_view file_name, std::string_view target_name)
{
    constexpr std::string_view kEnd = ".part";
    if (file_name.size() <= target_name.size() + 1 + kEnd.size() || !file_name.starts_with(target_name) ||
        file_name[target_name.size()] != '.' || !file_name.ends_with(kEnd))
        return false;
    const std::string_view pid = file_name.substr(target_name.size() + 1, file_name.size() - target_name.size() - 1 - kEnd.size());
    return pid.find_first_not_of("0123456789") == std::string_view::npos;
}

void OutputFile::fail(const std::string& what)
{
    if (error_.empty())
        error_ = path_ + ": " + what + " (" + std::strerror(errno) + ")";
}

void OutputFile::write(const void* data, size_t size)
{
    if (file_ && ok() && std::fwrite(data, 1, size, file_) != size)
        fail("write failed");
}

void OutputFile::write_at(long offset, const void* data, size_t size)
{
    if (!file_ || !ok())
        return;
    if (std::fseek(file_, offset, SEEK_SET) != 0)
        fail("write failed");
    else
        write(data, size);
}

bool OutputFile::commit(bool to_disk)
{
    if (file_) {
        if (ok() && std::fflush(file_) != 0)
            fail("write failed");
        if (ok() && to_disk && !temp_.empty() && ::fsync(::fileno(file_)) != 0)
            fail("write failed");
        if (std::fclose(file_) != 0)
            fail("write failed");
        file_ = nullptr;
    }
    if (ok() && !temp_.empty()) {
        if (std::rename(temp_.c_str(), path_.c_str()) != 0)
            fail("cannot put the file in place");
        else
            temp_.clear();
    }
    return ok();
}

bool write_whole_file(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    OutputFile out(path);
    out.write(bytes, size);
    if (out.commit())
        return true;
    if (error)
        *error = out.error();
    return false;
}

}  // namespace lk
