#pragma once
// The registry of component and behaviour types: how each is made, which fields a scene
// file may set (and how they are read back), which operations bindings may call, and which
// class-wide fields the driver can read. A behaviour's header includes this file to declare
// `static void describe(TypeBuilder<T>&)`; only the file that defines it includes
// type_builder.h, the one part that needs the field codecs.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/core/app.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/types.h"
#include "platform/scene/type_info.h"

namespace lk {

template <class T>
class TypeBuilder;

class Registry {
public:
    // Registers T under T::kKind; `describe` lists its fields and operations. Defined in
    // type_builder.h.
    template <class T>
    TypeBuilder<T> add(void (*describe)(TypeBuilder<T>&) = nullptr);

    const TypeInfo* type(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// The engine's own component kinds.
void register_engine_types(Registry& registry);

}  // namespace lk
