#include "app/runtime.h"

namespace lk {

std::span<const uint8_t> builtin_font()
{
#if LK_BUILTIN_FONT
    static constexpr uint8_t kBytes[] = {
#include "app/builtin_font.inc"
    };
    return kBytes;
#else
    return {};
#endif
}

}  // namespace lk
