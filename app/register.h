#pragma once
#include "platform/scene/registry.h"

namespace lk {

// Every component and behaviour type the scenes may use: the engine's and the app's.
void register_all_types(Registry& registry);

}  // namespace lk
