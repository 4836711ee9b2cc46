/*
 * Loads a TrueType font and checks its tables against the reads stb_truetype will make before that
 * library (the reader, in the comments here) is given the bytes. TrueTypeFont::read fetches the
 * file and passes it to from_bytes, which finds the font with truetype_offset, has truetype_fault
 * run FontCheck over it, and then lets the reader set itself up on the stored bytes. The order
 * matters: FontCheck reads the table directory without bounds checks, relying on truetype_offset
 * having passed. Faults travel as text, an empty string meaning that none was found.
 */
#include "platform/ui/truetype.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/core/data_files.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace lk {

namespace {

// Big-endian reads at absolute file offsets. Nothing is bounds-checked here, so the range must be
// proved first, by Table::holds or by truetype_offset.
struct Bytes {
    const uint8_t* d;
    uint32_t u8(size_t at) const { return d[at]; }
    uint32_t u16(size_t at) const { return static_cast<uint32_t>(d[at]) << 8 | d[at + 1]; }
    int32_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const { return u16(at) << 16 | u16(at + 2); }
};

// One table of the font: every read of it is checked against its own length.
struct Table {
    // The place is absolute in the file, while the offsets given to holds and to FontCheck's u16
    // and u32 count from it. Glyphs and character map subtables are also wrapped as a Table, which
    // confines their reads to their own slice.
    size_t at = 0, size = 0;
    bool found = false;
    // Whether `len` bytes from `offset` (within the table) lie in it.
    bool holds(size_t offset, size_t len) const { return offset <= size && len <= size - offset; }
};

// The largest outline the reader builds, parts of composite glyphs included, in points.
constexpr size_t kMaxOutlinePoints = size_t{1} << 20;
constexpr int kMaxCompositeDepth = 16;

// Walks one font's tables and stops at the first fault, returned as a clause that fits after "the
// font is damaged:". It only borrows the bytes, so they must outlive it.
class FontCheck {
public:
    FontCheck(std::span<const uint8_t> bytes, size_t start) : b_{bytes.data()}, start_(start) {}

    std::string run()
    {
        for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf"})
            if (!find(tag).found)
                return std::string("it has no ") + tag + " table" +
                       (std::strcmp(tag, "glyf") == 0 ? " (only TrueType outlines can be drawn)" : "");
        // header must come first: it sets glyphs_ and loca_format_, which outlines uses to size
        // its arrays and to read the glyph locations. The kern and GPOS checks come last and pass
        // when the font lacks those tables.
        std::string why = header();
        if (why.empty())
            why = character_map();
        if (why.empty())
            why = outlines();
        if (why.empty())
            why = kerning();
        if (why.empty())
            why = pair_adjustments();
        return why;
    }

private:
    // As the reader finds a table: the first of its tag in the directory.
    Table find(const char* tag) const
    {
        // The 16-byte records and the ranges they name were already found to lie in the file by
        // truetype_offset, so neither is checked again.
        const size_t count = b_.u16(start_ + 4);
        for (size_t i = 0; i < count; ++i) {
            const size_t record = start_ + 12 + 16 * i;
            if (std::memcmp(b_.d + record, tag, 4) == 0)
                return {b_.u32(record + 8), b_.u32(record + 12), true};
        }
        return {};
    }
    uint32_t u16(const Table& t, size_t offset) const { return b_.u16(t.at + offset); }
    uint32_t u32(const Table& t, size_t offset) const { return b_.u32(t.at + offset); }

