#include "app/register.h"

#include "app/autoplay/autoplay.h"
#include "app/autoplay/demo_lights.h"
#include "app/lessons/lessons.h"
#include "app/lessons/song_picker.h"
#include "app/recording/record_script.h"
#include "app/shell/parents.h"
#include "app/shell/shell.h"
#include "platform/scene/type_builder.h"

namespace lk {

void register_playing_types(Registry& registry);

void register_all_types(Registry& registry)
{
    register_engine_types(registry);
    register_playing_types(registry);
    registry.add<RecordScript>(&RecordScript::describe);
    registry.add<DropList>(&DropList::describe);
    registry.add<noteeraser>(&noteeraser::describe);
    registry.add<SongPicker>(&SongPicker::describe);
    registry.add<AutoPlay>(&AutoPlay::describe);
    registry.add<MusicNotesManagerScript>(&MusicNotesManagerScript::describe);
    registry.add<DemoLights>(&DemoLights::describe);
    register_shell_types(registry);
    register_parent_types(registry);
}

}  // namespace lk
