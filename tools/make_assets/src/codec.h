#pragma once
// Ogg Vorbis in and out. Encoding is deterministic: fixed stream serial, no clock, no random.
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct EncodeOptions {
    float quality = 0.35f;  // libvorbisenc VBR quality, -0.1 .. 1.0
    uint32_t serial = 0;    // Ogg logical stream serial
    std::string title;
};

// Mono 16-bit PCM at kRate into a complete Ogg Vorbis file image.
std::vector<unsigned char> encode_vorbis(const std::vector<int16_t>& pcm, const EncodeOptions& options);

struct Decoded {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> pcm;  // first channel
    std::string error;
};

// Two independent decoders, so a length that only one of them honours is caught.
Decoded decode_with_stb(const std::string& path);
Decoded decode_with_vorbisfile(const std::string& path);

// A stable serial per asset path (FNV-1a), so streams differ from file to file yet never
// from run to run.
uint32_t serial_for(const std::string& name);

}  // namespace assets
