// Ogg Vorbis clips, decoded whole at load time with stb_vorbis (built into this file only).
// Nothing reaches the decoder unchecked: check_ogg_vorbis (clip.cpp, built with our warnings
// and sanitizers) walks every page and reads all three headers first, and the decoder then
// runs in a fixed arena and writes into a buffer sized from the checked length.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/errors.h"

#include <stb/stb_vorbis.h>

namespace lk {

namespace {

// The decoder's tables and scratch. The shipped clips need at most 180 KB, a stereo 44.1 kHz
// clip at top quality 220 KB.
constexpr int kArenaBytes = static_cast<int>(kOggArenaBytes);

struct Closer {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

// The scratch a packet's residue decode takes from the arena. stb_vorbis reserves it as if a
// residue of type 2 covered half a block, but it covers the whole of it; were the arena short,
// the allocation would fail and the decoder write through a null pointer.
size_t residue_scratch(const stb_vorbis& v)
{
    size_t most = static_cast<size_t>(v.blocksize_1) / 2 * sizeof(float);
    for (int i = 0; i < v.residue_count; ++i) {
        const Residue& r = v.residue_config[i];
        const auto size = static_cast<uint32_t>(v.residue_types[i] == 2 ? v.blocksize_1 : v.blocksize_1 / 2);
        const uint32_t begin = std::min(r.begin, size), end = std::min(r.end, size);
        const size_t parts = (end - begin) / r.part_size;
        const size_t bytes = static_cast<size_t>(v.channels) * (sizeof(void*) + parts * sizeof(uint8**));
        most = std::max(most, (bytes + 7) & ~size_t{7});
    }
    return most;
}

}  // namespace

Clip decode_ogg(const std::string& path)
{
    const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
    return decode_ogg_bytes(bytes, path);
}

Clip decode_ogg_bytes(std::span<const uint8_t> bytes, const std::string& name)
{
    OggArena arena;
    return decode_ogg_bytes(bytes, name, arena.get());
}

Clip decode_ogg_bytes(std::span<const uint8_t> bytes, const std::string& name, std::span<char> arena)
{
    const OggVorbisInfo info = check_ogg_vorbis(bytes, name);
    auto bad = [&](const std::string& why) { return LoadError(name + ": not a usable Ogg Vorbis clip: " + why); };
    if (arena.size() < kOggArenaBytes)
        throw bad("the decoder arena is smaller than " + std::to_string(kArenaBytes >> 10) + " KiB");

    // stb_vorbis fills a global CRC table on every open: one decode at a time, whichever
    // thread it runs on (the worker, or the main thread taking a clip it needs now).
    static std::mutex decoder;
    const std::lock_guard<std::mutex> one_at_a_time(decoder);
    const stb_vorbis_alloc alloc{arena.data(), kArenaBytes};
    int error = 0;
    const std::unique_ptr<stb_vorbis, Closer> v(
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &alloc));
    if (!v) {
        if (error == VORBIS_outofmem)
            throw bad("its decoder tables need more than " + std::to_string(kArenaBytes >> 10) + " KiB");
        throw bad("the decoder refuses its headers (error " + std::to_string(error) + ")");
    }
    if (static_cast<size_t>(v->temp_offset - v->setup_offset) < residue_scratch(*v))
        throw bad("its decoder scratch needs more than " + std::to_string(kArenaBytes >> 10) + " KiB");

    // Exactly the declared length, allocated once: the last page's granule position is where
    // the stream ends, so a tail past it is dropped and a short end stays silent. The output
    // never grows beyond what the checked headers allow, whatever the packets say.
    const auto channels = static_cast<size_t>(info.channels);
    const uint64_t slack = static_cast<uint64_t>(info.blocksize_long);
    const uint64_t most = info.frames + slack;
    Clip clip;
    clip.channels = info.channels;
    clip.sample_rate = info.sample_rate;
    clip.samples.assign(static_cast<size_t>(info.frames) * channels, 0);
    std::vector<short> frame(static_cast<size_t>(info.blocksize_long) * channels);
    uint64_t frames = 0;
    for (;;) {
        const int n = stb_vorbis_get_frame_short_interleaved(v.get(), info.channels, frame.data(),
                                                             static_cast<int>(frame.size()));
        if (n <= 0)
            break;
        const uint64_t at = frames;
        frames += static_cast<uint64_t>(n);
        if (frames > most)
            throw bad("decodes to more than the " + std::to_string(info.frames) + " frames its pages declare");
        if (at < info.frames) {
            const size_t keep = static_cast<size_t>(std::min<uint64_t>(frames, info.frames) - at) * channels;
            std::copy(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(keep),
                      clip.samples.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(at) * channels));
        }
    }
    if (const int e = stb_vorbis_get_error(v.get()); e != VORBIS__no_error)
        throw bad("damaged audio after frame " + std::to_string(frames) + " (decoder error " + std::to_string(e) + ")");
    if (frames == 0)
        throw bad("has no audio");
    if (frames + slack < info.frames)
        throw bad("its audio stops at frame " + std::to_string(frames) + " of the " + std::to_string(info.frames) +
                  " its pages declare");
    return clip;
}

}  // namespace lk
