#pragma once
// Auto-play: chains of demo clips played one after another with the keys locked, and a
// sequencer that sounds a row of objects one a second.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/autoplay/state/autoplay_state.h"
#include "platform/audio/audio_player.h"
#include "platform/scene/registry.h"
#include "platform/ui/widgets.h"

namespace lk {

class MusicList;

class AutoPlay final : public Behaviour {
public:
    LK_KIND(AutoPlay)
    Weak<SceneObject> nextPlay, NewPlay, NewPlay2;  // successors, each may be empty
    Ref<SceneObject> ml;                            // carries the instrument selector

    void start() override;
    void update() override;
    void end() override;
    void firstPlay();
    // Asks the element holding the run to stop at its next frame.
    static void AutoStop(App& app);
    static void describe(TypeBuilder<AutoPlay>& b);

    void dn1();
    void dn2();
    void dn3();

    // The per-frame variants, as an instrument's row names them ("dn1" ...).
    enum class Variant : uint8_t { dn1, dn2, dn3 };
    static std::optional<Variant> variant_named(std::string_view name);

private:
    // The steps the three variants share; false when the variant ends there.
    bool clip_end_or_stop();
    void end_run();
    void pass_to(Weak<AutoPlay>& successor);

    Ref<AudioPlayer> audio;
    Ref<MusicList> selector;  // the MusicList on ml, found at start
    std::vector<Variant> variants_;  // of each instrument of the selector, read at start
    bool IsPlay = false;
    bool ClipFnish = false;
    Weak<AutoPlay> nextScript;
    Weak<AutoPlay> newScript;
    bool isAutoPlay = false;
    bool Stop = false;
    Ref<Button> butunMusic;  // "Changing", looked up at each use: ops may come before start
};

class MusicNotesManagerScript final : public Behaviour {
public:
    LK_KIND(MusicNotesManagerScript)
    std::vector<Ref<SceneObject>> buttonobjects;
    int32_t sayac = 0;

    void start() override { sayac = 0; }
    void Playnotes();
    static void describe(TypeBuilder<MusicNotesManagerScript>& b);

private:
    class PlayMusic;
};

}  // namespace lk
