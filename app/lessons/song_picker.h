#pragma once
// The song picker: the catalogue as pages of cards (a colour and the title), opened from the
// lesson bar. Picking a card selects its song as the dropdown does and opens its lesson.
#include <cstdint>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class SongPicker final : public Behaviour {
public:
    LK_KIND(SongPicker)
    static constexpr int32_t kCardsPerPage = 12;

    Ref<SceneObject> panel;         // shown while picking
    Ref<Dropdown> songs;            // the lesson's dropdown, whose choice a card makes
    Ref<SceneObject> lesson;        // carries the DropList
    std::vector<Ref<SceneObject>> cards;  // kCardsPerPage, each an Image with a Text child
    Ref<Text> page_text;            // "2 / 6"
    std::vector<Color> colours;     // the cards' colours, in turn

    void start() override;
    void Open();
    void Close();
    void Page(int32_t step);   // -1 or +1, wrapping
    void Pick(int32_t card);   // 0 .. kCardsPerPage - 1 on the page shown
    static void describe(TypeBuilder<SongPicker>& b);

private:
    void show_page();
    int32_t pages() const;
    int32_t page = 0;
};

}  // namespace lk