    std::string header()
    {
        const Table head = find("head"), maxp = find("maxp"), hhea = find("hhea"), hmtx = find("hmtx");
        if (!head.holds(0, 54))
            return "its head table is too short";
        const uint32_t em = u16(head, 18);
        if (em < 16 || em > 16384)
            return "its em is " + std::to_string(em) + " units (16 to 16384 are allowed)";
        loca_format_ = u16(head, 50);
        if (loca_format_ > 1)
            return "its glyph locations are of an unknown format " + std::to_string(loca_format_);
        if (!maxp.holds(0, 6))
            return "its maxp table is too short";
        glyphs_ = u16(maxp, 4);
        if (glyphs_ == 0)
            return "it has no glyphs";
        if (!hhea.holds(0, 36))
            return "its hhea table is too short";
        // With no long entry there would be no last width for the other glyphs to share, and more
        // entries than glyphs would make the subtraction below wrap round.
        const size_t long_metrics = u16(hhea, 34);
        if (long_metrics == 0 || long_metrics > glyphs_)
            return "it gives " + std::to_string(long_metrics) + " glyph widths for " + std::to_string(glyphs_) +
                   " glyphs";
        // A long entry is a width and a bearing, four bytes; each later glyph has only a two-byte
        // bearing and shares the last width. Three long entries for five glyphs need 4 * 3 + 2 * 2
        // = 16 bytes.
        if (!hmtx.holds(0, 4 * long_metrics + 2 * (glyphs_ - long_metrics)))
            return "its hmtx table is shorter than its glyphs need";
        // Read as signed numbers: a width past 32767 would move the pen backwards.
        for (size_t g = 0; g < long_metrics; ++g)
            if (u16(hmtx, 4 * g) > 32767)
                return "glyph " + std::to_string(g) + " is wider than any font's em";
        return {};
    }

    // The reader keeps the last Unicode encoding the map lists and reads only that subtable.
    std::string character_map()
    {
        const Table cmap = find("cmap");
        if (!cmap.holds(0, 4) || !cmap.holds(4, 8 * size_t{u16(cmap, 2)}))
            return "its character map lists more encodings than it holds";
        size_t sub = 0;
        bool unicode = false;
        // There is no break on a match, so a later Unicode entry replaces an earlier one, and only
        // the final choice is checked below.
        for (size_t i = 0, n = u16(cmap, 2); i < n; ++i) {
            const size_t record = 4 + 8 * i;
            const uint32_t platform = u16(cmap, record), encoding = u16(cmap, record + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                sub = u32(cmap, record + 4);
                unicode = true;
            }
        }
        if (!unicode)
            return "its character map has no Unicode encoding";
        if (!cmap.holds(sub, 4))
            return "its character map points outside its table";
        // The slice runs from the subtable to the end of cmap rather than to the length the
        // subtable states, so every check below is against bytes that are really there.
        const Table t{cmap.at + sub, cmap.size - sub, true};
        const uint32_t format = u16(t, 0);
        switch (format) {
        case 0:
            return t.holds(0, u16(t, 2)) ? "" : "its character map is longer than its table";
        case 6:
            return t.holds(0, 10) && t.holds(10, 2 * size_t{u16(t, 8)}) ? "" : "its character map is cut short";
        case 4: return segment_map(t);
        case 12:
        case 13:
            // The group count is a full 32 bits, so it is compared by division instead of
            // multiplying it by 12, which could overflow. A slice of 40 bytes has room for (40 -
            // 16) / 12 = 2 groups.
            return t.holds(0, 16) && u32(t, 12) <= (t.size - 16) / 12 ? "" : "its character map is cut short";
        default:
            return "its character map is of format " + std::to_string(format) + ", which the app cannot read";
        }
    }

    std::string segment_map(const Table& t)
    {
        if (!t.holds(0, 14))
            return "its character map is cut short";
        // The field stores twice the number of segments. Each segment has four two-byte values in
        // four parallel arrays, and 16 bytes of fixed fields go with them, hence 16 + 8 *
        // segments.
        const size_t segments = u16(t, 6) >> 1;
        if (segments == 0 || !t.holds(0, 16 + 8 * segments))
            return "its character map is cut short";
        // The reader's binary search trusts these figures to keep within the segments.
        size_t power = 1, log = 0;
        // Finds the largest power of two not above the segment count, and its logarithm. For 39
        // segments that is 32 and 5, so the stored figures must be 64, 5 and 2 * (39 - 32) = 14.
        while (power * 2 <= segments) {
            power *= 2;
            ++log;
        }
        if ((u16(t, 8) >> 1) != power || u16(t, 10) != log || (u16(t, 12) >> 1) != segments - power)
            return "its character map's search figures do not match its segments";
        for (size_t i = 0; i < segments; ++i) {
            const size_t end = u16(t, 14 + 2 * i), start = u16(t, 16 + 2 * segments + 2 * i);
            // A non-zero range offset counts from its own position in the array, not from the
            // start of the subtable. Characters 65 to 90 then need 2 * 25 + 2 = 52 bytes of glyph
            // numbers there. With a zero offset the glyph comes from arithmetic alone, so there is
            // nothing to check.
            const size_t range_at = 16 + 6 * segments + 2 * i, range = u16(t, range_at);
            if (range != 0 && start <= end && !t.holds(range_at + range, 2 * (end - start) + 2))
                return "its character map points outside its table";
        }
        return {};
    }

