#include "app/desktop.h"

#include <iostream>
#include <string_view>

#include "app/runtime.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/input/note_inbox.h"
#if LK_WITH_MIDI
#include "platform/backends/midi/midi_input.h"
#endif

namespace lk {

int run_desktop(const DesktopOptions& o)
{
    SdlBackend sdl;
    SdlOptions so;
    so.title = "Little Keys";
    so.program = "littlekeys";
    so.width = o.width;
    so.height = o.height;
    so.fullscreen = o.fullscreen;
    std::string error;
    if (!sdl.open_window(so, &error)) {
        std::cerr << "littlekeys: " << error << " (without a display, --headless runs the scripted driver)\n";
        return 3;
    }
    // A MIDI keyboard's note-ons come from RtMidi's threads through the inbox; the ports close
    // (midi ends first) before the inbox and the window they wake.
    NoteInbox notes;
    sdl.set_note_inbox(notes);
#if LK_WITH_MIDI
    MidiInput midi(notes, so.program);
    if (!midi.open(so.title, &error))
        std::cerr << "littlekeys: no MIDI: " << error << "; the keys play by touch, mouse and keyboard\n";
#else
    std::cerr << "littlekeys: no MIDI: this build has none (RtMidi was not found when it was built)\n";
#endif
    // The parent's choices are kept in the user's configuration folder between runs.
    SdlHost host(so.program, o.settings_path.empty() ? SettingsFile::standard("littlekeys") : SettingsFile(o.settings_path));
    host.set_share_folder("Little Keys");  // in the music folder: the tunes a grown-up saves
    // The first frame comes before the clips: they decode on a worker, the shown keyboard's
    // notes first, and a key played before its clip is ready sounds as soon as it is.
    AppParts parts(o.data_dir, ClipLoading::background);
    // The device goes before the parts its callback reads, however this function ends.
    struct CloseAudio {
        SdlBackend& sdl;
        ~CloseAudio() { sdl.close_audio(); }
    } close_audio{sdl};
    const bool sound = sdl.open_audio(parts.audio, so.audio_buffer, &error);
    if (!sound)
        std::cerr << "littlekeys: no sound: cannot open an audio device (" << error << "); the app runs silent\n";
    parts.make_app(host, sound);
    sdl.set_font(parts.font);
    sdl.set_input(parts.input);
    parts.ads->set_test_network(o.test_ads);
    parts.start(o.scene);
    sdl.run(*parts.app, [&parts](int width, int height, DrawList& list) { parts.draw_frame(width, height, list); });
    return 0;
}

}  // namespace lk
