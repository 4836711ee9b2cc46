// Clip decoding: the input is probed and decoded as an Ogg Vorbis file and decoded as a WAV
// file, in memory.
// Random changes almost never keep Ogg's page checksums right, so when the input's last byte
// is odd every page's checksum is first recomputed: those inputs pass the page checks and
// reach the header checks and the decoder itself with hostile but well-formed pages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size > 0 && (data[size - 1] & 1))
        lk::ogg_refresh_crcs(bytes);
    // The page's quick look at a clip: never past the bytes, and never a slot out of bounds.
    try {
        const lk::OggVorbisInfo info = lk::probe_ogg_vorbis(bytes, "input.ogg");
        if (info.channels < 1 || info.channels > 2 || info.frames == 0)
            __builtin_trap();
    } catch (const lk::LoadError&) {
    }
    try {
        const lk::Clip clip = lk::decode_ogg_bytes(bytes, "input.ogg");
        if (clip.samples.empty() || clip.channels < 1 || clip.channels > 2)
            __builtin_trap();  // a clip that loads must hold audio
    } catch (const lk::LoadError&) {
    }
    try {
        const lk::Clip clip = lk::decode_wav_bytes({data, size}, "input.wav");
        if (clip.samples.empty() || clip.channels < 1 || clip.channels > 2)
            __builtin_trap();
    } catch (const lk::LoadError&) {
    }
    return 0;
}
