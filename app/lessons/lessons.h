#pragma once
// Song lessons: the catalogue in a dropdown, the selected song kept across scene loads, and
// the lesson that makes only the next note's key pressable, one note per press.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/lessons/lesson_state.h"
#include "app/lessons/song_book.h"
#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class DropList final : public Behaviour {
public:
    LK_KIND(DropList)
    Ref<Dropdown> DropdownList;
    // One per key, named as keys::kLessonOrder (the scenes refer to them by these names).
    Ref<Button> C3, D3, E3, F3, G3, A3, B3, C4, D4, E4, C3_1, D3_1, F3_1, G3_1, A3_1, C4_1, D4_1;
    int32_t say = 1;

    void start() override;
    void Dropdown_IndexChanged(int32_t index);
    void Next();
    void Preview();
    void Eraser();
    void Play();
    void cal();
    static void describe(TypeBuilder<DropList>& b);

private:
    void PopulateList();
    void all_pressable();
    void mark_glow();
    // The key buttons in declared order.
    std::array<Ref<Button>*, keys::kCount> keys();

    int32_t IndexNo = 0;
    std::vector<std::string> Names;
};

// Shows and hides the two label sets of the note sheet (key names two ways).
class noteeraser final : public Behaviour {
public:
    LK_KIND(noteeraser)
    std::array<Ref<Text>, keys::kCount> sil;  // sil1 .. sil17
    std::array<Ref<Text>, keys::kCount> dos;  // do3 .. do19

    void NoteEraser();
    void NoteWrite();
    // Shows the letters, the do-re-mi names, or (both false) neither.
    void show(bool letters, bool doremi)
    {
        set(sil, letters);
        set(dos, doremi);
    }
    static void describe(TypeBuilder<noteeraser>& b);

private:
    static void set(std::array<Ref<Text>, keys::kCount>& labels, bool shown);
};

}  // namespace lk
