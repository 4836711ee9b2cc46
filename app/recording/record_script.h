#pragma once
// The take recorder: a record button that captures key presses with the time between them,
// and a play button that sounds them again with the same timing.
#include "app/recording/state/record_state.h"
#include "app/shell/state/parent_state.h"
#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class RecordScript final : public Behaviour {
public:
    LK_KIND(RecordScript)
    Picture recordPlaySprite, recordPauseSprite, playSprite, pauseSprite;
    Ref<SceneObject> recordButton, playButton;
    Color recordPlayColor, recordPauseColor, playColor, pauseColor;

    void start() override;
    void end() override;
    void RecordButton();
    void PlayButton();
    // Makes a kept tune the take and plays it from its start (a recording or a playback
    // under way stops first; a recording is kept on the shelf).
    void PlayTune(const Tune& tune);
    static void describe(TypeBuilder<RecordScript>& b);

private:
    class KitPlay;
    void RecordStart();
    void RecordStop();
    void PlayingStart();
    void PlayingStop();
    void Play();
    void LopButton();
    void shelve();  // the take just recorded, onto the shelf of tunes and into the store
};

}  // namespace lk
