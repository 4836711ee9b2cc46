// The song file's parser on the input as the file's text.
#include <cstdint>
#include <string_view>

#include "app/lessons/song_book.h"
#include "platform/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const lk::SongBook book =
            lk::SongBook::parse(std::string_view(reinterpret_cast<const char*>(data), size), "songs.json");
        (void)book.titles();
    } catch (const lk::LoadError&) {
    }
    return 0;
}
