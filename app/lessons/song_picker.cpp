#include "app/lessons/song_picker.h"

#include <algorithm>

#include <string>

#include "app/lessons/lessons.h"
#include "app/lessons/song_book.h"
#include "app/shell/state/parent_state.h"
#include "platform/scene/type_builder.h"

namespace lk {

void SongPicker::start()
{
    panel->set_active(false);
    order_ = easy_to_hard(app().require_service<SongBook>().songs());
    first_selected_ = songs->selected();
}

int32_t SongPicker::song_at(int32_t place) const
{
    const auto n = static_cast<int32_t>(songs->options.size());
    if (place < 0 || place >= n)
        return -1;
    // The dropdown may hold other songs than the catalogue (a test's list): those keep their order.
    return place < static_cast<int32_t>(order_.size()) && order_.size() == songs->options.size()
               ? order_[static_cast<size_t>(place)]
               : place;
}

int32_t SongPicker::pages() const
{
    const auto n = static_cast<int32_t>(songs->options.size());
    return n == 0 ? 1 : (n + kCardsPerPage - 1) / kCardsPerPage;
}

void SongPicker::Open()
{
    // On the page of the song chosen now, so the child sees where it is; but until a song has
    // been chosen here, on the first page, with the easiest songs, rather than on the page of
    // the song the lesson happened to start with.
    int32_t place = 0;
    if (picked_ || songs->selected() != first_selected_)
        for (int32_t i = 0; i < static_cast<int32_t>(songs->options.size()); ++i)
            if (song_at(i) == songs->selected())
                place = i;
    page = place / kCardsPerPage;
    show_page();
    panel->set_active(true);
}

void SongPicker::Close() { panel->set_active(false); }

bool SongPicker::back()
{
    if (!panel->active_self())
        return false;
    Close();
    return true;
}

void SongPicker::Page(int32_t step)
{
    page = ((page + step) % pages() + pages()) % pages();
    show_page();
}

std::pair<std::string, std::string> title_lines(const std::string& title)
{
    auto letters = [](std::string_view s) {
        return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    if (letters(title) <= kOneLine)
        return {title, ""};
    // "Composer - Piece": the composer above the piece, without the dash, unless the piece is
    // too long a line by itself.
    if (const size_t dash = title.find(" - "); dash != std::string::npos && letters(title.substr(dash + 3)) <= 22)
        return {title.substr(0, dash), title.substr(dash + 3)};
    const size_t middle = title.size() / 2;
    auto from_middle = [&](size_t i) { return i > middle ? i - middle : middle - i; };
    size_t best = std::string::npos;
    for (size_t i = 0; i < title.size(); ++i)
        if (title[i] == ' ' && (best == std::string::npos || from_middle(i) < from_middle(best)))
            best = i;
    if (best == std::string::npos)
        return {title, ""};
    return {title.substr(0, best), title.substr(best + 1)};
}

void SongPicker::show_page()
{
    const auto& catalogue = app().require_service<SongBook>().songs();
    const std::vector<int32_t>& stars = parent_settings(app()).stars;  // sorted
    for (int32_t i = 0; i < kCardsPerPage; ++i) {
        SceneObject& card = *cards[static_cast<size_t>(i)];
        const int32_t place = page * kCardsPerPage + i, song = song_at(place);
        card.set_active(song >= 0);
        if (song < 0)
            continue;
        // The colours go round by place, so neighbouring cards differ.
        const auto turn = static_cast<size_t>(place);
        if (auto* image = card.get<Image>(); image && !colours.empty())
            image->color = colours[turn % colours.size()];
        const Song* known = static_cast<size_t>(song) < catalogue.size() ? &catalogue[static_cast<size_t>(song)] : nullptr;
        const int level = known ? song_level(*known) : 0;
        for (const auto& child : card.children()) {
            auto* image = child->get<Image>();
            if (!image)
                continue;
            if (child->name() == "Picture") {
                image->sprite.name = known ? known->picture : "";
                if (!picture_colours.empty())
                    image->color = picture_colours[turn % picture_colours.size()];
            } else if (child->name().size() == 4 && child->name().starts_with("Dot")) {
                child->set_active(child->name()[3] - '0' <= level);
            } else if (child->name() == "Star") {
                child->set_active(std::binary_search(stars.begin(), stars.end(), song));
            }
        }
        const std::string& title = songs->options[static_cast<size_t>(song)];
        const auto [first, second] = title_lines(title);
        bool has_lines = false;
        for (const auto& child : card.children())
            has_lines = has_lines || child->name() == "Line1";
        // A card with lines shows a long title on two of them, a short one on its own.
        for (const auto& child : card.children())
            if (auto* t = child->get<Text>()) {
                if (!has_lines)
                    t->text = title;
                else if (child->name() == "Line1")
                    t->text = second.empty() ? "" : first;
                else if (child->name() == "Line2")
                    t->text = second;
                else
                    t->text = second.empty() ? title : "";
            }
        if (auto* b = card.get<Button>())
            b->glow = song == songs->selected();
    }
    page_text->text = std::to_string(page + 1) + " / " + std::to_string(pages());
}

void SongPicker::Pick(int32_t card)
{
    const int32_t song = card < 0 || card >= kCardsPerPage ? -1 : song_at(page * kCardsPerPage + card);
    if (song < 0)
        return;
    panel->set_active(false);
    picked_ = true;
    // As the dropdown does, and then the lesson's Play; the lesson is told even when the
    // dropdown already showed this song (after Next ran past the end, say).
    songs->set_selected(song);
    DropList& lessons = lesson->require<DropList>();
    lessons.Dropdown_IndexChanged(song);
    lessons.Play();
}

void SongPicker::describe(TypeBuilder<SongPicker>& b)
{
    b.required("panel", &SongPicker::panel)
        .required("songs", &SongPicker::songs)
        .required("lesson", &SongPicker::lesson)
        .field("cards", &SongPicker::cards)
        .required("page_text", &SongPicker::page_text)
        .field("colours", &SongPicker::colours)
        .field("picture_colours", &SongPicker::picture_colours)
        .state("page", &SongPicker::page)
        .op("Open", &SongPicker::Open)
        .op("Close", &SongPicker::Close)
        .op("Page", &SongPicker::Page, Range{-1, 1})
        .op("Pick", &SongPicker::Pick, Range{0, kCardsPerPage - 1})
        .check([](const SongPicker& p) -> std::string {
            if (p.cards.size() != kCardsPerPage)
                return "cards needs " + std::to_string(kCardsPerPage) + " objects";
            if (p.lesson.get() && !p.lesson.get()->get<DropList>())
                return "lesson '" + p.lesson.get()->path() + "' has no DropList";
            return "";
        });
}

}  // namespace lk
