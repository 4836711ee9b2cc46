#pragma once
// The song picker: the catalogue as pages of cards, opened from the lesson bar, for a child
// who cannot read yet: each card shows the song's picture and its difficulty in dots, the
// title beneath for the grown-up, and the cards go from easy to hard (the dropdown keeps the
// catalogue's order). Picking a card selects its song as the dropdown does and opens its lesson.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

// A title as a card shows it: on one line when it is short (kOneLine letters or fewer), else
// on two: a composer above the piece ("Composer - Piece"), or split at the space nearest its
// middle ({title, ""} when it has no space).
constexpr size_t kOneLine = 15;
std::pair<std::string, std::string> title_lines(const std::string& title);

class SongPicker final : public Behaviour {
public:
    LK_KIND(SongPicker)
    static constexpr int32_t kCardsPerPage = 12;

    Ref<SceneObject> panel;         // shown while picking
    Ref<Dropdown> songs;            // the lesson's dropdown, whose choice a card makes
    Ref<SceneObject> lesson;        // carries the DropList
    // kCardsPerPage, each an Image with Text children: "Title" for a short title, "Line1" and
    // "Line2" for a long one (a card without lines shows the title in each Text); and, when
    // it has them, "Picture" (an Image the song's picture is drawn on), "Dot1" to "Dot3" and
    // "Star", shown once the child has played the song to its end.
    std::vector<Ref<SceneObject>> cards;
    Ref<Text> page_text;            // "2 / 6"
    std::vector<Color> colours;     // the cards' colours, in turn
    std::vector<Color> picture_colours;  // the pictures' tiles, in the same turn

    void start() override;
    void Open();
    void Close();
    bool back() override;  // closes the picker when it is open
    void Page(int32_t step);   // -1 or +1, wrapping
    void Pick(int32_t card);   // 0 .. kCardsPerPage - 1 on the page shown
    static void describe(TypeBuilder<SongPicker>& b);

private:
    void show_page();
    int32_t pages() const;
    // The song at a place in the picker's order (the catalogue's number), or -1.
    int32_t song_at(int32_t place) const;
    int32_t page = 0;
    std::vector<int32_t> order_;  // the catalogue's numbers, easy to hard
    int32_t first_selected_ = 0;  // the dropdown's song when the lesson scene began
    bool picked_ = false;         // a card has been picked since
};

}  // namespace lk
