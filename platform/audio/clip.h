#pragma once
// Decoded audio clips and the library that loads them by asset name.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/output_file.h"

namespace lk {

// Decoded PCM, 16-bit interleaved, shared by every player that holds it. A clip the library
// decodes in the background is handed out at once as a slot: its name, rate, channels and
// length are known from the checked headers, and its samples come later. Once ready the
// samples never change; before that they must not be read (ready() publishes them).
struct Clip {
    enum class State : uint8_t { ready, pending, failed };

    std::string name;
    int sample_rate = 48000;
    int channels = 1;
    std::vector<int16_t> samples;

    Clip() = default;
    Clip(const Clip& other) { *this = other; }
    Clip& operator=(const Clip& other);
    Clip(Clip&& other) noexcept { *this = std::move(other); }
    Clip& operator=(Clip&& other) noexcept;

    bool ready() const { return state_.load(std::memory_order_acquire) == State::ready; }
    bool failed() const { return state_.load(std::memory_order_acquire) == State::failed; }
    // Known before the samples: a slot's length is the one its headers declare, and decoding
    // makes exactly that many frames.
    size_t frames() const
    {
        return ready() ? (channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0) : declared_frames_;
    }
    float length() const { return static_cast<float>(static_cast<double>(frames()) / sample_rate); }
    // Why a slot failed to decode; read only once failed().
    const std::string& error() const { return error_; }

    // A silent clip of the given length; used by tests and as a placeholder.
    static std::shared_ptr<const Clip> silence(std::string name, double seconds, int rate = 48000);

    // A slot whose samples are still to come.
    static std::shared_ptr<Clip> pending(std::string name, int rate, int channels, size_t frames);
    // The decoder's side, called once: publishes the samples (or the failure) to every
    // thread that then sees ready() (or failed()).
    void fill(std::vector<int16_t> decoded);
    void fail(std::string why);

private:
    std::atomic<State> state_{State::ready};
    size_t declared_frames_ = 0;
    std::string error_;
};

using ClipPtr = std::shared_ptr<const Clip>;

// Reads a clip file into PCM; throws LoadError naming the file on any fault.
using ClipDecoder = std::function<Clip(const std::string& path)>;

class DecodeQueue;

// The Ogg decoder's scratch (kOggArenaBytes, declared below), made on first use and kept: one
// per thread that decodes. Left uninitialised, so only the pages the decoder touches count.
class OggArena {
public:
    std::span<char> get();

private:
    std::unique_ptr<char[]> bytes_;
};

// Loads clips by asset name ("sounds/bell.ogg") relative to the assets folder, once each.
//
// By default a clip is decoded when it is loaded. With set_deferred(true), an Ogg clip is
// read and checked (check_ogg_vorbis) at load, so a damaged file is still refused by name
// then, and handed out as a pending slot; whoever drives the queue (decode_next(): a
// DecodeThread, or a host's idle loop) decodes the slots in the queue's order. A decode that
// fails after the check passed leaves its clip failed and silent, and take_failures() says so.
class ClipLibrary {
public:
    explicit ClipLibrary(std::string assets_dir);
    ~ClipLibrary();
    void add_decoder(const std::string& extension, ClipDecoder decoder);
    // Throws LoadError ("assets/x.ogg: ...") when the file is missing or unreadable, unless
    // damaged clips are set to be silent.
    ClipPtr load(const std::string& name);
    // A running app plays on without a clip it cannot read: the file missing, damaged or
    // refused by its check gives a failed slot, silent, that take_failures() names once. A clip
    // of a kind no decoder reads is still a LoadError (the scene file is wrong).
    void set_damaged_silent(bool on) { damaged_silent_ = on; }
    const std::string& assets_dir() const { return dir_; }

    // ---- background decoding
    void set_deferred(bool on) { deferred_ = on; }
    // Clips are converted to this rate when they are decoded (0: each keeps its own), so the
    // mixer never resamples them. Set before any clip is loaded.
    void set_output_rate(int rate) { output_rate_ = rate; }
    int output_rate() const { return output_rate_; }
    // Deferred: whether load checks each file whole (the default) or only reads what its slot
    // needs (probe_ogg_vorbis), leaving the whole check to the decode.
    void set_check_at_load(bool on) { check_at_load_ = on; }
    bool deferred() const { return deferred_; }
    // The order of the pending slots (tiers, moves to the front).
    DecodeQueue& queue() { return *queue_; }
    // Takes the most urgent pending slot and decodes it with `arena` (at least
    // kOggArenaBytes); with `wait`, blocks until there is one or the queue closes. False when
    // there was nothing to decode.
    bool decode_next(OggArena& arena, bool wait);
    // A clip is wanted now (a player was asked to play it): it goes to the front of the
    // queue; with finish_when_needed, it is decoded here and now, or waited for when a worker
    // already has it, so what is heard never depends on a worker's timing.
    void need(const Clip& clip);
    void set_finish_when_needed(bool on) { finish_when_needed_ = on; }
    // Decodes what is left on this thread, then waits for any worker still on a clip.
    void finish_all();
    // Messages of decodes that failed since the last call.
    std::vector<std::string> take_failures();

