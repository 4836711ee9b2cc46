#include "app/register.h"

#include "app/autoplay/autoplay.h"
#include "app/autoplay/demo_lights.h"
#include "app/lessons/lessons.h"
#include "app/lessons/song_picker.h"
#include "app/playing/music_list.h"
#include "app/playing/pad.h"
#include "app/playing/surface.h"
#include "app/recording/record_script.h"
#include "app/recording/tune_shelf.h"
#include "app/shell/parents.h"
#include "app/shell/shell.h"
#include "platform/scene/type_builder.h"

namespace lk {

// Every behaviour of the app, by subsystem: the one place a new type is added.
void register_all_types(Registry& r)
{
    register_engine_types(r);
    // Playing: keys and loop pads, the volume slider, touch decorations, the instrument
    // selector and the advertising adapter.
    r.add<Pad>(&Pad::describe);
    r.add<BackingTrack>(&BackingTrack::describe);
    r.add<Sliders>(&Sliders::describe);
    r.add<sound_click>(&sound_click::describe);
    r.add<anim>(&anim::describe);
    r.add<MusicList>(&MusicList::describe);
    r.add<AdsAdapter>(&AdsAdapter::describe);
    // Recording, and the shelf of kept tunes (with its grown-ups' side).
    r.add<RecordScript>(&RecordScript::describe);
    r.add<TuneShelf>(&TuneShelf::describe);
    r.add<TuneCorner>(&TuneCorner::describe);
    // Lessons.
    r.add<DropList>(&DropList::describe);
    r.add<noteeraser>(&noteeraser::describe);
    r.add<SongPicker>(&SongPicker::describe);
    // Auto-play.
    r.add<AutoPlay>(&AutoPlay::describe);
    r.add<MusicNotesManagerScript>(&MusicNotesManagerScript::describe);
    r.add<DemoLights>(&DemoLights::describe);
    // The shell: modes, panels, the rating link, and the grown-ups' gate and corner.
    r.add<Menu>(&Menu::describe);
    r.add<levelchanger>(&levelchanger::describe);
    r.add<Game>(&Game::describe);
    r.add<UIEvents>(&UIEvents::describe);
    r.add<ParentGate>(&ParentGate::describe);
    r.add<ParentCorner>(&ParentCorner::describe);
}

}  // namespace lk
