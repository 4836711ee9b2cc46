#pragma once
// A file the program writes (a recording, a picture): every write is checked, and a failure
// (a full disk, a folder that cannot be written) never leaves a partial file under the asked
// name. A regular file is written beside its name and renamed over it once whole; a device
// or a pipe (/dev/full, /dev/stdout) is written directly, its errors reported all the same.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace lk {

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();  // abandons the file unless commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False once anything failed (opening included); error() says what.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void write(const void* data, size_t size);
    // Writes at a byte offset from the start (a header filled in at the end).
    void write_at(long offset, const void* data, size_t size);
    // Flushes, closes and puts the file under its name; false (and nothing under the name
    // that was not there) on any failure. `to_disk`: the bytes reach the disk before the file
    // takes the name, so a power cut leaves the old file or the new one, whole.
    bool commit(bool to_disk = false);
    // Whether `file_name` is the name a writer's part of `target_name` takes beside it
    // ("settings.json.1234.part": the target's name, the writer's process id, "part").
    static bool is_part_of(std::string_view file_name, std::string_view target_name);

private:
    void fail(const std::string& what);
    std::string path_, temp_;  // temp_ empty: written directly
    std::FILE* file_ = nullptr;
    std::string error_;
};

// The whole of `bytes` as the file at `path`; false with the reason on failure.
bool write_whole_file(const std::string& path, const void* bytes, size_t size, std::string* error);

}  // namespace lk
