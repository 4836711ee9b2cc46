// Clip files: damaged and hostile ones are refused by name before they can cost memory or
// time; every shipped clip still decodes to exactly what the whole-file decoder gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/audio/resample.h"
#include "platform/core/errors.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace lk {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string asset(const std::string& name) { return std::string(LK_SOURCE_DIR) + "/assets/" + name; }
// Besides shipped clips, the fuzz seeds hold stereo clips at 44.1 and 96 kHz (0.3 s of two
// tones, made with libvorbisenc).
std::string seed(const std::string& name) { return std::string(LK_SOURCE_DIR) + "/fuzz/corpus/clip/" + name; }

// Where each page of a well-framed Ogg file starts, and where its body starts.
struct Page {
    size_t at, body;
};
std::vector<Page> pages(const Bytes& b)
{
    std::vector<Page> out;
    for (size_t at = 0; at + 27 <= b.size();) {
        size_t body = at + 27 + b[at + 26], end = body;
        for (size_t i = 0; i < b[at + 26]; ++i)
            end += b[at + 27 + i];
        out.push_back({at, body});
        at = end;
    }
    return out;
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(Bytes& b, size_t at, uint64_t v)
{
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

std::string refusal(const std::function<void()>& load)
{
    try {
        load();
    } catch (const LoadError& e) {
        return e.what();
    }
    return "(loaded)";
}

class ClipFiles : public ::testing::Test {
protected:
    ClipFiles() : dir(::testing::TempDir() + "/lk_clip_test_" + std::to_string(::getpid())) { fs::create_directories(dir); }
    ~ClipFiles() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string write(const std::string& name, const Bytes& b)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    std::string dir;
};

// Offsets in an Ogg Vorbis file as libvorbis writes it: the identification header alone on
// page 0, the comment header opening page 1.
constexpr size_t kChannels = 28 + 11, kRate = 28 + 12, kBlockSizes = 28 + 28;

TEST_F(ClipFiles, DamagedOrHostileOggClipsAreRefusedByName)
{
    struct Case {
        const char* what;
        std::string base;
        std::function<void(Bytes&)> edit;
        bool fix_checksums;  // so the damage gets past the page checks
        std::string why;     // the message, after "PATH: not a usable Ogg Vorbis clip: ", starts so
    };
    const std::string pop = asset("fx/pop.ogg"), stereo = seed("stereo_44k.ogg");
    // pop.ogg: page 2 is its only audio page; 9,600 frames at 48 kHz.
    auto last = [](const Bytes& b) { return pages(b).back(); };
    auto comment = [](const Bytes& b) { return pages(b)[1].body; };
    const Case cases[] = {
        {"cut inside a page", pop, [](Bytes& b) { b.resize(pages(b)[2].at + 500); }, false, "truncated in page 2"},
        {"cut at a page boundary", pop, [](Bytes& b) { b.resize(pages(b)[2].at); }, false,
         "ends without an end-of-stream page (truncated?)"},
        {"a flipped byte, checksum left", pop, [&](Bytes& b) { b[last(b).body + 100] ^= 0x10; }, false,
         "page 2 is damaged (checksum mismatch)"},
        {"a flipped byte in the setup header, checksum fixed", pop,
         [&](Bytes& b) { b[comment(b) + 68 + 8] ^= 1; }, true, "setup header: codebook 0 has no sync pattern"},
        {"headers and no audio", pop, [](Bytes& b) {
             b.resize(pages(b)[2].at);
             b[pages(b)[1].at + 5] |= 4;  // end of stream
         }, true, "has no audio"},
        {"headers and no audio, stereo 44.1 kHz", stereo, [](Bytes& b) {
             b.resize(pages(b)[2].at);
             b[pages(b)[1].at + 5] |= 4;
         }, true, "has no audio"},
        {"3 channels", stereo, [](Bytes& b) { b[kChannels] = 3; }, true, "3 channels (1 or 2 supported)"},
        {"no channels", pop, [](Bytes& b) { b[kChannels] = 0; }, true, "0 channels (1 or 2 supported)"},
        {"rate 0", pop, [](Bytes& b) { put32(b, kRate, 0); }, true, "sample rate 0 Hz (8000 to 96000 supported)"},
        {"rate 1,000,000", stereo, [](Bytes& b) { put32(b, kRate, 1000000); }, true,
         "sample rate 1000000 Hz (8000 to 96000 supported)"},
        {"rate just over the top", pop, [](Bytes& b) { put32(b, kRate, 96001); }, true,
         "sample rate 96001 Hz (8000 to 96000 supported)"},
        {"block sizes the wrong way round", pop, [](Bytes& b) { b[kBlockSizes] = 0x8b; }, true,
         "block sizes 2048 and 256 (powers of two from 64 to 8192, short first)"},
        {"block size 32", pop, [](Bytes& b) { b[kBlockSizes] = 0xb5; }, true,
         "block sizes 32 and 2048 (powers of two from 64 to 8192, short first)"},
        // Refused from the pages, before any sample buffer exists.
        {"a granule position claiming 3 hours", pop, [&](Bytes& b) { put64(b, last(b).at + 6, 3ull * 3600 * 48000); },
         true, "lasts 10800 s, longer than the 120 s a clip may"},
        {"just over 2 minutes", stereo, [&](Bytes& b) { put64(b, last(b).at + 6, 120ull * 44100 + 1); }, true,
         "lasts 120 s, longer than the 120 s a clip may"},
        {"a granule position short of the audio", pop, [&](Bytes& b) { put64(b, last(b).at + 6, 1000); }, true,
         "decodes to more than the 1000 frames its pages declare"},
        {"a granule position beyond the audio", pop, [&](Bytes& b) { put64(b, last(b).at + 6, 9600 + 5000); }, true,
         "its audio stops at frame "},
        // Once 1.3 GB allocated and read for 4 s; once a null table freed in the decoder.
        {"a vendor string claiming 1.3 GB", pop, [&](Bytes& b) { put32(b, comment(b) + 7, 1300000000); }, true,
         "the comment header ends early"},
        {"a billion comments", pop, [&](Bytes& b) { put32(b, comment(b) + 11 + 52, 1u << 30); }, true,
         "1073741824 comments (at most 1024)"},
        {"a second logical stream", pop, [&](Bytes& b) { put32(b, last(b).at + 14, 7); }, true,
         "page 2 belongs to a second logical stream"},
        {"a page out of sequence", pop, [&](Bytes& b) { put32(b, last(b).at + 18, 5); }, true,
         "page 2 is out of sequence (a page is missing or out of place)"},
        {"a header packet among the audio", pop, [&](Bytes& b) { b[last(b).body] |= 1; }, true,
         "packet 3 is not an audio packet"},
        {"junk after the end", pop, [](Bytes& b) { b.push_back(0); }, false, "data after the end of the stream, at byte 4223"},
        {"not Ogg at all", pop, [](Bytes& b) { b[0] = 'X'; }, false, "not an Ogg file"},
    };
    for (const Case& c : cases) {
        Bytes b = read_bytes(c.base);
        ASSERT_FALSE(b.empty()) << c.base;
        c.edit(b);
        if (c.fix_checksums)
            ogg_refresh_crcs(b);
        const std::string path = write("damaged.ogg", b);
        const std::string expected = path + ": not a usable Ogg Vorbis clip: " + c.why;
        const std::string got = refusal([&] { decode_ogg(path); });
        EXPECT_EQ(got.substr(0, expected.size()), expected) << c.what;
    }
}

TEST_F(ClipFiles, AFileThatIsNoClipIsRefusedByNameBeforeReading)
{
    fs::create_directories(dir + "/x.ogg");
    fs::create_directories(dir + "/x.wav");
    ClipLibrary library(dir);
    EXPECT_EQ(refusal([&] { library.load("x.ogg"); }), dir + "/x.ogg: is a folder, not a clip file");
    EXPECT_EQ(refusal([&] { library.load("x.wav"); }), dir + "/x.wav: is a folder, not a clip file");
    EXPECT_EQ(refusal([&] { library.load("absent.ogg"); }), dir + "/absent.ogg: cannot open clip file");

    const std::string empty = write("empty.ogg", {});
    EXPECT_EQ(refusal([&] { decode_ogg(empty); }), empty + ": not a usable Ogg Vorbis clip: the file is empty");
    const std::string huge = write("huge.ogg", Bytes(ClipLimits::max_ogg_bytes + 1));
    EXPECT_EQ(refusal([&] { decode_ogg(huge); }), huge + ": clip file too large (8388609 bytes, at most 8388608)");
}

TEST_F(ClipFiles, DamagedWavClipsAreRefusedByName)
{
    // 44-byte header: channels at 22, rate at 24, block size at 32, data size at 40.
    const std::string good = dir + "/good.wav";
    write_wav(good, std::vector<int16_t>(2 * 441, 100), 44100, 2);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        std::string why;
    };
    const Case cases[] = {
        {"a data size of 4 GB", [](Bytes& b) { put32(b, 40, 0xffffff00u); }, "truncated chunk (declares 4294967040 bytes, 1764 follow)"},
        {"no data bytes", [](Bytes& b) {
             b.resize(44);
             put32(b, 40, 0);
         }, "has no audio"},
        {"less than one frame", [](Bytes& b) {
             b.resize(46);
             put32(b, 40, 2);
         }, "has no audio"},
        {"3 channels", [](Bytes& b) { b[22] = 3; }, "3 channels (1 or 2 supported)"},
        {"rate 1,000,000", [](Bytes& b) { put32(b, 24, 1000000); }, "sample rate 1000000 Hz (8000 to 96000 supported)"},
        {"a block size that does not match", [](Bytes& b) { b[32] = 2; }, "block size does not match the channel count"},
        {"8-bit samples", [](Bytes& b) { b[34] = 8; }, "only 16-bit PCM is supported"},
        {"cut in the header", [](Bytes& b) { b.resize(30); }, "truncated chunk (declares 16 bytes, 10 follow)"},
        {"only the RIFF header", [](Bytes& b) { b.resize(12); }, "no data chunk"},
        {"not RIFF", [](Bytes& b) { b[0] = 'X'; }, "no RIFF/WAVE header"},
    };
    for (const Case& c : cases) {
        Bytes b = read_bytes(good);
        c.edit(b);
        const std::string path = write("damaged.wav", b);
        EXPECT_EQ(refusal([&] { decode_wav(path); }), path + ": not a usable WAV clip: " + c.why) << c.what;
    }

    const std::string long_one = dir + "/long.wav";
    write_wav(long_one, std::vector<int16_t>(121 * 8000, 0), 8000, 1);
    EXPECT_EQ(refusal([&] { decode_wav(long_one); }),
              long_one + ": not a usable WAV clip: lasts 121 s, longer than the 120 s a clip may");
}

TEST_F(ClipFiles, WavClipsDecodeWhole)
{
    std::vector<int16_t> samples(2 * 441);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 73 - 30000);
    const std::string path = dir + "/stereo.wav";
    write_wav(path, samples, 44100, 2);
    const Clip clip = decode_wav(path);
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.sample_rate, 44100);
    EXPECT_EQ(clip.samples, samples);

    const Clip tiny = decode_wav(seed("tiny.wav"));
    EXPECT_EQ(tiny.frames(), 80u);
}