    // Every glyph the reader may draw, through loca; composite glyphs with the glyphs they use.
    std::string outlines()
    {
        const Table loca = find("loca"), glyf = find("glyf");
        // The short format stores half offsets: entries 100 and 130 mean bytes 200 to 260. There
        // is one entry more than there are glyphs, because a glyph ends where the next one starts.
        const size_t entry = loca_format_ ? 4 : 2;
        if (!loca.holds(0, entry * (glyphs_ + 1)))
            return "its glyph locations are fewer than its glyphs";
        points_.assign(glyphs_, 0);
        reach_.assign(glyphs_, 0);
        parts_.assign(glyphs_, {});
        for (size_t g = 0; g < glyphs_; ++g) {
            const size_t from = loca_format_ ? u32(loca, 4 * g) : 2 * size_t{u16(loca, 2 * g)};
            const size_t to = loca_format_ ? u32(loca, 4 * g + 4) : 2 * size_t{u16(loca, 2 * g + 2)};
            if (from > to || to > glyf.size)
                return "glyph " + std::to_string(g) + " lies outside the glyph table";
            if (from == to)
                continue;  // an empty glyph: the reader reads nothing of it
            // This pass checks each glyph by itself and fills points_ and reach_ for simple glyphs
            // and parts_ for composite ones. Parts may refer to glyphs further on, so adding them
            // up has to wait until all are read.
            const std::string why = glyph({glyf.at + from, to - from, true}, g);
            if (!why.empty())
                return "glyph " + std::to_string(g) + " " + why;
        }
        // Composite glyphs: no glyph may use itself, and none may grow past the limit.
        std::vector<int> state(glyphs_, 0);  // 0 not seen, 1 being counted, 2 counted
        // Works depth first, so a part's points and reach are final before they are added to the
        // glyph that uses it. Meeting a glyph in state 1 means the walk has come back to one it is
        // still inside. State 2 lets a part shared by many glyphs be walked once.
        std::function<std::string(size_t, int)> count = [&](size_t g, int depth) -> std::string {
            if (state[g] == 2)
                return {};
            if (state[g] == 1)
                return "glyph " + std::to_string(g) + " is made of itself";
            if (depth > kMaxCompositeDepth)
                return "glyph " + std::to_string(g) + " nests parts too deep";
            state[g] = 1;
            for (const Part& p : parts_[g]) {
                if (p.glyph >= glyphs_)
                    continue;  // the reader draws nothing for it
                if (std::string why = count(p.glyph, depth + 1); !why.empty())
                    return why;
                // A part used twice counts twice. The limit is tested after each addition, so the
                // sum cannot run far past it before the walk stops.
                points_[g] += points_[p.glyph];
                if (points_[g] > kMaxOutlinePoints)
                    return "glyph " + std::to_string(g) + " has more than " + std::to_string(kMaxOutlinePoints) +
                           " points";
                // The reader moves a part's points as x' = m (a x + c y + e), y' = n (b x + d y + f)
                // and keeps them in 16 bits: they must stay within them.
                const double r = reach_[p.glyph];
                const double m = std::hypot(p.m[0], p.m[1]), n = std::hypot(p.m[2], p.m[3]);
                // With both coordinates of the part within r of zero, |a x + c y + e| is at most
                // (|a| + |c|) r + |e|. For a scale of 0.5, r = 1000 and e = 200, that gives 0.5 *
                // (0.5 * 1000 + 200) = 350.
                const double x = m * ((std::fabs(p.m[0]) + std::fabs(p.m[2])) * r + std::fabs(p.m[4]));
                const double y = n * ((std::fabs(p.m[1]) + std::fabs(p.m[3])) * r + std::fabs(p.m[5]));
                reach_[g] = std::max({reach_[g], x, y});
                if (reach_[g] >= 32767)
                    return "glyph " + std::to_string(g) + " places its parts beyond the font's coordinates";
            }
            state[g] = 2;
            return {};
        };
        for (size_t g = 0; g < glyphs_; ++g)
            if (std::string why = count(g, 0); !why.empty())
                return why;
        return {};
    }