    // ---- clips whose files come later (a page that downloads them after its first frame)
    struct Coming {
        int sample_rate = 0;
        int channels = 0;
        uint64_t frames = 0;
    };
    // Deferred: `name` is not in the folder yet. load() hands out its slot at once, from these
    // figures, ranked like any other but not decoded before arrived(name).
    void expect(const std::string& name, Coming figures);
    // The file of an expected clip is in the folder now: checked as load() checks a file, and
    // handed to the decoder; one that does not match its figures leaves its clip failed
    // (take_failures says so). False for a name that was not expected.
    bool arrived(const std::string& name);
    bool coming(const std::string& name) const { return coming_.count(name) != 0; }

private:
    std::shared_ptr<Clip> load_file(const std::string& name, const std::string& path, const ClipDecoder& decoder);
    void decode_job(std::shared_ptr<Clip> slot, const std::string& path, OggArena& arena);
    void to_output_rate(Clip& clip) const;

    std::string dir_;
    std::map<std::string, ClipDecoder> decoders_;
    std::map<std::string, ClipPtr> cache_;
    std::set<std::string> reported_;  // failures already taken
    std::map<std::string, Coming> coming_;
    bool deferred_ = false;
    int output_rate_ = 0;
    bool check_at_load_ = true;
    bool finish_when_needed_ = false;
    bool damaged_silent_ = false;
    std::unique_ptr<DecodeQueue> queue_;
    OggArena main_arena_;  // for the clips the calling thread decodes itself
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
// Exactly as many frames as the last page's granule position declares (the decoder's tail
// past it is dropped, a short end is padded with silence), in a buffer of exactly that size.
Clip decode_ogg(const std::string& path);
Clip decode_ogg_bytes(std::span<const uint8_t> bytes, const std::string& name);
// The same with the caller's decoder arena (at least kOggArenaBytes), reused clip after clip.
inline constexpr size_t kOggArenaBytes = size_t{1} << 20;
Clip decode_ogg_bytes(std::span<const uint8_t> bytes, const std::string& name, std::span<char> arena);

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
// What a clip's slot needs, read from the first page (channels, rate) and the last one (its
// granule position, the length), with nothing else checked: for a start that cannot wait for
// every page (the browser's). The decoder checks the whole file before it reads it, so a file
// damaged elsewhere fails then, and plays as a failed clip. Throws LoadError as the check does
// for a file that is not an Ogg Vorbis clip within ClipLimits at all.
OggVorbisInfo probe_ogg_vorbis(std::span<const uint8_t> bytes, const std::string& name);
// Rewrites the checksum of every page in place, up to the first one that is not well framed;
// returns how many were rewritten. For tools and tests that edit pages.
size_t ogg_refresh_crcs(std::span<uint8_t> bytes);

// Writes 16-bit PCM WAV as it comes and fixes the header sizes on close.
// Streams 16-bit PCM into a WAV file, whole or not at all (see OutputFile).
class WavWriter {
public:
    WavWriter(const std::string& path, int rate, int channels);  // throws LoadError
    ~WavWriter();
    void write(const float* interleaved, size_t frames);
    // Fills in the lengths and puts the file under its name; false, with the reason, when a
    // write failed (the file is then not there).
    bool close(std::string* error = nullptr);

private:
    std::unique_ptr<OutputFile> file_;
    int channels_;
    uint64_t data_bytes_ = 0;
};
void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels);

// A 16-bit PCM WAV file built in memory, as WavWriter writes one: for a file handed to the
// user rather than written under a path of ours.
class WavBuffer {
public:
    WavBuffer(int rate, int channels);
    void write(const float* interleaved, size_t frames);
    // The whole file, its lengths filled in.
    const std::vector<uint8_t>& bytes();
    uint64_t frames() const { return (bytes_.size() - 44) / (2 * static_cast<size_t>(channels_)); }

private:
    std::vector<uint8_t> bytes_;
    int channels_;
};

}  // namespace lk
