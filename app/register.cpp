#include "app/register.h"

#include "app/shell/shell.h"

namespace lk {

void register_playing_types(Registry& registry);

void register_all_types(Registry& registry)
{
    register_engine_types(registry);
    register_playing_types(registry);
    register_shell_types(registry);
}

}  // namespace lk
