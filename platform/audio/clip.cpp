#include "platform/audio/clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/audio/decode_queue.h"
#include "platform/audio/resample.h"
#include "platform/core/errors.h"

namespace lk {

Clip& Clip::operator=(const Clip& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    sample_rate = other.sample_rate;
    channels = other.channels;
    samples = other.samples;
    state_.store(other.state_.load(std::memory_order_acquire), std::memory_order_release);
    declared_frames_ = other.declared_frames_;
    error_ = other.error_;
    return *this;
}

Clip& Clip::operator=(Clip&& other) noexcept
{
    if (this == &other)
        return *this;
    name = std::move(other.name);
    sample_rate = other.sample_rate;
    channels = other.channels;
    samples = std::move(other.samples);
    state_.store(other.state_.load(std::memory_order_acquire), std::memory_order_release);
    declared_frames_ = other.declared_frames_;
    error_ = std::move(other.error_);
    return *this;
}

std::shared_ptr<const Clip> Clip::silence(std::string name, double seconds, int rate)
{
    auto c = std::make_shared<Clip>();
    c->name = std::move(name);
    c->sample_rate = rate;
    c->channels = 1;
    c->samples.assign(static_cast<size_t>(seconds * rate + 0.5), 0);
    return c;
}

std::shared_ptr<Clip> Clip::pending(std::string name, int rate, int channels, size_t frames)
{
    auto c = std::make_shared<Clip>();
    c->name = std::move(name);
    c->sample_rate = rate;
    c->channels = channels;
    c->declared_frames_ = frames;
    c->state_.store(State::pending, std::memory_order_relaxed);
    return c;
}

void Clip::fill(std::vector<int16_t> decoded)
{
    samples = std::move(decoded);
    state_.store(State::ready, std::memory_order_release);
}

void Clip::fail(std::string why)
{
    error_ = std::move(why);
    state_.store(State::failed, std::memory_order_release);
}

std::span<char> OggArena::get()
{
    if (!bytes_)
        bytes_.reset(new char[kOggArenaBytes]);
    return {bytes_.get(), kOggArenaBytes};
}

ClipLibrary::ClipLibrary(std::string assets_dir) : dir_(std::move(assets_dir)), queue_(std::make_unique<DecodeQueue>())
{
    add_decoder("wav", decode_wav);
    add_decoder("ogg", decode_ogg);
}

ClipLibrary::~ClipLibrary() = default;

void ClipLibrary::add_decoder(const std::string& extension, ClipDecoder decoder)
{
    decoders_[extension] = std::move(decoder);
}

ClipPtr ClipLibrary::load(const std::string& name)
{
    if (auto it = cache_.find(name); it != cache_.end())
        return it->second;
    const std::string path = dir_ + "/" + name;
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto dec = decoders_.find(ext);
    if (dec == decoders_.end())
        throw LoadError(path + ": no decoder for '." + ext + "' clips");
    std::shared_ptr<Clip> clip;
    if (const auto c = coming_.find(name); deferred_ && c != coming_.end()) {
        const int rate = output_rate_ > 0 ? output_rate_ : c->second.sample_rate;
        clip = Clip::pending(name, rate, c->second.channels,
                             frames_at_rate(static_cast<size_t>(c->second.frames), c->second.sample_rate, rate));
        queue_->push(clip, path, DecodeQueue::kLastTier, true);
    } else if (deferred_ && ext == "ogg") {
        // The check at load refuses a bad file by name; the bytes are read again when the
        // clip is decoded, so the files are not all held at once.
        const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
        const OggVorbisInfo info = check_at_load_ ? check_ogg_vorbis(bytes, path) : probe_ogg_vorbis(bytes, path);
        const int rate = output_rate_ > 0 ? output_rate_ : info.sample_rate;
        clip = Clip::pending(name, rate, info.channels,
                             frames_at_rate(static_cast<size_t>(info.frames), info.sample_rate, rate));
        queue_->push(clip, path);
    } else {
        Clip decoded = dec->second(path);
        to_output_rate(decoded);
        clip = std::make_shared<Clip>(std::move(decoded));
        clip->name = name;
    }
    cache_[name] = clip;
    return clip;
}

void ClipLibrary::to_output_rate(Clip& clip) const
{
    if (output_rate_ <= 0 || clip.sample_rate == output_rate_)
        return;
    clip.samples = resample(clip.samples, clip.channels, clip.sample_rate, output_rate_);
    clip.sample_rate = output_rate_;
}

void ClipLibrary::decode_job(std::shared_ptr<Clip> slot, const std::string& path, OggArena& arena)
{
    try {
        const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
        Clip decoded = decode_ogg_bytes(bytes, path, arena.get());
        to_output_rate(decoded);
        if (decoded.channels != slot->channels || decoded.sample_rate != slot->sample_rate ||
            decoded.frames() != slot->frames())
            throw LoadError(path + ": changed after it was checked");
        slot->fill(std::move(decoded.samples));
    } catch (const std::exception& e) {
        slot->fail(e.what());
    }
}

bool ClipLibrary::decode_next(OggArena& arena, bool wait)
{
    std::optional<DecodeQueue::Job> job = wait ? queue_->wait_next() : queue_->next();
    if (!job)
        return false;
    decode_job(job->clip, job->path, arena);
    queue_->done(*job);
    return true;
}

void ClipLibrary::expect(const std::string& name, Coming figures) { coming_[name] = figures; }

bool ClipLibrary::arrived(const std::string& name)
{
    const auto c = coming_.find(name);
    if (c == coming_.end())
        return false;
    const Coming want = c->second;
    coming_.erase(c);
    const auto slot = cache_.find(name);
    if (slot == cache_.end())
        return true;  // not loaded yet: load() finds the file
    const std::string path = dir_ + "/" + name;
    try {
        const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
        const OggVorbisInfo info = check_at_load_ ? check_ogg_vorbis(bytes, path) : probe_ogg_vorbis(bytes, path);
        if (info.sample_rate != want.sample_rate || info.channels != want.channels || info.frames != want.frames)
            throw LoadError(path + ": not the clip the site's list describes (" + std::to_string(info.channels) + " ch, " +
                            std::to_string(info.sample_rate) + " Hz, " + std::to_string(info.frames) + " frames)");
        queue_->release(*slot->second);
    } catch (const std::exception& e) {
        if (std::optional<DecodeQueue::Job> job = queue_->drop(*slot->second))
            job->clip->fail(e.what());
    }
    return true;
}

void ClipLibrary::need(const Clip& clip)
{
    if (!clip.ready() && !clip.failed()) {
        if (!finish_when_needed_ || coming(clip.name)) {
            queue_->to_front(clip);
            return;
        }
        if (std::optional<DecodeQueue::Job> job = queue_->take(clip)) {
            decode_job(job->clip, job->path, main_arena_);
            queue_->done(*job);
        }
    }
}

void ClipLibrary::finish_all()
{
    while (decode_next(main_arena_, false)) {
    }
    queue_->wait_workers();
}

std::vector<std::string> ClipLibrary::take_failures()
{
    std::vector<std::string> out;
    for (auto& [name, clip] : cache_)
        if (clip->failed() && reported_.insert(name).second)
            out.push_back(clip->error() + "; the clip stays silent");
    return out;
}

namespace {

uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint64_t le64(const unsigned char* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

// The refusals both formats share.
static_assert(ClipLimits::max_channels == 2);
std::string bad_channels(uint64_t channels) { return std::to_string(channels) + " channels (1 or 2 supported)"; }
std::string bad_rate(uint64_t rate)
{
    return "sample rate " + std::to_string(rate) + " Hz (" + std::to_string(ClipLimits::min_rate) + " to " +
           std::to_string(ClipLimits::max_rate) + " supported)";
}
bool rate_ok(uint64_t rate)
{
    return rate >= static_cast<uint64_t>(ClipLimits::min_rate) && rate <= static_cast<uint64_t>(ClipLimits::max_rate);
}
bool too_long(uint64_t frames, int rate) { return static_cast<double>(frames) > ClipLimits::max_seconds * rate; }
std::string lasts(uint64_t frames, int rate)
{
    return "lasts " + std::to_string(frames / static_cast<uint64_t>(rate)) + " s, longer than the " +
           std::to_string(static_cast<int>(ClipLimits::max_seconds)) + " s a clip may";
}

}  // namespace

std::vector<uint8_t> read_clip_file(const std::string& path, size_t max_bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st))
        throw LoadError(path + ": cannot open clip file");
    // An ifstream opens a folder without complaint and reads it as empty.
    if (fs::is_directory(st))
        throw LoadError(path + ": is a folder, not a clip file");
    if (!fs::is_regular_file(st))
        throw LoadError(path + ": not a regular file");
    const uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw LoadError(path + ": cannot open clip file");
    if (size > max_bytes)
        throw LoadError(path + ": clip file too large (" + std::to_string(size) + " bytes, at most " +
                        std::to_string(max_bytes) + ")");
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw LoadError(path + ": cannot open clip file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    if (std::ferror(file.get()))
        throw LoadError(path + ": cannot read clip file");
    if (std::fgetc(file.get()) != EOF)
        throw LoadError(path + ": clip file changed while it was read");
    return bytes;
}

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

namespace {

// Ogg's CRC-32 (polynomial 0x04c11db7, not reflected, no initial or final xor), four bytes a
// step: the app checks every page of ~120 clips at start.
struct OggCrc {
    uint32_t table[4][256];
    OggCrc()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r << 1) ^ ((r & 0x80000000u) ? 0x04c11db7u : 0u);
            table[0][i] = r;
        }
        for (int k = 1; k < 4; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                table[k][i] = (table[k - 1][i] << 8) ^ table[0][table[k - 1][i] >> 24];
    }
    uint32_t update(uint32_t crc, const uint8_t* p, size_t n) const
    {
        for (; n >= 4; n -= 4, p += 4) {
            crc ^= (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
            crc = table[3][crc >> 24] ^ table[2][(crc >> 16) & 0xff] ^ table[1][(crc >> 8) & 0xff] ^ table[0][crc & 0xff];
        }
        for (; n > 0; --n, ++p)
            crc = (crc << 8) ^ table[0][(crc >> 24) ^ *p];
        return crc;
    }
    // The checksum of a whole page, computed with its own checksum field read as zero.
    uint32_t page(const uint8_t* page, size_t n) const
    {
        static constexpr uint8_t zeros[4] = {0, 0, 0, 0};
        uint32_t crc = update(0, page, 22);
        crc = update(crc, zeros, 4);
        return update(crc, page + 26, n - 26);
    }
};

const OggCrc& ogg_crc()
{
    static const OggCrc crc;
    return crc;
}

// The length of one well-framed page at the front of p, or 0 when it is not one.
size_t ogg_page_length(std::span<const uint8_t> p)
{
    if (p.size() < 27 || std::memcmp(p.data(), "OggS", 4) != 0 || p.size() < 27u + p[26])
        return 0;
    size_t n = 27u + p[26];
    for (size_t i = 0; i < p[26]; ++i)
        n += p[27 + i];
    return n <= p.size() ? n : 0;
}

// Bits of a Vorbis header, least significant first.
class BitReader {
public:
    BitReader(std::span<const uint8_t> data, std::function<void()> on_overrun)
        : data_(data), on_overrun_(std::move(on_overrun))
    {
    }
    uint32_t read(int n)
    {
        if (static_cast<uint64_t>(n) > left()) {
            on_overrun_();  // throws
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < n;) {
            const int bit = static_cast<int>(pos_ & 7);
            const int take = std::min(8 - bit, n - i);
            v |= static_cast<uint32_t>((data_[pos_ >> 3] >> bit) & ((1u << take) - 1)) << i;
            i += take;
            pos_ += static_cast<uint64_t>(take);
        }
        return v;
    }
    void skip(uint64_t n)
    {
        if (n > left()) {
            on_overrun_();  // throws
            return;
        }
        pos_ += n;
    }
    uint64_t left() const { return uint64_t{data_.size()} * 8 - pos_; }

private:
    std::span<const uint8_t> data_;
    std::function<void()> on_overrun_;
    uint64_t pos_ = 0;
};

int ilog(uint32_t v)
{
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// The largest r with r^dims <= entries (the number of values a lookup-1 codebook holds).
uint32_t lookup1_values(uint32_t entries, uint32_t dims)
{
    auto fits = [&](uint64_t r) {
        if (r <= 1)
            return true;
        uint64_t v = 1;
        for (uint32_t i = 0; i < dims; ++i) {
            v *= r;
            if (v > entries)
                return false;
        }
        return true;
    };
    auto r = static_cast<uint64_t>(std::pow(static_cast<double>(entries), 1.0 / dims));
    while (fits(r + 1))
        ++r;
    while (r > 1 && !fits(r))
        --r;
    return static_cast<uint32_t>(r);
}

class OggVorbisCheck {
public:
    OggVorbisCheck(std::span<const uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    OggVorbisInfo run()
    {
        if (bytes_.size() > ClipLimits::max_ogg_bytes)
            fail("larger than " + std::to_string(ClipLimits::max_ogg_bytes) + " bytes");
        if (bytes_.empty())
            fail("the file is empty");
        const OggCrc& crc = ogg_crc();
        size_t pos = 0;
        uint32_t serial = 0, sequence = 0;
        bool continued = false, ended = false;
        int64_t granule = 0;
        for (size_t page = 0; pos < bytes_.size(); ++page) {
            const std::string at = "page " + std::to_string(page);
            if (ended)
                fail("data after the end of the stream, at byte " + std::to_string(pos));
            const std::span<const uint8_t> rest = bytes_.subspan(pos);
            const uint8_t* h = rest.data();
            if (rest.size() < 4 || std::memcmp(h, "OggS", 4) != 0)
                fail(page == 0 ? std::string("not an Ogg file") : "no Ogg page at byte " + std::to_string(pos));
            const size_t length = ogg_page_length(rest);
            if (length == 0)
                fail("truncated in " + at);
            if (h[4] != 0)
                fail(at + ": unknown Ogg version " + std::to_string(h[4]));
            const uint8_t flags = h[5];
            if (flags & ~7u)
                fail(at + ": unknown header flags");
            if (crc.page(h, length) != le32(h + 22))
                fail(at + " is damaged (checksum mismatch)");
            const uint32_t s = le32(h + 14), q = le32(h + 18);
            if (page == 0) {
                serial = s;
            } else {
                if (s != serial)
                    fail(at + " belongs to a second logical stream");
                if (q != sequence + 1)
                    fail(at + " is out of sequence (a page is missing or out of place)");
            }
            sequence = q;
            if (((flags & 2) != 0) != (page == 0))
                fail(page == 0 ? "the first page does not begin a stream" : at + " begins a second stream");
            if (((flags & 1) != 0) != continued)
                fail(at + ": its continued-packet flag does not match the page before");
            const size_t segments = h[26];
            if (segments == 0)
                fail(at + " holds no packet data");
            if (page == 0 && (segments != 1 || h[27] != 30))
                fail("the identification header must be alone on the first page");

            const uint8_t* body = h + 27 + segments;
            for (size_t i = 0; i < segments; ++i) {
                const uint8_t lace = h[27 + i];
                add(body, lace);
                body += lace;
                if (lace < 255) {
                    finish_packet();
                    if (packets_ == 3 && i + 1 != segments)
                        fail("audio begins on the page that ends the setup header");
                }
            }
            continued = h[27 + segments - 1] == 255;

            const auto g = static_cast<int64_t>(le64(h + 6));
            if (g != -1) {
                if (g < granule)
                    fail(at + ": granule position goes backwards");
                if (too_long(static_cast<uint64_t>(g), info_.sample_rate))
                    fail(lasts(static_cast<uint64_t>(g), info_.sample_rate));
                granule = g;
            }
            ended = (flags & 4) != 0;
            if (ended && g == -1)
                fail(at + ": the last page has no granule position");
            pos += length;
        }
        if (!ended)
            fail("ends without an end-of-stream page (truncated?)");
        if (continued)
            fail("the last packet is unfinished");
        if (packets_ < 3)
            fail("the stream ends inside its headers");
        if (info_.audio_packets == 0 || granule == 0)
            fail("has no audio");
        info_.frames = static_cast<uint64_t>(granule);
        return info_;
    }

private:
    [[noreturn]] void fail(const std::string& why) const
    {
        throw LoadError(name_ + ": not a usable Ogg Vorbis clip: " + why);
    }

    // Headers are kept whole to be read; of audio packets only the first byte matters here.
    void add(const uint8_t* data, size_t n)
    {
        if (packet_length_ == 0 && n > 0)
            packet_first_ = data[0];
        packet_length_ += n;
        if (packets_ < 3) {
            static constexpr size_t kMaxHeader[3] = {30, 64 << 10, 256 << 10};
            if (packet_length_ > kMaxHeader[packets_])
                fail(std::string(kHeaderNames[packets_]) + " header larger than " +
                     std::to_string(kMaxHeader[packets_]) + " bytes");
            header_.insert(header_.end(), data, data + n);
        }
    }

    void finish_packet()
    {
        const size_t index = packets_++;
        const size_t length = packet_length_;
        packet_length_ = 0;
        if (index < 3) {
            const std::vector<uint8_t> p = std::move(header_);
            header_.clear();
            static constexpr uint8_t kTypes[3] = {1, 3, 5};
            if (p.size() < 7 || p[0] != kTypes[index] || std::memcmp(p.data() + 1, "vorbis", 6) != 0)
                fail(index == 0 ? std::string("not a Vorbis stream")
                                : std::string("no Vorbis ") + kHeaderNames[index] + " header");
            if (index == 0)
                identification(p);
            else if (index == 1)
                comments(p);
            else
                setup(p);
            return;
        }
        if (length == 0)
            return;  // an empty packet decodes to nothing
        if (packet_first_ & 1)
            fail("packet " + std::to_string(index) + " is not an audio packet");
        const uint32_t mode = (packet_first_ >> 1) & ((1u << mode_bits_) - 1);
        if (mode >= mode_count_)
            fail("audio packet " + std::to_string(index) + " uses mode " + std::to_string(mode) + " of " +
                 std::to_string(mode_count_));
        ++info_.audio_packets;
    }

    void identification(const std::vector<uint8_t>& p)
    {
        if (le32(&p[7]) != 0)
            fail("Vorbis version " + std::to_string(le32(&p[7])) + " (only 0 exists)");
        info_.channels = p[11];
        if (info_.channels < 1 || info_.channels > ClipLimits::max_channels)
            fail(bad_channels(p[11]));
        const uint32_t rate = le32(&p[12]);
        if (!rate_ok(rate))
            fail(bad_rate(rate));
        info_.sample_rate = static_cast<int>(rate);
        const int log0 = p[28] & 15, log1 = p[28] >> 4;
        if (log0 < 6 || log0 > 13 || log1 < 6 || log1 > 13 || log0 > log1)
            fail("block sizes " + std::to_string(1 << log0) + " and " + std::to_string(1 << log1) +
                 " (powers of two from 64 to 8192, short first)");
        info_.blocksize_short = 1 << log0;
        info_.blocksize_long = 1 << log1;
        if (!(p[29] & 1))
            fail("the identification header has no framing bit");
    }

    void comments(const std::vector<uint8_t>& p)
    {
        size_t at = 7;
        auto take = [&](uint64_t n) {
            if (n > p.size() - at)
                fail("the comment header ends early");
            at += static_cast<size_t>(n);
        };
        auto u32 = [&] {
            take(4);
            return le32(&p[at - 4]);
        };
        take(u32());  // vendor
        // The decoder keeps a table of the comments; a bound keeps it small.
        const uint32_t count = u32();
        if (count > 1024)
            fail(std::to_string(count) + " comments (at most 1024)");
        for (uint32_t i = 0; i < count; ++i)
            take(u32());
        if (at >= p.size() || !(p[at] & 1))
            fail("the comment header has no framing bit");
    }

    struct Book {
        uint32_t dimensions = 0, entries = 0;
        bool vectors = false;  // has a lookup table, so can be read in a vector context
    };

    // The setup header, read in full against the Vorbis I rules, with the bounds the decoder's
    // own tables have (at most 15 submaps, 65 floor points, no floor type 0).
    void setup(const std::vector<uint8_t>& p)
    {
        BitReader b(std::span<const uint8_t>(p).subspan(7), [this] { fail("the setup header ends early"); });
        auto bad = [&](const std::string& what) { fail("setup header: " + what); };

        std::vector<Book> books(b.read(8) + 1);
        for (size_t i = 0; i < books.size(); ++i) {
            Book& book = books[i];
            const std::string at = "codebook " + std::to_string(i);
            if (b.read(24) != 0x564342)
                bad(at + " has no sync pattern");
            book.dimensions = b.read(16);
            book.entries = b.read(24);
            if (book.dimensions == 0 || book.entries == 0)
                bad(at + " is empty");
            if (ilog(book.dimensions) + ilog(book.entries) > 24)
                bad(at + " is too large");
            // The code lengths must fill the Huffman tree exactly (sum of 2^-length == 1), as in
            // the reference decoder; a lone used entry is the one exception.
            uint64_t fill = 0, used = 0;
            auto code = [&](uint32_t length, uint64_t n) {
                if (length >= 32)
                    bad(at + " has a code longer than 31 bits");
                fill += n << (32 - length);
                used += n;
                if (fill > (uint64_t{1} << 32))
                    bad(at + ": its code lengths overfill the tree");
            };
            if (b.read(1)) {  // ordered
                uint32_t length = b.read(5) + 1;
                for (uint32_t entry = 0; entry < book.entries; ++length) {
                    const uint32_t n = b.read(ilog(book.entries - entry));
                    if (n > book.entries - entry)
                        bad(at + " lists too many code lengths");
                    code(length, n);
                    entry += n;
                }
            } else {
                const bool sparse = b.read(1) != 0;
                for (uint32_t e = 0; e < book.entries; ++e)
                    if (!sparse || b.read(1))
                        code(b.read(5) + 1, 1);
            }
            if (used == 0)
                bad(at + " has no codes");
            if (fill != (uint64_t{1} << 32) && used != 1)
                bad(at + ": its code lengths leave the tree incomplete");
            const uint32_t lookup = b.read(4);
            if (lookup > 2)
                bad(at + " has unknown lookup type " + std::to_string(lookup));
            if (lookup != 0) {
                b.skip(64);  // minimum and delta
                const uint32_t value_bits = b.read(4) + 1;
                b.skip(1);  // sequence flag
                const uint64_t values = lookup == 1 ? lookup1_values(book.entries, book.dimensions)
                                                    : uint64_t{book.entries} * book.dimensions;
                b.skip(values * value_bits);
                book.vectors = true;
            }
        }

        const uint32_t times = b.read(6) + 1;
        for (uint32_t i = 0; i < times; ++i)
            if (b.read(16) != 0)
                bad("time domain transforms must be 0");

        const uint32_t floors = b.read(6) + 1;
        for (uint32_t i = 0; i < floors; ++i) {
            const std::string at = "floor " + std::to_string(i);
            const uint32_t type = b.read(16);
            if (type == 0)
                bad(at + " is of type 0, which is not supported");
            if (type != 1)
                bad(at + " has unknown type " + std::to_string(type));
            const uint32_t partitions = b.read(5);
            uint32_t classes[31];
            uint32_t max_class = 0;
            for (uint32_t j = 0; j < partitions; ++j) {
                classes[j] = b.read(4);
                max_class = std::max(max_class, classes[j] + 1);
            }
            uint32_t dimensions[16];
            for (uint32_t c = 0; c < max_class; ++c) {
                dimensions[c] = b.read(3) + 1;
                const uint32_t subclasses = b.read(2);
                if (subclasses && b.read(8) >= books.size())
                    bad(at + ": class " + std::to_string(c) + " names a missing codebook");
                for (uint32_t k = 0; k < (1u << subclasses); ++k)
                    if (static_cast<int>(b.read(8)) - 1 >= static_cast<int>(books.size()))
                        bad(at + ": class " + std::to_string(c) + " names a missing codebook");
            }
            b.skip(2);  // multiplier
            const int range_bits = static_cast<int>(b.read(4));
            std::vector<uint32_t> xs = {0, 1u << range_bits};
            for (uint32_t j = 0; j < partitions; ++j)
                for (uint32_t k = 0; k < dimensions[classes[j]]; ++k) {
                    if (xs.size() == 65)
                        bad(at + " has more than 65 points");
                    xs.push_back(b.read(range_bits));
                }
            std::sort(xs.begin(), xs.end());
            if (std::adjacent_find(xs.begin(), xs.end()) != xs.end())
                bad(at + " repeats a point");
        }

        const uint32_t residues = b.read(6) + 1;
        for (uint32_t i = 0; i < residues; ++i) {
            const std::string at = "residue " + std::to_string(i);
            const uint32_t type = b.read(16);
            if (type > 2)
                bad(at + " has unknown type " + std::to_string(type));
            const uint32_t begin = b.read(24), end = b.read(24);
            if (end < begin)
                bad(at + " ends before it begins");
            b.skip(24);  // partition size
            const uint32_t classifications = b.read(6) + 1;
            const uint32_t classbook = b.read(8);
            if (classbook >= books.size())
                bad(at + " names a missing codebook");
            // As the reference decoder: the classification book cannot describe more
            // partition patterns than it has entries.
            uint64_t patterns = 1;
            for (uint32_t d = 0; d < books[classbook].dimensions; ++d) {
                patterns *= classifications;
                if (patterns > books[classbook].entries)
                    bad(at + ": its classification codebook is inconsistent");
            }
            uint32_t cascade[64];
            for (uint32_t j = 0; j < classifications; ++j) {
                const uint32_t low = b.read(3);
                cascade[j] = (b.read(1) ? b.read(5) << 3 : 0) | low;
            }
            for (uint32_t j = 0; j < classifications; ++j)
                for (int k = 0; k < 8; ++k)
                    if (cascade[j] & (1u << k)) {
                        const uint32_t book = b.read(8);
                        if (book >= books.size())
                            bad(at + " names a missing codebook");
                        if (!books[book].vectors)
                            bad(at + " reads vectors from codebook " + std::to_string(book) + ", which has none");
                    }
        }

        const uint32_t mappings = b.read(6) + 1;
        const auto channels = static_cast<uint32_t>(info_.channels);
        for (uint32_t i = 0; i < mappings; ++i) {
            const std::string at = "mapping " + std::to_string(i);
            if (b.read(16) != 0)
                bad(at + " has an unknown type");
            const uint32_t submaps = b.read(1) ? b.read(4) + 1 : 1;
            if (submaps > 15)
                bad(at + " has more than 15 submaps");
            if (b.read(1)) {
                const uint32_t steps = b.read(8) + 1;
                if (steps > channels)
                    bad(at + " couples more channels than the stream has");
                const int width = ilog(channels - 1);
                for (uint32_t k = 0; k < steps; ++k) {
                    const uint32_t magnitude = b.read(width), angle = b.read(width);
                    if (magnitude == angle || magnitude >= channels || angle >= channels)
                        bad(at + " couples a channel wrongly");
                }
            }
            if (b.read(2) != 0)
                bad(at + ": reserved bits are set");
            if (submaps > 1)
                for (uint32_t c = 0; c < channels; ++c)
                    if (b.read(4) >= submaps)
                        bad(at + " maps a channel to a missing submap");
            for (uint32_t k = 0; k < submaps; ++k) {
                b.skip(8);
                if (b.read(8) >= floors)
                    bad(at + " names a missing floor");
                if (b.read(8) >= residues)
                    bad(at + " names a missing residue");
            }
        }

        mode_count_ = b.read(6) + 1;
        for (uint32_t i = 0; i < mode_count_; ++i) {
            b.skip(1);  // block flag
            if (b.read(16) != 0 || b.read(16) != 0)
                bad("mode " + std::to_string(i) + " has an unknown window or transform");
            if (b.read(8) >= mappings)
                bad("mode " + std::to_string(i) + " names a missing mapping");
        }
        mode_bits_ = ilog(mode_count_ - 1);
        if (!b.read(1))
            bad("no framing bit");
    }

    static constexpr const char* kHeaderNames[3] = {"identification", "comment", "setup"};

    std::span<const uint8_t> bytes_;
    const std::string& name_;
    OggVorbisInfo info_;
    std::vector<uint8_t> header_;
    size_t packets_ = 0;
    size_t packet_length_ = 0;
    uint8_t packet_first_ = 0;
    uint32_t mode_count_ = 1;
    int mode_bits_ = 0;
};

}  // namespace

OggVorbisInfo check_ogg_vorbis(std::span<const uint8_t> bytes, const std::string& name)
{
    return OggVorbisCheck(bytes, name).run();
}

OggVorbisInfo probe_ogg_vorbis(std::span<const uint8_t> bytes, const std::string& name)
{
    auto bad = [&](const std::string& why) { return LoadError(name + ": not a usable Ogg Vorbis clip: " + why); };
    const size_t first = ogg_page_length(bytes);
    if (first == 0 || bytes[26] == 0)
        throw bad("no first page");
    // The identification header: type 1, "vorbis", version 0, channels, rate.
    const std::span<const uint8_t> id = bytes.subspan(27u + bytes[26], first - 27u - bytes[26]);
    if (id.size() < 16 || id[0] != 1 || std::memcmp(id.data() + 1, "vorbis", 6) != 0)
        throw bad("no identification header");
    auto u32 = [](const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    };
    OggVorbisInfo info;
    info.channels = id[11];
    const uint32_t rate = u32(id.data() + 12);
    if (u32(id.data() + 7) != 0 || info.channels < 1 || info.channels > ClipLimits::max_channels ||
        rate < static_cast<uint32_t>(ClipLimits::min_rate) || rate > static_cast<uint32_t>(ClipLimits::max_rate))
        throw bad("channels or rate out of bounds");
    info.sample_rate = static_cast<int>(rate);
    // The last page: the last capture pattern that starts a whole page to the file's end.
    for (size_t at = bytes.size() >= 27 ? bytes.size() - 27 : 0;; --at) {
        if (std::memcmp(bytes.data() + at, "OggS", 4) == 0 && ogg_page_length(bytes.subspan(at)) == bytes.size() - at) {
            uint64_t granule = 0;
            for (int i = 7; i >= 0; --i)
                granule = granule << 8 | bytes[at + 6 + static_cast<size_t>(i)];
            if (granule == 0 || granule > static_cast<uint64_t>(ClipLimits::max_seconds * rate))
                throw bad("its length is out of bounds");
            info.frames = granule;
            return info;
        }
        if (at == 0)
            throw bad("no last page");
    }
}

size_t ogg_refresh_crcs(std::span<uint8_t> bytes)
{
    size_t pages = 0;
    for (size_t pos = 0; pos < bytes.size(); ++pages) {
        const size_t n = ogg_page_length(bytes.subspan(pos));
        if (n == 0)
            break;
        uint8_t* h = bytes.data() + pos;
        const uint32_t crc = ogg_crc().page(h, n);
        for (int i = 0; i < 4; ++i)
            h[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        pos += n;
    }
    return pages;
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

WavWriter::WavWriter(const std::string& path, int rate, int channels) : channels_(channels)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        throw LoadError(path + ": cannot write");
    unsigned char h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    auto put32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i)); };
    h[22] = static_cast<unsigned char>(channels);
    put32(24, static_cast<uint32_t>(rate));
    put32(28, static_cast<uint32_t>(rate * channels * 2));
    h[32] = static_cast<unsigned char>(channels * 2);
    h[34] = 16;
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    std::fwrite(h, 1, sizeof h, file_);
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
        for (size_t i = 0; i < m; ++i) {
            const float v = interleaved[i] < -1.0f ? -1.0f : (interleaved[i] > 1.0f ? 1.0f : interleaved[i]);
            buf[i] = static_cast<int16_t>(v * 32767.0f + (v >= 0 ? 0.5f : -0.5f));
        }
        std::fwrite(buf, 2, m, file_);
        data_bytes_ += 2 * m;
        interleaved += m;
        n -= m;
    }
}

void WavWriter::close()
{
    if (!file_)
        return;
    auto put32 = [&](long at, uint32_t v) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        std::fseek(file_, at, SEEK_SET);
        std::fwrite(b, 1, 4, file_);
    };
    put32(4, static_cast<uint32_t>(36 + data_bytes_));
    put32(40, static_cast<uint32_t>(data_bytes_));
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace lk
