#!/usr/bin/env python3
"""Writes the scene files under app/shell/scenes/ (our stand-in for a scene editor).

Run it after changing the layout or the content: python3 tools/scenes/make_scenes.py
The JSON it writes is what the app loads; check it with `littlekeys --check FILE`.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
OUT = os.path.join(ROOT, "app", "shell", "scenes")

# Keyboard children in drawing order: white keys low to high, then the black keys on top.
WHITE = ["C3", "D3", "E3", "F3", "G3", "A3", "B3", "C4", "D4", "E4"]
BLACK = ["C3_1", "D3_1", "F3_1", "G3_1", "A3_1", "C4_1", "D4_1"]
# Each black key sits on the boundary after this many white keys.
BLACK_AT = {"C3_1": 1, "D3_1": 2, "F3_1": 4, "G3_1": 5, "A3_1": 6, "C4_1": 8, "D4_1": 9}
INSTRUMENTS = ["piano", "accordion", "guitar", "glockenspiel", "marimba", "cat"]
# A bright colour per key while it sounds, one per note name, so the rainbow repeats by octave.
RAINBOW = {"C": [0.96, 0.33, 0.36, 1], "D": [0.98, 0.6, 0.22, 1], "E": [0.98, 0.85, 0.25, 1],
           "F": [0.45, 0.8, 0.35, 1], "G": [0.25, 0.72, 0.85, 1], "A": [0.42, 0.5, 0.95, 1],
           "B": [0.75, 0.45, 0.92, 1]}

LOOPS = [("Drums", "drums", 1), ("Claps", "claps", 1), ("Bass", "bass", 2), ("Chords", "chords", 2),
         ("Shaker", "shaker", 0), ("Bells", "bells", 0)]


def clip(inst, key):
    return f"instruments/{inst}/{key}.ogg"


def label(text, color=(1, 1, 1, 1), size=0.6, rect=(0.1, 0.15, 0.8, 0.7), name="Label", enabled=True):
    t = {"kind": "Text", "text": text, "color": list(color), "size": size}
    if not enabled:
        t["enabled"] = False
    return {"name": name, "rect": list(rect), "components": [t]}


def button(name, rect, color, text, calls, corner=0.35, guarded=False):
    b = {"kind": "Button", "on_click": calls}
    if guarded:
        b["guarded"] = True  # leaves the mode or the app: a palm does not press it
    return {"name": name, "rect": rect,
            "components": [{"kind": "Image", "color": color, "corner": corner}, b],
            "children": [label(text)]}


def rate_button():
    """Opens the store page: held for a second and a half, so a child does not leave by chance."""
    b = button("RateButton", [0.88, 0.1, 0.11, 0.8], [0.7, 0.5, 0.9, 1], "Rate",
               [call("Shell", "UIEvents.RateUsButtonEvent", "com.littlekeys.piano")], guarded=True)
    b["components"][1]["hold"] = 1.5
    b["children"] = [label("Rate", rect=(0.1, 0.08, 0.8, 0.55)),
                     label("hold me", size=0.8, rect=(0.1, 0.62, 0.8, 0.28), name="Hint")]
    return b


def call(target, op, arg=None):
    c = {"target": target, "call": op}
    if arg is not None:
        c["arg"] = arg
    return c


LETTERS = {"C3": "C", "D3": "D", "E3": "E", "F3": "F", "G3": "G", "A3": "A", "B3": "B", "C4": "C", "D4": "D",
           "E4": "E", "C3_1": "C#", "D3_1": "D#", "F3_1": "F#", "G3_1": "G#", "A3_1": "A#", "C4_1": "C#", "D4_1": "D#"}
SOLFEGE = {"C": "Do", "D": "Re", "E": "Mi", "F": "Fa", "G": "Sol", "A": "La", "B": "Si"}
# The lesson controller's declared key order.
DECLARED = WHITE + BLACK


def note_labels(k, black):
    """Two labels on a key: its letter (shown at the start) and its do-re-mi name."""
    letter = LETTERS[k]
    solfege = SOLFEGE[letter[0]] + ("#" if letter.endswith("#") else "")
    color = (1, 1, 1, 1) if black else (0.35, 0.35, 0.45, 1)
    rect = (0.05, 0.72, 0.9, 0.2)
    return [label(letter, color=color, size=0.8, rect=rect, name="Letter"),
            label(solfege, color=color, size=0.7, rect=rect, name="DoReMi", enabled=False)]


def keyboard(lesson=False):
    keys = []
    w = 1.0 / len(WHITE)

    def key(k, rect, up, corner, black):
        comps = [{"kind": "AudioPlayer", "clip": clip("piano", k), "volume": 0.8},
                 {"kind": "Image", "color": up, "fill_method": "vertical", "corner": corner},
                 {"kind": "Pad", "UpColor": up, "DownColor": RAINBOW[k[0]]}]
        o = {"name": k, "rect": rect, "components": comps}
        if lesson:
            # In a lesson only the next note's key is pressable; its click moves the lesson on.
            comps.append({"kind": "Button", "disabled_tint": [0.62, 0.62, 0.68, 1],
                          "on_click": [call("Lesson", "DropList.cal")]})
            o["children"] = note_labels(k, black)
        return o

    for i, k in enumerate(WHITE):
        keys.append(key(k, [i * w + 0.004, 0, w - 0.008, 1], [1, 1, 1, 1], 0.08, False))
    bw = w * 0.62
    for k in BLACK:
        x = BLACK_AT[k] * w - bw / 2
        keys.append(key(k, [x, 0, bw, 0.6], [0.16, 0.16, 0.26, 1], 0.1, True))
    order = WHITE + BLACK
    music = {f"music{i + 1}": [clip(inst, k) for k in order] for i, inst in enumerate(INSTRUMENTS)}
    return {"name": "Keyboard", "rect": [0.01, 0.39, 0.98, 0.5],
            "components": [dict({"kind": "MusicList", "text": "TopBar/Changing/Label"}, **music),
                           {"kind": "Sliders"}],
            "children": keys}


def loop_pads():
    pads = []
    n = len(LOOPS)
    colors = [[0.95, 0.45, 0.45, 1], [0.98, 0.65, 0.3, 1], [0.4, 0.7, 0.95, 1], [0.55, 0.5, 0.95, 1],
              [0.45, 0.8, 0.5, 1], [0.9, 0.55, 0.85, 1]]
    for i, (name, file, group) in enumerate(LOOPS):
        up = [c * 0.75 + 0.25 for c in colors[i][:3]] + [1]
        pads.append({"name": name, "rect": [i / n + 0.01, 0.05, 1 / n - 0.02, 0.9], "components": [
            {"kind": "AudioPlayer", "clip": f"loops/{file}.ogg"},
            {"kind": "Image", "color": up, "fill_method": "radial", "corner": 0.5},
            {"kind": "Pad", "Loop": True, "GruoupNo": group, "UpColor": up, "DownColor": colors[i]}],
            "children": [label(name, color=(0.2, 0.2, 0.3, 1), size=0.8, rect=(0.08, 0.38, 0.84, 0.24))]})
    return [{"name": "LoopPads", "rect": [0.01, 0.18, 0.5, 0.2],
             "comment": "Pads of one group number silence each other; 0 is no group.", "children": pads},
            {"name": "Backing", "rect": [0, 0, 0, 0],
             "components": [{"kind": "AudioPlayer", "clip": "loops/backing.ogg", "loop": True},
                            {"kind": "BackingTrack"}]}]


def lesson_controls():
    """The song list, the lesson buttons, the two label buttons and the lesson controller."""
    blue, green, grey = [0.36, 0.62, 0.95, 1], [0.3, 0.75, 0.45, 1], [0.6, 0.6, 0.7, 1]
    fields = {k: f"Keyboard/{k}" for k in DECLARED}
    sheet = {}
    for i, k in enumerate(DECLARED):
        sheet[f"sil{i + 1}"] = f"Keyboard/{k}/Letter"
    for i, k in enumerate(DECLARED):
        sheet[f"do{i + 3}"] = f"Keyboard/{k}/DoReMi"
    return [{"name": "LessonBar", "rect": [0.01, 0.18, 0.58, 0.19], "children": [
        {"name": "SongList", "rect": [0, 0.1, 0.36, 0.8], "components": [
            {"kind": "Image", "color": [1, 1, 1, 1], "corner": 0.3},
            {"kind": "Dropdown", "on_change": [call("Lesson", "DropList.Dropdown_IndexChanged")]}]},
        button("PreviewButton", [0.37, 0.1, 0.08, 0.8], blue, "<", [call("Lesson", "DropList.Preview")]),
        button("PlaySongButton", [0.46, 0.1, 0.13, 0.8], green, "Play", [call("Lesson", "DropList.Play")]),
        button("NextButton", [0.6, 0.1, 0.08, 0.8], blue, ">", [call("Lesson", "DropList.Next")]),
        button("EraserButton", [0.69, 0.1, 0.1, 0.8], grey, "Free", [call("Lesson", "DropList.Eraser")]),
        button("LettersButton", [0.8, 0.1, 0.095, 0.8], [0.98, 0.6, 0.2, 1], "C D E",
               [call("Lesson", "noteeraser.NoteWrite")]),
        button("DoReMiButton", [0.905, 0.1, 0.095, 0.8], [0.98, 0.6, 0.2, 1], "Do Re",
               [call("Lesson", "noteeraser.NoteEraser")]),
    ]},
        {"name": "Lesson", "rect": [0, 0, 0, 0], "components": [
            dict({"kind": "DropList", "DropdownList": "LessonBar/SongList"}, **fields),
            dict({"kind": "noteeraser"}, **sheet)]}]


def recorder():
    """The record and play buttons of a take, and the recorder that drives them."""
    return [{"name": "RecorderBar", "rect": [0.53, 0.19, 0.14, 0.155], "children": [
        {"name": "RecordButton", "rect": [0, 0, 0.48, 1], "components": [
            {"kind": "Image", "color": [0.92, 0.25, 0.3, 1], "sprite": "record", "corner": 0.5},
            {"kind": "Button", "on_click": [call("Recorder", "RecordScript.RecordButton")]}]},
        {"name": "PlayTakeButton", "rect": [0.52, 0, 0.48, 1], "components": [
            {"kind": "Image", "color": [0.3, 0.75, 0.45, 1], "sprite": "play", "corner": 0.5},
            {"kind": "Button", "on_click": [call("Recorder", "RecordScript.PlayButton")]}]}]},
        {"name": "Recorder", "rect": [0, 0, 0, 0], "components": [{
            "kind": "RecordScript", "recordButton": "RecorderBar/RecordButton",
            "playButton": "RecorderBar/PlayTakeButton",
            "recordPlaySprite": "record", "recordPauseSprite": "stop", "playSprite": "play", "pauseSprite": "pause",
            "recordPlayColor": [0.92, 0.25, 0.3, 1], "recordPauseColor": [0.6, 0.1, 0.15, 1],
            "playColor": [0.3, 0.75, 0.45, 1], "pauseColor": [0.95, 0.7, 0.2, 1]}]}]


def chains():
    """Demo tunes for auto-play. Piano and the others follow nextPlay (all of Twinkle),
    the accordion follows NewPlay2 (Twinkle's first line, then Row Your Boat), and the
    glockenspiel ends where NewPlay2 is empty (Twinkle's first two lines)."""
    def el(name, demo, **links):
        fields = {"kind": "AutoPlay", "ml": "Keyboard"}
        fields.update({k: f"Demo/{v}" for k, v in links.items()})
        return {"name": name, "components": [{"kind": "AudioPlayer", "clip": f"demo/{demo}.ogg"}, fields]}
    return {"name": "Demo", "rect": [0, 0, 0, 0], "children": [
        el("Twinkle1", "twinkle_1", nextPlay="Twinkle2", NewPlay2="Row1"),
        el("Twinkle2", "twinkle_2", nextPlay="Twinkle3"),
        el("Twinkle3", "twinkle_3", nextPlay="Twinkle4", NewPlay2="Twinkle4"),
        el("Twinkle4", "twinkle_4"),
        el("Row1", "row_1", nextPlay="Row2", NewPlay2="Row2"),
        el("Row2", "row_2", nextPlay="Row3", NewPlay2="Row3"),
        el("Row3", "row_3")]}


def bells(rect):
    """A row of three bells that ring one a second, then ask auto-play to stop."""
    colors = [[0.98, 0.75, 0.25, 1], [0.98, 0.6, 0.3, 1], [0.95, 0.45, 0.35, 1]]
    row = [{"name": f"Bell{i + 1}", "rect": [0.05 + i * 0.31, 0.55, 0.27, 0.4], "components": [
        {"kind": "Image", "color": colors[i], "corner": 0.5, "raycast": False},
        {"kind": "AudioPlayer", "clip": clip("glockenspiel", k)}]} for i, k in enumerate(["C3", "E3", "G3"])]
    return {"name": "Bells", "rect": rect, "components": [
        {"kind": "Image", "color": [1, 0.93, 0.75, 1], "corner": 0.2},
        {"kind": "Button", "on_click": [call("Bells", "MusicNotesManagerScript.Playnotes")]},
        {"kind": "MusicNotesManagerScript", "buttonobjects": [f"Bells/Bell{i + 1}" for i in range(3)]}],
        "children": [label("Bells", color=(0.55, 0.35, 0.1, 1), size=0.7, rect=(0.05, 0.08, 0.9, 0.4))] + row}


def decorations(rect):
    def sparkle(name, sound, color, picture):
        return {"name": name, "components": [
            {"kind": "Image", "color": color, "corner": 0.5, "sprite": picture},
            {"kind": "AudioPlayer", "clip": f"fx/{sound}.ogg", "volume": 0.8},
            {"kind": "ParticleEffect", "color": color, "burst": 14},
            {"kind": "sound_click"}],
            "children": [{"name": "Glitter", "components": [
                {"kind": "ParticleEffect", "color": [1, 1, 1, 1], "burst": 8, "speed": 0.15}]}]}

    def bouncer(name, color, prop, frm, to, picture):
        return {"name": name, "components": [
            {"kind": "Image", "color": color, "corner": 0.5, "sprite": picture},
            {"kind": "Animation", "clip": "Wiggle", "animations": [
                {"name": "Wiggle", "length": 0.45, "tracks": [{"property": prop, "from": frm, "to": to}]}]},
            {"kind": "anim"}]}

    items = [sparkle("Star", "sparkle", [1, 0.82, 0.2, 1], "star"), sparkle("Drum", "pop", [0.95, 0.4, 0.5, 1], "drum"),
             bouncer("Sun", [1, 0.65, 0.2, 1], "scale", 1.3, 1.0, "sun"),
             bouncer("Balloon", [0.45, 0.7, 1, 1], "offset_y", -0.25, 0.0, "balloon")]
    n = len(items)
    for i, it in enumerate(items):
        it["rect"] = [i / n + 0.03, 0.1, 1 / n - 0.06, 0.8]
    return {"name": "Decorations", "rect": rect, "children": items}


def scene(name, mode_button, extra, lesson=False):
    objs = [
        {"name": "Background", "rect": [0, 0, 1, 1],
         "components": [{"kind": "Image", "color": [0.99, 0.95, 0.86, 1], "raycast": False}]},
        {"name": "TopBar", "rect": [0, 0, 1, 0.17], "children": [
            button("MenuButton", [0.01, 0.1, 0.11, 0.8], [0.36, 0.62, 0.95, 1], "Modes",
                   [call("Shell", "Game.SetActiveTrue")], guarded=True),
            mode_button,
            button("Changing", [0.28, 0.1, 0.18, 0.8], [0.98, 0.6, 0.2, 1], "Piano",
                   [call("Keyboard", "MusicList.changeInstrument")]),
            button("AutoBTN", [0.48, 0.1, 0.12, 0.8], [0.3, 0.75, 0.45, 1], "Listen",
                   [call("Demo/Twinkle1", "AutoPlay.firstPlay")]),
            button("AutoStopButton", [0.62, 0.1, 0.12, 0.8], [0.9, 0.35, 0.35, 1], "Stop", []),
            {"name": "VolumeSlider", "rect": [0.765, 0.32, 0.09, 0.36], "components": [
                {"kind": "Image", "color": [0.8, 0.8, 0.88, 1], "corner": 0.5},
                {"kind": "Slider", "min": 0, "max": 1, "value": 0.8,
                 "on_change": [call("Keyboard", "Sliders.VolumeChange")]}]},
            rate_button(),
        ]},
    ] + extra + [
        chains(),
        keyboard(lesson),
        {"name": "Record_2", "active": False, "rect": [0.535, 0.352, 0.016, 0.028],
         "comment": "Shown from the first recorded press: a red dot that says a take exists.",
         "components": [{"kind": "Image", "color": [0.92, 0.2, 0.25, 1], "corner": 0.5}]},
        {"name": "Record_3", "active": False, "rect": [0.555, 0.335, 0.1, 0.04],
         "components": [{"kind": "Text", "text": "My tune", "color": [0.55, 0.15, 0.2, 1], "size": 0.8}]},
        {"name": "AdsPanel", "rect": [0, 0.9, 1, 0.1],
         "components": [{"kind": "Image", "color": [0.85, 0.85, 0.85, 1]}, {"kind": "AdsAdapter"}]},
        {"name": "ModePanel", "rect": [0, 0, 1, 1],
         "comment": "Dims the whole screen behind two big mode tiles, so nothing else is touched.",
         "components": [{"kind": "Image", "color": [0.1, 0.1, 0.2, 0.6], "enabled": False}],
         "children": [
             {"name": "ExitButton", "rect": [0.86, 0.2, 0.08, 0.13],
              "components": [{"kind": "Image", "color": [0.9, 0.35, 0.35, 1], "corner": 0.5, "enabled": False,
                              "sprite": "close"},
                             {"kind": "Button", "on_click": [call("Shell", "Game.SetActiveFalse")]}]},
             {"name": "PuzzleButton", "rect": [0.14, 0.3, 0.34, 0.42],
              "components": [{"kind": "Image", "color": [0.36, 0.62, 0.95, 1], "corner": 0.2, "enabled": False},
                             {"kind": "Button", "guarded": True, "on_click": [call("Shell", "Menu.Song")]}],
              "children": [label("Songs", size=0.8, rect=(0.05, 0.3, 0.9, 0.4), name="PuzzleText",
                                 enabled=False)]},
             {"name": "RealPianoButton", "rect": [0.52, 0.3, 0.34, 0.42],
              "components": [{"kind": "Image", "color": [0.98, 0.6, 0.2, 1], "corner": 0.2, "enabled": False},
                             {"kind": "Button", "guarded": True, "on_click": [call("Shell", "Menu.Record")]}],
              "children": [label("Free play", size=0.8, rect=(0.05, 0.3, 0.9, 0.4), name="RealPianoText",
                                 enabled=False)]},
         ]},
        {"name": "Fader", "rect": [0, 0, 1, 1],
         "comment": "Black cover: fades in when the scene opens (or when a change it faded out for is refused), out on a fading mode change.",
         "components": [
             {"kind": "Image", "color": [0, 0, 0, 1], "raycast": False},
             {"kind": "Animator", "start_clip": "FadeIn", "animations": [
                 {"name": "FadeIn", "trigger": "FadeIn", "length": 0.35,
                  "tracks": [{"property": "Image.alpha", "from": 1, "to": 0}]},
                 {"name": "FadeOut", "trigger": "FadeOut", "length": 0.5,
                  "tracks": [{"property": "Image.alpha", "from": 0, "to": 1}],
                  "on_end": [call("Shell", "levelchanger.OnFadeComplate")]}]}]},
        {"name": "Shell", "rect": [0, 0, 0, 0],
         "components": [
             {"kind": "Menu"},
             {"kind": "levelchanger", "animator": "Fader"},
             {"kind": "Game", "game": "ModePanel", "exit_button": "ModePanel/ExitButton",
              "puzzle": "ModePanel/PuzzleButton", "realpiano": "ModePanel/RealPianoButton",
              "puzzle_text": "ModePanel/PuzzleButton/PuzzleText",
              "realpiano_text": "ModePanel/RealPianoButton/RealPianoText"},
             {"kind": "UIEvents"}]},
    ]
    return {"scene": name, "objects": objs}


def dump(v, ind=0):
    """JSON with short lists and small objects kept on one line."""
    sp = "  " * ind
    if isinstance(v, dict):
        one = "{ " + ", ".join(f"{json.dumps(k)}: {dump(x, ind + 1)}" for k, x in v.items()) + " }"
        if len(one) + len(sp) < 100 and "\n" not in one:
            return one
        return "{\n" + ",\n".join(f"{sp}  {json.dumps(k)}: {dump(x, ind + 1)}" for k, x in v.items()) + "\n" + sp + "}"
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v):
            return "[" + ", ".join(json.dumps(x) for x in v) + "]"
        one = "[" + ", ".join(dump(x, ind + 1) for x in v) + "]"
        if len(one) + len(sp) < 100 and "\n" not in one:
            return one
        return "[\n" + ",\n".join(sp + "  " + dump(x, ind + 1) for x in v) + "\n" + sp + "]"
    return json.dumps(v)


def main():
    song = scene("Song_Mode",
                 button("RecordModeButton", [0.13, 0.1, 0.13, 0.8], [0.98, 0.45, 0.55, 1], "Free play",
                        [call("Shell", "levelchanger.Record")], guarded=True),
                 lesson_controls() + [decorations([0.6, 0.17, 0.26, 0.17]), bells([0.87, 0.17, 0.1, 0.17])],
                 lesson=True)
    rec = scene("Record_Mode",
                button("SongModeButton", [0.13, 0.1, 0.13, 0.8], [0.36, 0.62, 0.95, 1], "Songs",
                       [call("Shell", "levelchanger.Song")], guarded=True),
                loop_pads() + recorder() + [decorations([0.69, 0.18, 0.3, 0.19])])
    for fn, s in (("song_mode.json", song), ("record_mode.json", rec)):
        with open(os.path.join(OUT, fn), "w") as f:
            f.write(dump(s) + "\n")


if __name__ == "__main__":
    main()
