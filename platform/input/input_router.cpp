#include "platform/input/input_router.h"

namespace lk {

InputRouter::InputRouter(App& app, const InputMaps& maps) : app_(&app), maps_(maps), pointer_(app)
{
    for (const KeyBinding& k : maps_.keys)
        key_targets_.add(k.object);
    note_keys_.set(maps_.notes);
}

void InputRouter::resize(float width, float height)
{
    width_ = width;
    height_ = height;
    pointer_.set_screen(width, height);
}

std::optional<size_t> InputRouter::key_index(char key) const
{
    for (size_t i = 0; i < maps_.keys.size(); ++i)
        if (maps_.keys[i].key == key)
            return i;
    return std::nullopt;
}

void InputRouter::key(size_t i, bool down)
{
    if (i < key_targets_.size())
        key_targets_.key(*app_, pointer_, i, down, width_, height_);
}

bool InputRouter::note(int note, int velocity) { return note_keys_.play(*app_, pointer_, note, velocity, width_, height_); }

void InputRouter::back() { app_->input().press(Key::back); }

}  // namespace lk
