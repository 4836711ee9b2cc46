// The Vorbis headers checked whole before a clip is decoded (check_ogg_vorbis), or only what a
// slot needs (probe_ogg_vorbis): a damaged or hostile file is refused by name, in bounded time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/clip_format.h"
#include "platform/core/errors.h"

namespace lk {

using namespace clip_format;

namespace {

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

}  // namespace lk