TEST(OggClips, EveryShippedClipDecodesToItsDeclaredLengthWithinItsBound)
{
    size_t clips = 0;
    for (const auto& e : fs::recursive_directory_iterator(std::string(LK_SOURCE_DIR) + "/assets")) {
        if (e.path().extension() != ".ogg")
            continue;
        ++clips;
        const Bytes bytes = read_bytes(e.path());
        const OggVorbisInfo info = check_ogg_vorbis(bytes, e.path());
        const Clip clip = decode_ogg(e.path());
        EXPECT_EQ(clip.channels, 1) << e.path();
        EXPECT_EQ(clip.sample_rate, 48000) << e.path();
        EXPECT_EQ(clip.frames(), info.frames) << e.path();
        EXPECT_LE(clip.samples.capacity(), (info.frames + 2048) * 1) << e.path();
    }
    EXPECT_GE(clips, 100u);
}

TEST(OggClips, SamplesAreExactlyThoseOfTheWholeFileDecoder)
{
    for (const std::string& path : {asset("fx/pop.ogg"), asset("loops/drums.ogg"), seed("stereo_44k.ogg"), seed("stereo_96k.ogg")}) {
        const Bytes bytes = read_bytes(path);
        int channels = 0, rate = 0;
        short* pcm = nullptr;
        const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &pcm);
        ASSERT_GT(frames, 0) << path;
        const std::vector<int16_t> expected(pcm, pcm + static_cast<size_t>(frames) * static_cast<size_t>(channels));
        std::free(pcm);

        const Clip clip = decode_ogg_bytes(bytes, path);
        EXPECT_EQ(clip.channels, channels) << path;
        EXPECT_EQ(clip.sample_rate, rate) << path;
        EXPECT_EQ(clip.samples, expected) << path;
    }
    const Clip stereo = decode_ogg(seed("stereo_44k.ogg"));
    EXPECT_EQ(stereo.channels, 2);
    EXPECT_EQ(stereo.sample_rate, 44100);
    EXPECT_EQ(stereo.frames(), 13230u);
}

