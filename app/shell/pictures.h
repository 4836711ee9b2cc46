#pragma once
// The product's pictures: its instruments, its buttons' signs and its decorations, each a few
// shapes, given to the engine's picture table (platform/ui/pictures.h) at start-up.

namespace lk {

// Adds every picture the scenes name; call before anything is drawn.
void add_product_pictures();

}  // namespace lk
