#pragma once
// Decoded audio clips and the library that loads them by asset name.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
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

// Loads clips by asset name ("instruments/piano/C3.ogg") relative to the assets folder, once each.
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

// 16-bit PCM WAV, mono or stereo.
Clip decode_wav(const std::string& path);
// Ogg Vorbis, decoded to 16-bit PCM.
Clip decode_ogg(const std::string& path);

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