// Clips converted to the rate the sound plays at, as they are decoded: their length to the
// nearest frame, their pitch kept, their channels apart, whatever way they are loaded.
TEST(ClipRate, ClipsComeAtTheOutputRateWithTheirPitchAndChannels)
{
    EXPECT_EQ(frames_at_rate(460800, 48000, 44100), 423360u) << "a loop of whole bars stays whole";
    EXPECT_EQ(frames_at_rate(13230, 44100, 48000), 14400u);
    EXPECT_EQ(frames_at_rate(1000, 48000, 48000), 1000u);
    // A 441 Hz tone on the left, silence on the right, at 44.1 kHz: one cycle every 100 frames.
    std::vector<int16_t> tone(2 * 44100);
    for (size_t i = 0; i < 44100; ++i)
        tone[2 * i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * 3.14159265358979 * 441.0 * i / 44100)));
    struct Case {
        int to;
    };
    for (const Case c : {Case{48000}, Case{22050}, Case{96000}}) {
        const std::vector<int16_t> out = resample(tone, 2, 44100, c.to);
        ASSERT_EQ(out.size(), 2 * frames_at_rate(44100, 44100, c.to)) << c.to;
        int rises = 0;
        double right = 0;
        for (size_t i = 1; i < out.size() / 2; ++i) {
            rises += out[2 * (i - 1)] < 0 && out[2 * i] >= 0;
            right = std::max(right, std::abs(static_cast<double>(out[2 * i + 1])));
        }
        EXPECT_NEAR(rises, 441, 1) << "the pitch at " << c.to << " Hz";
        EXPECT_EQ(right, 0) << "the channels stay apart at " << c.to << " Hz";
    }
    EXPECT_EQ(resample(tone, 2, 44100, 44100), tone);

    // Loaded by a library for a 48 kHz device: decoded at once, or as a slot decoded later.
    for (bool deferred : {false, true}) {
        ClipLibrary library(std::string(LK_SOURCE_DIR) + "/fuzz/corpus/clip");
        library.set_output_rate(48000);
        library.set_deferred(deferred);
        const ClipPtr clip = library.load("stereo_44k.ogg");
        EXPECT_EQ(clip->sample_rate, 48000) << deferred;
        EXPECT_EQ(clip->frames(), 14400u) << "known before it is decoded: " << deferred;
        library.finish_all();
        ASSERT_TRUE(clip->ready()) << deferred;
        EXPECT_EQ(clip->frames(), 14400u) << deferred;
        EXPECT_EQ(clip->channels, 2);
        const Clip original = decode_ogg(seed("stereo_44k.ogg"));
        EXPECT_NEAR(clip->length(), original.length(), 1.0 / 44100) << "the same length in seconds";
    }
}

}  // namespace
}  // namespace lk
