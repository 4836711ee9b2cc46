#pragma once
// Decoded audio clips and the library that loads them by asset name.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lk {

// Decoded PCM, 16-bit interleaved. Immutable once made, shared by every player that holds it.
struct Clip {
    std::string name;
    int sample_rate = 48000;
    int channels = 1;
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    float length() const { return static_cast<float>(static_cast<double>(frames()) / sample_rate); }

    // A silent clip of the given length; used by tests and as a placeholder.
    static std::shared_ptr<const Clip> silence(std::string name, double seconds, int rate = 48000);
};

using ClipPtr = std::shared_ptr<const Clip>;

// Reads a clip file into PCM; throws LoadError naming the file on any fault.
using ClipDecoder = std::function<Clip(const std::string& path)>;

// Loads clips by asset name ("sounds/bell.ogg") relative to the assets folder, once each.
class ClipLibrary {
public:
    explicit ClipLibrary(std::string assets_dir);
    void add_decoder(const std::string& extension, ClipDecoder decoder);
    // Throws LoadError ("assets/x.ogg: ...") when the file is missing or unreadable.
    ClipPtr load(const std::string& name);
    const std::string& assets_dir() const { return dir_; }

private:
    std::string dir_;
    std::map<std::string, ClipDecoder> decoders_;
    std::map<std::string, ClipPtr> cache_;
};

// What any clip file may be. A file is refused by name before it is decoded when it breaks one
// of these, so a damaged or hostile file costs bounded memory and time: at most
// max_seconds * max_rate * 2 channels of 16-bit samples (46 MB) plus the file itself.
struct ClipLimits {
    static constexpr double max_seconds = 120.0;  // the longest shipped clip is 10.3 s
    static constexpr int min_rate = 8000;
    static constexpr int max_rate = 96000;
    static constexpr int max_channels = 2;
    static constexpr size_t max_ogg_bytes = size_t{8} << 20;   // 2 minutes at 500 kbit/s
    static constexpr size_t max_wav_bytes = size_t{48} << 20;  // 2 minutes at 96 kHz stereo
};

// Reads a whole clip file. Throws LoadError naming the file when it is missing, a folder or
// anything but a regular file, or larger than max_bytes (checked before reading).
std::vector<uint8_t> read_clip_file(const std::string& path, size_t max_bytes);

// 16-bit PCM WAV, mono or stereo. The _bytes forms decode a file already in memory; name is
// only used in messages.
Clip decode_wav(const std::string& path);
Clip decode_wav_bytes(std::span<const uint8_t> bytes, const std::string& name);
// Ogg Vorbis, decoded to 16-bit PCM with memory bounded by the checked headers.
Clip decode_ogg(const std::string& path);
Clip decode_ogg_bytes(std::span<const uint8_t> bytes, const std::string& name);

// What check_ogg_vorbis learnt from a file's pages and headers.
struct OggVorbisInfo {
    int channels = 0;
    int sample_rate = 0;
    int blocksize_short = 0;
    int blocksize_long = 0;
    uint64_t frames = 0;       // the last page's granule position
    size_t audio_packets = 0;  // non-empty ones
};
// Checks an Ogg Vorbis file before any decoder reads it: every page (framing, checksum, one
// logical stream in sequence, begin and end flags), the three headers against the Vorbis I
// rules and ClipLimits, and the first byte of every audio packet. Throws LoadError
// "NAME: not a usable Ogg Vorbis clip: WHY".
OggVorbisInfo check_ogg_vorbis(std::span<const uint8_t> bytes, const std::string& name);
// Rewrites the checksum of every page in place, up to the first one that is not well framed;
// returns how many were rewritten. For tools and tests that edit pages.
size_t ogg_refresh_crcs(std::span<uint8_t> bytes);

// Writes 16-bit PCM WAV as it comes and fixes the header sizes on close.
class WavWriter {
public:
    WavWriter(const std::string& path, int rate, int channels);  // throws LoadError
    ~WavWriter();
    void write(const float* interleaved, size_t frames);
    void close();

private:
    std::FILE* file_ = nullptr;
    int channels_;
    uint64_t data_bytes_ = 0;
};
void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels);

}  // namespace lk
