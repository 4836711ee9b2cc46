#include "platform/ui/widgets.h"

#include <algorithm>

namespace lk {

bool Button::click()
{
    if (!accepts_click())
        return false;
    on_click.invoke(app());
    return true;
}

void Dropdown::add_options(const std::vector<std::string>& more)
{
    options.insert(options.end(), more.begin(), more.end());
}

void Dropdown::set_selected(int32_t index)
{
    if (options.empty())
        return;
    const auto last = static_cast<int32_t>(options.size()) - 1;
    const int32_t clamped = std::clamp(index, 0, last);
    if (clamped == selected_)
        return;
    selected_ = clamped;
    on_change.invoke(app(), selected_);
}

void Slider::set_value(float v)
{
    const float clamped = std::clamp(v, std::min(min, max), std::max(min, max));
    if (clamped == value_)
        return;
    value_ = clamped;
    on_change.invoke(app(), value_);
}

}  // namespace lk
