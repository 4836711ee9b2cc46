/*
 * Flattens a frame's draw list into one run of floats: the text table's generation, then records
 * that each start with an opcode. build() rewrites the stream on every call, while the text table
 * carries over between frames. Texts travel as ids, which text_of() turns back into strings.
 */
#include "platform/backends/web/web_painter.h"

namespace lk {

namespace {

// Texts a page may show at once are few; a table grown past this (a log shown on screen, a
// counter) starts again rather than keep every text it ever held.
constexpr size_t kMaxTexts = 4096;

}  // namespace

void WebPainter::colour(const Color& c)
{
    out_.insert(out_.end(), {c.r, c.g, c.b, c.a});
}

void WebPainter::polygon(const Outline& o)
{
    // Tested before the opcode goes out, so a degenerate ring leaves no partial record. A triangle
    // takes 12 floats: opcode, 4 of colour, count 3, 6 of coordinates.
    if (o.ring.size() < 3)
        return;
    out_.push_back(Op::fill);
    colour(o.color);
    out_.push_back(static_cast<float>(o.ring.size()));
    for (const Point& p : o.ring)
        out_.insert(out_.end(), {p.x, p.y});
}

uint32_t WebPainter::text_id(const std::string& s)
{
    if (auto it = ids_.find(s); it != ids_.end())
        return it->second;
    // The id is the text's index in texts_, so both containers must grow and clear together.
    const auto id = static_cast<uint32_t>(texts_.size());
    texts_.push_back(s);
    ids_.emplace(s, id);
    return id;
}

const std::string& WebPainter::text_of(uint32_t id) const
{
    static const std::string none;
    return id < texts_.size() ? texts_[id] : none;
}

void WebPainter::build(const DrawList& list)
{
    out_.clear();
    // Only checked before the first record: ids within one frame stay consistent, even if that
    // frame grows the table past the limit. The new generation marks earlier ids as stale.
    if (texts_.size() >= kMaxTexts) {
        ids_.clear();
        texts_.clear();
        ++generation_;
    }
    out_.push_back(static_cast<float>(generation_));
    for (const DrawCmd& c : list.cmds) {
        if (c.kind == DrawCmd::Kind::text) {
            if (c.text.empty() || c.color.a <= 0)
                continue;
            const uint32_t id = text_id(c.text);
            out_.push_back(Op::text);
            colour(c.color);
            out_.insert(out_.end(), {static_cast<float>(id), c.text_px, c.rect.x, c.rect.y, c.rect.w, c.rect.h});
            continue;
        }
        // A transparent fill with a picture still goes on to its outlines below.
        if (c.color.a <= 0 && c.picture.empty())
            continue;
        PixelRect part;
        const bool clipped = fill_clip(c, part);
        if (clipped) {
            out_.push_back(Op::clip);
            out_.insert(out_.end(), {part.x, part.y, part.w, part.h});
        }
        Outline body;
        if (c.color.a > 0) {
            if (body_outline(c, body)) {
                polygon(body);
            } else {
                out_.push_back(Op::rect);
                colour(c.color);
                out_.insert(out_.end(), {c.rect.x, c.rect.y, c.rect.w, c.rect.h});
            }
        }
        // The clip covers the body alone; picture outlines are painted outside it.
        if (clipped)
            out_.push_back(Op::unclip);
        shapes_.clear();
        picture_outlines(c, shapes_);
        for (const Outline& o : shapes_)
            polygon(o);
    }
}

}  // namespace lk
