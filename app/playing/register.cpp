#include "app/playing/music_list.h"
#include "app/playing/pad.h"
#include "app/playing/surface.h"
#include "platform/scene/type_builder.h"

namespace lk {

void register_playing_types(Registry& r)
{
    r.add<Pad>(&Pad::describe);
    r.add<BackingTrack>(&BackingTrack::describe);
    r.add<Sliders>(&Sliders::describe);
    r.add<sound_click>(&sound_click::describe);
    r.add<anim>(&anim::describe);
    r.add<MusicList>(&MusicList::describe);
    r.add<AdsAdapter>(&AdsAdapter::describe);
}

}  // namespace lk