    // Checks one glyph's data, t being its slice of the glyph table. A fault is returned as a
    // phrase starting with a verb, since the caller puts "glyph N" before it. A glyph with zero
    // contours passes and keeps zero points.
    std::string glyph(const Table& t, size_t g)
    {
        if (!t.holds(0, 10))
            return "is shorter than a glyph's header";
        const int32_t contours = b_.s16(t.at);
        if (contours > 0) {
            const size_t nc = static_cast<size_t>(contours);
            if (!t.holds(10, 2 * nc + 2))
                return "is cut short";
            size_t points = 0;
            for (size_t c = 0; c < nc; ++c) {
                // Each entry is the index of its contour's last point, so the entries must rise.
                // Ends of 3 and 7 give 8 points; 3 and 3 are refused, because 3 is below the
                // running count of 4.
                const size_t last = u16(t, 10 + 2 * c);
                if (c > 0 && last < points)
                    return "has contours out of order";
                points = last + 1;
            }
            // Skips the instructions, whose length is stored after the contour ends. The sum may
            // lie past the slice; the first flag read below finds that out.
            size_t at = 12 + 2 * nc + u16(t, 10 + 2 * nc);
            std::vector<uint8_t> flags(points);
            // Flags are run-length coded: bit 8 says that the next byte counts further points with
            // the same flag, so a flag followed by 3 covers four points. A run longer than the
            // remaining points is simply cut off.
            for (size_t i = 0, repeat = 0; i < points; ++i) {
                if (repeat == 0) {
                    if (!t.holds(at, 1))
                        return "is cut short";
                    flags[i] = static_cast<uint8_t>(b_.u8(t.at + at++));
                    if (flags[i] & 8) {
                        if (!t.holds(at, 1))
                            return "is cut short";
                        repeat = b_.u8(t.at + at++);
                    }
                } else {
                    flags[i] = flags[i - 1];
                    --repeat;
                }
            }
            // The points as the reader keeps them (16 bits each): how far the outline reaches.
            int32_t most = 0;
            // All x steps are stored before all y steps, so at carries on from one pass to the
            // next. The second bit has two meanings: for a one-byte step it is the sign, and
            // otherwise it says that the coordinate is unchanged and takes no bytes.
            for (int axis = 0; axis < 2; ++axis) {
                const uint8_t one_byte = axis ? 4 : 2, same_or_positive = axis ? 32 : 16;
                int32_t v = 0;
                for (const uint8_t f : flags) {
                    if (f & one_byte) {
                        if (!t.holds(at, 1))
                            return "is cut short";
                        const int32_t d = static_cast<int32_t>(b_.u8(t.at + at++));
                        v += (f & same_or_positive) ? d : -d;
                    } else if (!(f & same_or_positive)) {
                        if (!t.holds(at, 2))
                            return "is cut short";
                        v += b_.s16(t.at + at);
                        at += 2;
                    }
                    // The sum itself stays wide, but it is measured after wrapping to 16 bits:
                    // 40000 counts as -25536, a reach of 25536.
                    most = std::max(most, std::abs(static_cast<int32_t>(static_cast<int16_t>(v))));
                }
            }
            reach_[g] = most;
            if (!t.holds(0, at))
                return "is cut short";
            // A contour that starts off the curve is closed with the point after it: the last
            // contour's must be there.
            const size_t last_start = nc == 1 ? 0 : size_t{u16(t, 10 + 2 * (nc - 2))} + 1;
            if (last_start == points - 1 && !(flags[points - 1] & 1))
                return "ends with a lone point off its curve";
            // Adds two per contour as room for the extra vertices the reader makes when it opens
            // and closes a contour.
            points_[g] = points + 2 * nc;
        } else if (contours < 0) {
            size_t at = 10;
            // Each pass reads one part record and bit 32 asks for another. The loop ends even if
            // that bit is set throughout, because at moves forward each time and must stay within
            // the slice.
            for (bool more = true; more;) {
                if (!t.holds(at, 4))
                    return "is cut short";
                const uint32_t flags = u16(t, at), part = u16(t, at + 2);
                // Parts placed by matching points are not drawn by the reader.
                if (!(flags & 2))
                    return "places a part by its points";
                at += 4;
                // Starts from the identity matrix, so a part without scale bits keeps its size and
                // is only shifted. The glyph number is not checked here; outlines skips parts that
                // are out of range.
                Part p{part, {1, 0, 0, 1, 0, 0}};
                const size_t args = (flags & 1) ? 4 : 2;
                // One scale takes two bytes, separate x and y scales four, and a full matrix
                // eight. The bits are tested in the same order here and below, so the bytes
                // checked are the bytes read.
                const size_t scales = (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
                if (!t.holds(at, args + scales))
                    return "is cut short";
                p.m[4] = static_cast<float>((flags & 1) ? b_.s16(t.at + at) : static_cast<int8_t>(b_.u8(t.at + at)));
                p.m[5] = static_cast<float>((flags & 1) ? b_.s16(t.at + at + 2) : static_cast<int8_t>(b_.u8(t.at + at + 1)));
                at += args;
                // Fixed point with 14 fraction bits: a stored 8192 is 0.5, and the range runs from
                // -2 to just under 2.
                auto f2dot14 = [&](size_t k) { return static_cast<float>(b_.s16(t.at + at + 2 * k)) / 16384.0f; };
                if (flags & 8) {
                    p.m[0] = p.m[3] = f2dot14(0);
                } else if (flags & 64) {
                    p.m[0] = f2dot14(0);
                    p.m[3] = f2dot14(1);
                } else if (flags & 128) {
                    for (size_t k = 0; k < 4; ++k)
                        p.m[k] = f2dot14(k);
                }
                at += scales;
                parts_[g].push_back(p);
                more = flags & 32;
            }
        }
        return {};
    }

    std::string kerning()
    {
        const Table kern = find("kern");
        if (!kern.found)
            return {};
        if (!kern.holds(0, 4))
            return "its kern table is too short";
        if (u16(kern, 2) == 0)
            return {};
        if (!kern.holds(0, 12))
            return "its kern table is too short";
        // Looks at the first subtable only. Its pairs start at byte 18 and take six bytes each, so
        // 10 pairs need 60 bytes from there. Any other coverage value leaves the pairs unchecked
        // and the table accepted.
        if (u16(kern, 8) == 1 && !kern.holds(18, 6 * size_t{u16(kern, 10)}))
            return "its kern table is shorter than its pairs";
        return {};
    }

    // GPOS: the reader follows only pair adjustments (lookup type 2), by coverage and classes.
    std::string pair_adjustments()
    {
        const Table gpos = find("GPOS");
        if (!gpos.found)
            return {};
        const std::string bad = "its GPOS table points outside itself";
        if (!gpos.holds(0, 4))
            return bad;
        if (u16(gpos, 0) != 1 || u16(gpos, 2) != 0)
            return {};  // a version the reader ignores
        if (!gpos.holds(0, 10))
            return bad;
        const size_t list = u16(gpos, 8);
        if (!gpos.holds(list, 2) || !gpos.holds(list + 2, 2 * size_t{u16(gpos, list)}))
            return bad;
        for (size_t i = 0, n = u16(gpos, list); i < n; ++i) {
            // Offsets are relative to the structure that holds them: lookups count from the lookup
            // list, subtables from their lookup, and coverage and class tables from their
            // subtable. Each level is bounds-checked before its own offsets are followed.
            const size_t lookup = list + u16(gpos, list + 2 + 2 * i);
            if (!gpos.holds(lookup, 6))
                return bad;
            if (u16(gpos, lookup) != 2)
                continue;
            const size_t subtables = u16(gpos, lookup + 4);
            if (!gpos.holds(lookup + 6, 2 * subtables))
                return bad;
            for (size_t s = 0; s < subtables; ++s)
                if (!pair_subtable(gpos, lookup + u16(gpos, lookup + 6 + 2 * s)))
                    return bad;
        }
        return {};
    }

    // The largest coverage index a coverage table gives, or -1 when it gives none.
    long coverage(const Table& gpos, size_t at, bool& ok) const
    {
        // ok and the result say different things: ok is false when the table runs out of bytes,
        // while -1 with ok true means that it covers no glyph and the subtable can be passed over.
        ok = gpos.holds(at, 4);
        if (!ok)
            return -1;
        const size_t count = u16(gpos, at + 2);
        switch (u16(gpos, at)) {
        case 1:
            ok = gpos.holds(at + 4, 2 * count);
            return ok ? static_cast<long>(count) - 1 : -1;
        case 2: {
            ok = gpos.holds(at + 4, 6 * count);
            long most = -1;
            for (size_t r = 0; ok && r < count; ++r) {
                const size_t record = at + 4 + 6 * r;
                // A range gives the index of its first glyph, and the others follow on. Glyphs 10
                // to 14 starting at index 3 reach index 7. The indexes come from the file and need
                // not match the number of glyphs, so the largest is sought.
                const long first = u16(gpos, record), last = u16(gpos, record + 2), index = u16(gpos, record + 4);
                if (last >= first)
                    most = std::max(most, index + last - first);
            }
            return most;
        }
        default: return -1;  // the reader skips the subtable
        }
    }

    // Format 1 has six bytes and then one class per glyph; format 2 has four bytes and then six
    // per range. Other formats pass, as no further bytes are read for them.
    bool class_table(const Table& gpos, size_t at) const
    {
        if (!gpos.holds(at, 2))
            return false;
        switch (u16(gpos, at)) {
        case 1: return gpos.holds(at, 6) && gpos.holds(at + 6, 2 * size_t{u16(gpos, at + 4)});
        case 2: return gpos.holds(at, 4) && gpos.holds(at + 4, 6 * size_t{u16(gpos, at + 2)});
        default: return true;
        }
    }

    // Returns false only when a read would leave the table. Subtables of a kind the reader skips
    // return true, so they do not condemn the font.
    bool pair_subtable(const Table& gpos, size_t t) const
    {
        if (!gpos.holds(t, 4))
            return false;
        bool ok = true;
        const long most = coverage(gpos, t + u16(gpos, t + 2), ok);
        if (!ok || most < 0)
            return ok;
        const uint32_t format = u16(gpos, t);
        if (format != 1 && format != 2)
            return true;
        if (!gpos.holds(t, 8))
            return false;
        if (u16(gpos, t + 4) != 4 || u16(gpos, t + 6) != 0)
            return true;  // value formats the reader does not read
        if (format == 1) {
            // The reader looks up a pair set's place before it compares the index with the count.
            if (!gpos.holds(t, 10) || !gpos.holds(t + 10, 2 * (static_cast<size_t>(most) + 1)))
                return false;
            const size_t sets = u16(gpos, t + 8);
            for (size_t i = 0; i <= static_cast<size_t>(most); ++i) {
                const size_t set = t + u16(gpos, t + 10 + 2 * i);
                // Every index needs its set's two-byte count to be readable, but the pairs, four
                // bytes each, matter only for indexes below the number of sets.
                if (!gpos.holds(set, 2) || (i < sets && !gpos.holds(set + 2, 4 * size_t{u16(gpos, set)})))
                    return false;
            }
            return true;
        }
        if (!gpos.holds(t, 16) || !class_table(gpos, t + u16(gpos, t + 8)) || !class_table(gpos, t + u16(gpos, t + 10)))
            return false;
        // The adjustments form a grid with a row for each first class and a column for each second
        // class, two bytes a cell. Three by five classes need 30 bytes from byte 16.
        return gpos.holds(t + 16, 2 * size_t{u16(gpos, t + 12)} * u16(gpos, t + 14));
    }

    Bytes b_;
    size_t start_;
    uint32_t loca_format_ = 0;
    size_t glyphs_ = 0;
    struct Part {
        size_t glyph;
        float m[6];  // the reader's matrix: a, b, c, d, then the offset e, f
    };
    // These three are indexed by glyph number. glyph fills them from the glyph's own data, and the
    // count in outlines then completes the totals of composite glyphs.
    std::vector<size_t> points_;            // the most points each glyph's outline has
    std::vector<double> reach_;             // the largest coordinate of each glyph's outline
    std::vector<std::vector<Part>> parts_;  // the glyphs each composite glyph uses
};

}  // namespace

// Returns where the font's directory starts, or -1 when the directory or a table it lists does not
// fit in the n bytes. The contents of the tables are not looked at.
int truetype_offset(const unsigned char* d, size_t n)
{
    const Bytes b{d};
    if (n < 12 || n > kMaxFontBytes)
        return -1;
    size_t offset = 0;
    if (std::memcmp(d, "ttcf", 4) == 0) {  // a collection: its first font
        if (n < 16)
            return -1;
        offset = b.u32(12);
    }
    // The first test keeps n - offset from wrapping round in the second. The table checks below
    // follow the same pattern, comparing with what is left instead of adding.
    if (offset > n || n - offset < 12)
        return -1;
    const size_t tables = b.u16(offset + 4);
    // Divides what remains after the 12-byte header by the record size: with 100 bytes and offset
    // 0, (100 - 12) / 16 leaves room for 5 records.
    if ((n - offset - 12) / 16 < tables)
        return -1;
    for (size_t i = 0; i < tables; ++i) {
        // Table offsets count from the start of the file, even in a collection, so offset is added
        // to the record's place but not to at.
        const size_t record = offset + 12 + 16 * i, at = b.u32(record + 8), length = b.u32(record + 12);
        if (at > n || length > n - at)
            return -1;
    }
    return static_cast<int>(offset);
}

std::string truetype_fault(std::span<const uint8_t> bytes)
{
    const int start = truetype_offset(bytes.data(), bytes.size());
    if (start < 0)
        return "its tables do not lie within the file";
    return FontCheck(bytes, static_cast<size_t>(start)).run();
}

std::shared_ptr<const TrueTypeFont> TrueTypeFont::from_bytes(std::vector<uint8_t> bytes, const std::string& name,
                                                             std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    const int offset = truetype_offset(bytes.data(), bytes.size());
    if (offset < 0)
        return fail("the font " + name + " is not a TrueType font");
    if (const std::string why = truetype_fault(bytes); !why.empty())
        return fail("the font " + name + " is damaged: " + why);
    auto font = std::shared_ptr<TrueTypeFont>(new TrueTypeFont);
    // The bytes move in before the reader is set up, because info_ keeps a pointer into them. They
    // must stay unchanged at that address as long as the font is used.
    font->bytes_ = std::move(bytes);
    if (!stbtt_InitFont(&font->info_, font->bytes_.data(), offset))
        return fail("the font " + name + " is not a TrueType font");
    return font;
}

std::shared_ptr<const TrueTypeFont> TrueTypeFont::read(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    // The size limit is given to the read itself, so an oversized file comes back as a fault and
    // is never parsed. Each fault but none returns from the switch, so from_bytes sees only
    // complete files.
    FileBytes file = data_files().read(path, kMaxFontBytes);
    switch (file.fault) {
    case ReadFault::none: break;
    case ReadFault::missing: return fail("cannot read the font " + path + ": " + std::strerror(ENOENT));
    case ReadFault::folder:
    case ReadFault::not_regular: return fail("the font " + path + " is not a file");
    case ReadFault::too_large:
        return fail("the font " + path + " is larger than any font (" + std::to_string(file.size) + " bytes)");
    case ReadFault::unreadable:
    case ReadFault::changed: return fail("cannot read the font " + path);
    }
    return from_bytes(std::move(file.bytes), path, error);
}

int TrueTypeFont::glyph(uint32_t code_point) const
{
    // Refuses values past Unicode's last before the cast to int, where large ones would turn
    // negative.
    if (code_point > 0x10ffff)
        return 0;
    const int g = stbtt_FindGlyphIndex(&info_, static_cast<int>(code_point));
    // The character map may name a glyph the font does not have. Such numbers become 0, the
    // missing-character glyph, so callers can pass the result straight to the metrics and outline
    // functions.
    return g > 0 && g < info_.numGlyphs ? g : 0;
}

}  // namespace lk
