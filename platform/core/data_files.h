#pragma once
// How the engine reads its data files (clips, scene files, the song catalogue, the theme, the
// font): through one reader, so a backend whose data is no folder on disk (an APK's assets, a
// downloaded pack) installs its own and the loaders stay as they are. Each loader gives the
// limit it enforces and turns a fault into its own LoadError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lk {

enum class ReadFault {
    none,
    missing,      // no such file, or it cannot be opened
    folder,       // a folder where a file should be
    not_regular,  // a FIFO, a device or a socket: refused before it is opened, so nothing blocks
    too_large,    // more than the limit (size tells how much)
    unreadable,   // a read failed
    changed,      // it grew while it was read
};

struct FileBytes {
    std::vector<uint8_t> bytes;
    ReadFault fault = ReadFault::none;
    uintmax_t size = 0;  // the file's size, also when it is too large
};

class DataFiles {
public:
    virtual ~DataFiles() = default;
    // The whole file at `path` (as the loaders name it: the data folder joined with the
    // file's place in it), refused past `limit` bytes. Called from the decoding worker too.
    virtual FileBytes read(const std::string& path, size_t limit) const = 0;
};

// The file system: only regular files are opened, and a file is read whole at its size.
class DiskFiles final : public DataFiles {
public:
    FileBytes read(const std::string& path, size_t limit) const override;
};

// The reader every loader uses: the disk, unless a backend installed its own (before anything
// loads; null puts the disk back). It must outlive every load.
const DataFiles& data_files();
void set_data_files(const DataFiles* files);

}  // namespace lk
