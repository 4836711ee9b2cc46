// WAV clips: reading them (16-bit PCM, mono or stereo) and writing the app's sound out.
#include <array>
#include <cstring>
#include <fstream>

#include "platform/audio/clip_format.h"
#include "platform/core/errors.h"

namespace lk {

using namespace clip_format;

Clip decode_wav(const std::string& path)
{
    const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_wav_bytes);
    return decode_wav_bytes(bytes, path);
}

Clip decode_wav_bytes(std::span<const uint8_t> bytes, const std::string& name)
{
    auto bad = [&](const std::string& why) { return LoadError(name + ": not a usable WAV clip: " + why); };
    if (bytes.size() > ClipLimits::max_wav_bytes)
        throw bad("larger than " + std::to_string(ClipLimits::max_wav_bytes) + " bytes");
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw bad("no RIFF/WAVE header");
    Clip clip;
    bool have_fmt = false;
    size_t pos = 12;
    while (bytes.size() - pos >= 8) {
        const unsigned char* h = bytes.data() + pos;
        const uint32_t size = le32(h + 4);
        const size_t body = pos + 8;
        if (size > bytes.size() - body)
            throw bad("truncated chunk (declares " + std::to_string(size) + " bytes, " +
                      std::to_string(bytes.size() - body) + " follow)");
        if (std::memcmp(h, "fmt ", 4) == 0 && !have_fmt) {
            if (size < 16)
                throw bad("short fmt chunk");
            const unsigned char* f = bytes.data() + body;
            if (le16(f) != 1 || le16(f + 14) != 16)
                throw bad("only 16-bit PCM is supported");
            clip.channels = le16(f + 2);
            if (clip.channels < 1 || clip.channels > ClipLimits::max_channels)
                throw bad(bad_channels(static_cast<uint64_t>(clip.channels)));
            if (!rate_ok(le32(f + 4)))
                throw bad(bad_rate(le32(f + 4)));
            clip.sample_rate = static_cast<int>(le32(f + 4));
            if (le16(f + 12) != 2 * clip.channels)
                throw bad("block size does not match the channel count");
            have_fmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (!have_fmt)
                throw bad("data before fmt");
            const size_t frames = size / (2 * static_cast<size_t>(clip.channels));
            if (frames == 0)
                throw bad("has no audio");
            if (too_long(frames, clip.sample_rate))
                throw bad(lasts(frames, clip.sample_rate));
            clip.samples.resize(frames * static_cast<size_t>(clip.channels));
            for (size_t i = 0; i < clip.samples.size(); ++i)
                clip.samples[i] = static_cast<int16_t>(le16(bytes.data() + body + 2 * i));
            return clip;
        }
        pos = body + size;
        if (size & 1) {
            if (pos == bytes.size())
                break;
            ++pos;
        }
    }
    throw bad("no data chunk");
}

void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw LoadError(path + ": cannot write");
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto put16 = [&](uint16_t v) { out.put(static_cast<char>(v & 0xff)); out.put(static_cast<char>(v >> 8)); };
    const auto data = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(36 + data);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate * channels * 2));
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    out.write("data", 4);
    put32(data);
    for (int16_t s : samples)
        put16(static_cast<uint16_t>(s));
    if (!out)
        throw LoadError(path + ": write failed");
}

namespace {

// A 16-bit PCM header with its lengths zero (filled in once the samples are all there).
std::array<unsigned char, 44> wav_header(int rate, int channels)
{
    std::array<unsigned char, 44> h = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    auto put32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) h[static_cast<size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i)); };
    h[22] = static_cast<unsigned char>(channels);
    put32(24, static_cast<uint32_t>(rate));
    put32(28, static_cast<uint32_t>(rate * channels * 2));
    h[32] = static_cast<unsigned char>(channels * 2);
    h[34] = 16;
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    return h;
}

int16_t pcm16(float v)
{
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<int16_t>(v * 32767.0f + (v >= 0 ? 0.5f : -0.5f));
}

}  // namespace

WavWriter::WavWriter(const std::string& path, int rate, int channels)
    : file_(std::make_unique<OutputFile>(path)), channels_(channels)
{
    if (!file_->ok())
        throw LoadError(file_->error());
    const auto h = wav_header(rate, channels);
    file_->write(h.data(), h.size());
}

WavBuffer::WavBuffer(int rate, int channels) : channels_(channels)
{
    const auto h = wav_header(rate, channels);
    bytes_.assign(h.begin(), h.end());
}

void WavBuffer::write(const float* interleaved, size_t frames)
{
    const size_t n = frames * static_cast<size_t>(channels_);
    for (size_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint16_t>(pcm16(interleaved[i]));
        bytes_.push_back(static_cast<uint8_t>(v & 0xff));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
}

const std::vector<uint8_t>& WavBuffer::bytes()
{
    const auto data = static_cast<uint32_t>(bytes_.size() - 44);
    for (int i = 0; i < 4; ++i) {
        bytes_[static_cast<size_t>(4 + i)] = static_cast<uint8_t>((36 + data) >> (8 * i));
        bytes_[static_cast<size_t>(40 + i)] = static_cast<uint8_t>(data >> (8 * i));
    }
    return bytes_;
}

WavWriter::~WavWriter() { close(); }

void WavWriter::write(const float* interleaved, size_t frames)
{
    if (!file_)
        return;
    int16_t buf[1024];
    size_t n = frames * static_cast<size_t>(channels_);
    while (n > 0) {
        const size_t m = n < 1024 ? n : 1024;
        for (size_t i = 0; i < m; ++i)
            buf[i] = pcm16(interleaved[i]);
        file_->write(buf, 2 * m);
        data_bytes_ += 2 * m;
        interleaved += m;
        n -= m;
    }
}

bool WavWriter::close(std::string* error)
{
    if (!file_)
        return true;
    auto put32 = [&](long at, uint32_t v) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        file_->write_at(at, b, 4);
    };
    put32(4, static_cast<uint32_t>(36 + data_bytes_));
    put32(40, static_cast<uint32_t>(data_bytes_));
    const bool ok = file_->commit();
    if (!ok && error)
        *error = file_->error();
    file_.reset();
    return ok;
}

}  // namespace lk
