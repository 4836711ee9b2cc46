// Ogg Vorbis clips, decoded whole at load time with stb_vorbis (built into this file only).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/errors.h"

#include <stb/stb_vorbis.h>

namespace lk {

Clip decode_ogg(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw LoadError(path + ": cannot open clip file");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &pcm);
    if (frames < 0 || !pcm)
        throw LoadError(path + ": not a readable Ogg Vorbis file");
    Clip clip;
    clip.channels = channels;
    clip.sample_rate = rate;
    clip.samples.assign(pcm, pcm + static_cast<size_t>(frames) * static_cast<size_t>(channels));
    std::free(pcm);
    if (channels < 1 || channels > 2 || rate < 8000)
        throw LoadError(path + ": unsupported channel count or sample rate");
    return clip;
}

}  // namespace lk
