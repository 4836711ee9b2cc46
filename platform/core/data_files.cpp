#include "platform/core/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lk {

namespace {

const DataFiles* g_files = nullptr;

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

FileBytes DiskFiles::read(const std::string& path, size_t limit) const
{
    FileBytes out;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        out.fault = ReadFault::missing;
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        out.fault = ReadFault::folder;
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.fault = ReadFault::not_regular;
        return out;
    }
    // Without blocking, and checked again once open: the name may have been swapped for a
    // FIFO in between.
    const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        out.fault = ReadFault::missing;
        return out;
    }
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.fault = ReadFault::not_regular;
        return out;
    }
    out.size = static_cast<uintmax_t>(st.st_size);
    if (out.size > limit) {
        out.fault = ReadFault::too_large;
        return out;
    }
    out.bytes.resize(static_cast<size_t>(out.size));
    size_t got = 0;
    while (got < out.bytes.size()) {
        const ssize_t n = ::read(file.fd, out.bytes.data() + got, out.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            out.fault = ReadFault::unreadable;
            return out;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    out.bytes.resize(got);  // a file that shrank is read as it now is
    char more = 0;
    ssize_t extra;
    do
        extra = ::read(file.fd, &more, 1);
    while (extra < 0 && errno == EINTR);
    if (extra > 0)
        out.fault = ReadFault::changed;
    return out;
}

const DataFiles& data_files()
{
    static const DiskFiles disk;
    return g_files ? *g_files : disk;
}

void set_data_files(const DataFiles* files) { g_files = files; }

}  // namespace lk
