#!/usr/bin/env python3
"""Writes the scene files under app/shell/scenes/ (our stand-in for a scene editor).

  python3 tools/scenes/make_scenes.py [--out DIR]   write the scenes (default: app/shell/scenes)
  python3 tools/scenes/make_scenes.py --check       exit 1, with a diff, if the committed
                                                    scenes differ from what this writes

Run it after changing the layout or the content, and commit what it writes: the test suite
fails while the two differ. Check the result with `littlekeys --check FILE`.
Positions are fractions of the parent; rows of controls are laid out by Row, so widening one
control moves the ones after it, and colours come from PALETTE by name.
"""
import argparse
import difflib
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import instruments  # noqa: E402  (the app's instrument and loop pad tables)
import keys  # noqa: E402  (the app's key table)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.normpath(os.path.join(ROOT, "app", "shell", "scenes"))
FILES = ("song_mode.json", "record_mode.json")

# Every colour the scenes use, by what it is for. Buttons of one role share a colour.
# The colours by role: the app's one theme, shared with the engine's own drawing (the
# "engine" roles, read by the app at start-up).
THEME_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "shell", "theme.json")
with open(THEME_FILE, encoding="utf-8") as _f:
    PALETTE = json.load(_f)["palette"]


def color(name):
    return list(PALETTE[name])


def frac(v):
    """A position as written by hand: sums of decimal fractions keep their decimals."""
    return round(v, 10)


class Row:
    """Rectangles laid left to right from x, `gap` apart; each cell may set its own gap after
    it and its own band (y, h) across the row."""

    def __init__(self, x=0, gap=0.01, y=0, h=1):
        self.x, self.gap, self.y, self.h = x, gap, y, h

    def cell(self, width, after=None, y=None, h=None):
        rect = [frac(self.x), self.y if y is None else y, width, self.h if h is None else h]
        self.x += width + (self.gap if after is None else after)
        return rect


def spread(n, inset, y=0, h=1):
    """n equal cells across the whole parent, each inset on both sides."""
    return [[i / n + inset, y, 1 / n - 2 * inset, h] for i in range(n)]


# The screen, top to bottom: the top bar, a row of controls, the keyboard, the ad banner.
# Sized for a phone held sideways (800x360 at 160 dpi is the smallest): every control at least
# 9 mm (0.1575 of the height, 0.071 of the width there) on its shorter side, and the keys
# 3 mm (0.0525 of the height) clear of the banner.
TOP_BAR = [0, 0.015, 1, 0.17]
ROW_Y, ROW_H = 0.2, 0.17
KEYBOARD = [0.01, 0.405, 0.98, 0.44]
ADS_BANNER = [0, 0.9, 1, 0.1]

# The top bar, the same in both modes.
_top = Row(x=0.01, gap=0.012, y=0, h=1)
MENU_BUTTON = _top.cell(0.09)
MODE_BUTTON = _top.cell(0.11)
INSTRUMENT_BUTTON = _top.cell(0.15)
LISTEN_BUTTON = _top.cell(0.1)
STOP_BUTTON = _top.cell(0.09, after=0.05)
VOLUME_SLIDER = _top.cell(0.2, after=0.062)  # the whole height takes touches; the track is drawn thin
PARENT_BUTTON = _top.cell(0.08)


def inside(rect, cells, gap):
    """Cells `cells` (widths in screen fractions) laid `gap` apart from the left of `rect`, as
    fractions of it, the full height."""
    width = rect[2]
    row = Row(x=0, gap=gap / width, y=0, h=1)
    return [row.cell(frac(w / width)) for w in cells]


# Songs: the lesson bar, the decorations, the bells.
LESSON_BAR = [0.01, ROW_Y, 0.637, ROW_H]
LESSON_CELLS = inside(LESSON_BAR, [0.072, 0.155, 0.072, 0.072, 0.074, 0.072, 0.072], 0.008)
SONG_DECORATIONS = [0.655, ROW_Y, 0.235, ROW_H]
BELLS = [0.899, ROW_Y, 0.085, ROW_H]

# Free play: the loop pads, the recorder, the decorations.
LOOP_PADS = [0.01, ROW_Y, 0.472, ROW_H]
# The loop pads, left to right, from their table.
LOOPS = instruments.loop_pads()
PAD_CELLS = inside(LOOP_PADS, [0.072] * len(LOOPS), 0.008)
# Record, play, and the shelf of kept tunes.
RECORDER_BAR = [0.5, ROW_Y, 0.232, ROW_H]
RECORDER_CELLS = inside(RECORDER_BAR, [0.072, 0.072, 0.072], 0.008)
FREE_DECORATIONS = [0.75, ROW_Y, 0.236, ROW_H]
# A take's marks sit under the recorder's buttons (in both modes: a take plays in either).
TAKE_DOT = [frac(RECORDER_BAR[0] + 0.005), 0.376, 0.012, 0.022]
TAKE_TEXT = [frac(RECORDER_BAR[0] + 0.018), 0.371, 0.07, 0.032]

# The mode panel: two big tiles side by side, the close button beside the right tile's corner.
_tiles = Row(x=0.14, gap=0.04, y=0.3, h=0.42)
SONGS_TILE = _tiles.cell(0.34)
FREE_PLAY_TILE = _tiles.cell(0.34)
CLOSE_SIZE = (0.075, 0.17)
CLOSE_BUTTON = [frac(FREE_PLAY_TILE[0] + FREE_PLAY_TILE[2] + 0.01), 0.2, *CLOSE_SIZE]

# A word under a picture, in fractions of its button: one size for every such word.
WORD = (0.04, 0.68, 0.92, 0.28)
WORD_SIZE = 0.85


def linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def contrast(a, b):
    la, lb = (0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]) for c in (a, b))
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def ink_on(background):
    """White words where they stand out on the colour (4.5:1), else the dark text."""
    return [1, 1, 1, 1] if contrast([1, 1, 1, 1], background) >= 4.5 else color("pad_text")


# Keyboard children in drawing order: white keys low to high, then the black keys on top.
WHITE = keys.white()
BLACK = keys.black()
# Each black key sits on the boundary after the white keys below it.
BLACK_AT = {k: sum(1 for w in keys.chromatic()[:keys.chromatic().index(k)] if not keys.is_black(w)) for k in BLACK}
# The instrument table, in cycle order (main() may read another, for a test).
INSTRUMENTS = instruments.load()
# A bright colour per key while it sounds, one per note name, so the rainbow repeats by octave.
# Light enough for the dark letters on the white keys; a black key sounds in a deep shade of
# its colour, under its white letter.
RAINBOW = {"C": [1, 0.5, 0.5, 1], "D": [0.98, 0.6, 0.22, 1], "E": [0.98, 0.85, 0.25, 1],
           "F": [0.45, 0.8, 0.35, 1], "G": [0.25, 0.72, 0.85, 1], "A": [0.55, 0.62, 1, 1],
           "B": [0.82, 0.55, 0.95, 1]}
DEEP = 0.6



def clip(inst, key):
    return f"instruments/{inst}/{key}.ogg"


def instrument_clip(row, key):
    return f"{row['clips']}/{key}.ogg"


def label(text, color=(1, 1, 1, 1), size=0.6, rect=(0.1, 0.15, 0.8, 0.7), name="Label", enabled=True, row=None):
    """row: the labels of one row of controls share the size at which all of them fit."""
    t = {"kind": "Text", "text": text, "color": list(color), "size": size}
    if row:
        t["row"] = row
    if not enabled:
        t["enabled"] = False
    return {"name": name, "rect": list(rect), "components": [t]}


def button(name, rect, color, text, calls, corner=0.35, guarded=False, picture=None, size=0.6, row=None, hold=None):
    """A button in a colour: a picture with its word under it, a picture alone, or a word."""
    b = {"kind": "Button", "on_click": calls}
    if guarded:
        b["guarded"] = True  # leaves the mode or the app: a palm does not press it
    if hold:
        b["hold"] = hold  # clicks only after a finger has held it this long
    image = {"kind": "Image", "color": color, "corner": corner}
    children = []
    if picture:
        image["sprite"] = picture
        if text:
            image["picture_at"] = "top"
            children = [label(text, color=ink_on(color), size=WORD_SIZE, rect=WORD, row=row)]
    else:
        children = [label(text, color=ink_on(color), size=size, row=row)]
    o = {"name": name, "rect": rect, "components": [image, b]}
    if children:
        o["children"] = children
    return o


def close_button(card, calls):
    """A round red cross at a panel card's top right corner."""
    return {"name": "CloseButton", "rect": [frac(card[0] + card[2] - CLOSE_SIZE[0] - 0.01), frac(card[1] + 0.01),
                                            *CLOSE_SIZE],
            "components": [{"kind": "Image", "color": color("red"), "corner": 0.5, "sprite": "close"},
                           {"kind": "Button", "on_click": calls}]}


def rate_button(rect):
    """Opens the store page; it sits in the grown-ups' corner, behind the gate."""
    return button("RateButton", rect, color("purple"), "Rate Little Keys",
                  [call("Shell", "UIEvents.RateUsButtonEvent", "com.littlekeys.piano")], guarded=True, size=0.45,
                  row="corner links")


# How long a grown-up holds the padlock: on purpose, which a tapping child rarely does.
PADLOCK_HOLD = 1.5


def parent_button(rect):
    """Opens the gate to the grown-ups' corner: a padlock, held down, guarded against palms."""
    return button("ParentButton", rect, color("grey"), "Parents", [call("Shell", "ParentGate.Open")], guarded=True,
                  picture="lock", row="top", hold=PADLOCK_HOLD)


def dark_label(text, rect, size=0.6, name="Label", row=None):
    return label(text, color=color("pad_text"), size=size, rect=rect, name=name, row=row)


def panel(name, card, corner, children, close_calls, comment=None):
    """A card over the dimmed screen, hidden until opened, with a close button at its corner."""
    p = {"name": name, "active": False, "rect": [0, 0, 1, 1]}
    if comment:
        p["comment"] = comment
    p["components"] = [{"kind": "Image", "color": color("dim")}]
    p["children"] = [{"name": "Card", "rect": card, "components": [{"kind": "Image", "color": color("paper"),
                                                                    "corner": corner}], "children": children},
                     close_button(card, close_calls)]
    return p


def parent_gate():
    """Three digits written as words, tapped on a keypad of ten: for a grown-up who reads."""
    card = [0.1, 0.04, 0.8, 0.84]
    rows = [Row(x=0.06, gap=0.03, y=0.47, h=0.22), Row(x=0.06, gap=0.03, y=0.73, h=0.22)]
    digits = [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]
    children = [
        dark_label("For grown-ups: tap the numbers", (0.05, 0.03, 0.78, 0.12), size=0.7, name="Title"),
        dark_label("", (0.05, 0.16, 0.9, 0.15), size=0.8, name="Question"),
        dark_label("_ _ _", (0.3, 0.32, 0.4, 0.13), size=0.8, name="Entry")] + [
        button(f"Digit{d}", rows[i // 5].cell(0.15), color("blue"), str(d), [call("Shell", "ParentGate.Digit", d)],
               corner=0.3, row="keypad") for i, d in enumerate(digits)]
    return panel("ParentGate", card, 0.08, children, [call("Shell", "ParentGate.Close")],
                 comment="Dims the screen: nothing under it is touched while it is up.")


def parent_corner():
    """The grown-ups' choices: the loudest the app gets, the key names, the back key, the rating."""
    card = [0.15, 0.03, 0.7, 0.86]  # clear of the banner below
    rows, h = [0.14, 0.35, 0.56, 0.77], 0.19
    names = Row(x=0.42, gap=0.02, y=rows[1], h=h)
    children = [
        dark_label("For grown-ups", (0.05, 0.02, 0.9, 0.1), size=0.7, name="Title"),
        dark_label("Loudest volume", (0.04, rows[0], 0.36, h), size=0.4, name="VolumeText"),
        {"name": "VolumeCap", "rect": [0.44, rows[0], 0.4, h], "components": [
            {"kind": "Image", "color": color("track"), "corner": 0.5},
            {"kind": "Slider", "min": 0.1, "max": 1, "value": 1, "track": 0.3,
             "on_change": [call("Shell", "ParentCorner.CapChange")]}]},
        dark_label("Key names", (0.04, rows[1], 0.36, h), size=0.4, name="NamesText"),
        button("LettersChoice", names.cell(0.16), color("blue"), "C D E", [call("Shell", "ParentCorner.KeyNamesChange", 0)],
               size=0.45, row="choices"),
        button("DoReMiChoice", names.cell(0.2), color("blue"), "Do Re Mi", [call("Shell", "ParentCorner.KeyNamesChange", 1)],
               size=0.45, row="choices"),
        button("NoNamesChoice", names.cell(0.16), color("grey"), "None", [call("Shell", "ParentCorner.KeyNamesChange", 2)],
               size=0.45, row="choices"),
        dark_label("Back key quits", (0.02, rows[2], 0.32, h), size=0.4, name="BackText"),
        button("BackKeyChoice", [0.35, rows[2], 0.14, h], color("grey"), "No", [call("Shell", "ParentCorner.BackKeyToggle")],
               size=0.45, row="choices"),
        # Shown only where listening to a MIDI keyboard needs the browser's leave.
        dark_label("MIDI keyboard", (0.52, rows[2], 0.29, h), size=0.4, name="MidiText"),
        button("MidiChoice", [0.82, rows[2], 0.14, h], color("grey"), "No", [call("Shell", "ParentCorner.MidiToggle")],
               size=0.45, row="choices"),
        rate_button([0.04, rows[3], 0.44, h]),
        button("TunesButton", [0.52, rows[3], 0.44, h], color("orange"), "The child's tunes",
               [call("TuneKeeper", "TuneCorner.Open")], size=0.45, row="corner links"),
    ]
    return panel("ParentCorner", card, 0.06, children, [call("Shell", "ParentGate.Close")])


# A kept tune's card: its instrument's picture on a round tile, in the tune's colour, and a
# tick once a grown-up has marked it to keep.
def tune_card(name, rect, calls, i, picture=(0.3, 0.08, 0.4, 0.84), badge=(0.82, 0.04, 0.14, 0.25)):
    """picture, badge: their rectangles on the card, near square on the screen."""
    return {"name": name, "rect": rect, "components": [
        {"kind": "Image", "color": CARD_COLOURS[i % len(CARD_COLOURS)], "corner": 0.2},
        {"kind": "Button", "on_click": calls}],
        "children": [{"name": "Picture", "rect": list(picture), "components": [
                         {"kind": "Image", "color": CARD_PICTURE_COLOURS[i % len(CARD_PICTURE_COLOURS)],
                          "corner": 0.5, "raycast": False}]},
                     {"name": "Kept", "active": False, "rect": list(badge), "components": [
                         {"kind": "Image", "color": color("green"), "corner": 0.5, "sprite": "tick",
                          "raycast": False}]}]}


def tune_cells(rows, across, y0, step, h, width, x=0.1, gap=0.02):
    cells = []
    for row in range(rows):
        line = Row(x=x, gap=gap, y=frac(y0 + row * step), h=h)
        cells += [line.cell(width) for _ in range(across)]
    return cells


TUNES = 12  # the shelf's places: the store keeps no more


def tune_shelf():
    """The child's tunes, newest first: tapping one plays it."""
    card = [0.06, 0.03, 0.88, 0.84]
    cards = [tune_card(f"Tune{i + 1}", r, [call("Tunes", "TuneShelf.Pick", i)], i)
             for i, r in enumerate(tune_cells(3, 4, 0.15, 0.27, 0.24, 0.185))]
    # Its two ways, as pictures: a card plays its tune, or lights its keys to play along.
    # A column at the cards' left.
    children = [dark_label("My tunes", (0.3, 0.02, 0.4, 0.11), size=0.8, name="Title")] + cards + [
        button("PlayWay", [0.008, 0.3, 0.084, 0.2], color("green"), "", [call("Tunes", "TuneShelf.PlayWay")],
               picture="play", corner=0.5),
        button("LearnWay", [0.008, 0.56, 0.084, 0.2], color("purple"), "", [call("Tunes", "TuneShelf.LearnWay")],
               picture="keys", corner=0.5)]
    return panel("TuneShelf", card, 0.05, children, [call("Tunes", "TuneShelf.Close")])


def tune_corner():
    """The child's tunes for a grown-up: choose one, then keep it, delete it or save it as a sound file."""
    card = [0.06, 0.03, 0.88, 0.84]
    cards = [tune_card(f"Tune{i + 1}", r, [call("TuneKeeper", "TuneCorner.Choose", i)], i,
                       picture=(0.25, 0.1, 0.5, 0.8), badge=(0.76, 0.04, 0.2, 0.25))
             for i, r in enumerate(tune_cells(2, 6, 0.14, 0.25, 0.23, 0.125, x=0.05, gap=0.03))]
    actions = Row(x=0.08, gap=0.04, y=0.62, h=0.2)
    children = [dark_label("The child's tunes: tap one, then keep, delete or save it", (0.05, 0.02, 0.8, 0.1), size=0.7,
                           name="Title")] + cards + [
        button("KeepButton", actions.cell(0.27), color("green"), "Keep", [call("TuneKeeper", "TuneCorner.KeepToggle")],
               size=0.45, row="tune choices"),
        button("DeleteButton", actions.cell(0.27), color("red"), "Delete", [call("TuneKeeper", "TuneCorner.Delete")],
               size=0.45, row="tune choices"),
        button("SaveButton", actions.cell(0.27), color("blue"), "Save as sound", [call("TuneKeeper", "TuneCorner.Save")],
               size=0.45, row="tune choices"),
        dark_label("", (0.05, 0.85, 0.78, 0.11), size=0.6, name="Said")]
    return panel("TuneCorner", card, 0.05, children, [call("TuneKeeper", "TuneCorner.Close")])


def tune_parts(lesson):
    """What runs the shelf and its grown-ups' side: after everything else, so the back key
    closes their panels before the corner or the gate under them."""
    keeper = {"name": "TuneKeeper", "rect": [0, 0, 0, 0], "components": [
        {"kind": "TuneCorner", "panel": "TuneCorner", "instruments": "Keyboard",
         "cards": [f"TuneCorner/Card/Tune{i + 1}" for i in range(TUNES)],
         "keep_button": "TuneCorner/Card/KeepButton", "delete_button": "TuneCorner/Card/DeleteButton",
         "keep_text": "TuneCorner/Card/KeepButton/Label", "save_button": "TuneCorner/Card/SaveButton",
         "said": "TuneCorner/Card/Said",
         "colours": CARD_COLOURS, "picture_colours": CARD_PICTURE_COLOURS}]}
    if lesson:
        return [keeper]
    return [keeper, {"name": "Tunes", "rect": [0, 0, 0, 0], "components": [
        {"kind": "TuneShelf", "panel": "TuneShelf", "instruments": "Keyboard", "recorder": "Recorder",
         "opener": "RecorderBar/TunesButton", "play_way": "TuneShelf/Card/PlayWay",
         "learn_way": "TuneShelf/Card/LearnWay", "celebration": "Celebration",
         "cards": [f"TuneShelf/Card/Tune{i + 1}" for i in range(TUNES)],
         "colours": CARD_COLOURS, "picture_colours": CARD_PICTURE_COLOURS}]}]


def call(target, op, arg=None):
    c = {"target": target, "call": op}
    if arg is not None:
        c["arg"] = arg
    return c


# A key's letter: its note name, with a sharp for a black key.
LETTERS = {k: k[0] + ("#" if keys.is_black(k) else "") for k in keys.chromatic()}
SOLFEGE = {"C": "Do", "D": "Re", "E": "Mi", "F": "Fa", "G": "Sol", "A": "La", "B": "Si"}
# The lesson controller's declared key order.
DECLARED = WHITE + BLACK


def note_labels(k, black):
    """Two labels on a key: its letter (shown at the start) and its do-re-mi name."""
    letter = LETTERS[k]
    solfege = SOLFEGE[letter[0]] + ("#" if letter.endswith("#") else "")
    ink = color("white" if black else "key_text")
    rect = (0.05, 0.72, 0.9, 0.2)
    # The names of one kind of key share one size, however narrow the screen makes them.
    kind = "black" if black else "white"
    return [label(letter, color=ink, size=0.8, rect=rect, name="Letter", row=f"{kind}_letters"),
            label(solfege, color=ink, size=0.7, rect=rect, name="DoReMi", enabled=False, row=f"{kind}_doremi")]


# The keyboard: white keys side by side with a thin gap, black keys narrower and shorter,
# centred on the boundary between two white keys.
KEY_GAP = 0.008
BLACK_WIDTH = 0.74   # of a white key's pitch: 9 mm on the smallest phone
BLACK_HEIGHT = 0.6


def keyboard(rect, lesson=False):
    keys = []
    w = 1.0 / len(WHITE)

    def key(k, rect, up, corner, black):
        comps = [{"kind": "AudioPlayer", "clip": instrument_clip(INSTRUMENTS[0], k), "volume": 0.8},
                 {"kind": "Image", "color": up, "fill_method": "vertical", "corner": corner},
                 {"kind": "Pad", "UpColor": up,
                  "DownColor": [c * DEEP for c in RAINBOW[k[0]][:3]] + [1] if black else RAINBOW[k[0]]}]
        o = {"name": k, "rect": rect, "components": comps}
        # In a lesson (a song's, or in Free play a tune's) only the next note's key is
        # pressable; its click moves the lesson on. The others fade towards the paper but keep
        # their own colour, so a glowing black key stands out from the black keys that wait; a
        # right press sparkles.
        comps.append({"kind": "Button", "disabled_tint": [1, 1, 1, 0.45],
                      "on_click": [call("Lesson", "DropList.cal") if lesson else call("Tunes", "TuneShelf.Press")]})
        comps.append({"kind": "ParticleEffect", "color": color("gold"), "burst": 12, "speed": 0.2})
        # Both modes name the keys as a grown-up chose in the corner.
        o["children"] = note_labels(k, black)
        return o

    for i, k in enumerate(WHITE):
        keys.append(key(k, [i * w + KEY_GAP / 2, 0, w - KEY_GAP, 1], color("white"), 0.08, False))
    bw = w * BLACK_WIDTH
    for k in BLACK:
        x = BLACK_AT[k] * w - bw / 2
        keys.append(key(k, [x, 0, bw, BLACK_HEIGHT], color("black_key"), 0.1, True))
    order = WHITE + BLACK
    return {"name": "Keyboard", "rect": rect,
            "components": [{"kind": "MusicList", "text": "TopBar/Changing/Label", "picture": "TopBar/Changing",
                            "labels": [r["label"] for r in INSTRUMENTS],
                            "pictures": [r["picture"] for r in INSTRUMENTS],
                            "demos": [r["demo"] for r in INSTRUMENTS],
                            "music": [[instrument_clip(r, k) for k in order] for r in INSTRUMENTS]},
                           {"kind": "Sliders", "slider": "TopBar/VolumeSlider"}],
            "children": keys}


def loop_pads(rect):
    pads = []
    for i, row in enumerate(LOOPS):
        name, file, group, picture, word, down = (row["name"], row["clip"], row["group"], row["picture"],
                                                  row["label"], row["color"])
        up = [c * 0.75 + 0.25 for c in down[:3]] + [1]
        pads.append({"name": name, "rect": PAD_CELLS[i], "components": [
            {"kind": "AudioPlayer", "clip": f"loops/{file}.ogg"},
            {"kind": "Image", "color": up, "fill_method": "radial", "corner": 0.3, "sprite": picture,
             "picture_at": "top"},
            {"kind": "Pad", "Loop": True, "GruoupNo": group, "UpColor": up, "DownColor": down,
             "UpSprite": picture}],
            "children": [label(word, color=color("pad_text"), size=WORD_SIZE, rect=WORD, row="pads")]})
    return [{"name": "LoopPads", "rect": rect,
             "comment": "Pads of one group number silence each other; 0 is no group.", "children": pads},
            {"name": "Backing", "rect": [0, 0, 0, 0],
             "components": [{"kind": "AudioPlayer", "clip": "loops/backing.ogg", "loop": True},
                            {"kind": "BackingTrack"}]}]


def key_name_sheet():
    """The keys' two label sets, for the noteeraser that shows one or the other (or neither)."""
    sheet = {}
    for i, k in enumerate(DECLARED):
        sheet[f"sil{i + 1}"] = f"Keyboard/{k}/Letter"
    for i, k in enumerate(DECLARED):
        sheet[f"do{i + 3}"] = f"Keyboard/{k}/DoReMi"
    return sheet


def lesson_controls(rect):
    """The song list, the lesson buttons, the two label buttons and the lesson controller."""
    fields = {k: f"Keyboard/{k}" for k in DECLARED}
    sheet = key_name_sheet()
    picker, songs, back, hear, play, forward, end = LESSON_CELLS
    return [{"name": "LessonBar", "rect": rect, "children": [
        button("PickSongButton", picker, color("purple"), "Pick", [call("Lesson", "SongPicker.Open")], picture="cards", row="lesson"),
        {"name": "SongList", "rect": songs, "components": [
            {"kind": "Image", "color": color("white"), "corner": 0.3},
            {"kind": "Dropdown", "on_change": [call("Lesson", "DropList.Dropdown_IndexChanged")]}]},
        button("PreviewButton", back, color("blue"), "Back", [call("Lesson", "DropList.Preview")], picture="back", row="lesson"),
        button("HearSongButton", hear, color("pink"), "Hear", [call("Lesson", "DropList.Hear")], picture="ear", row="lesson"),
        button("PlaySongButton", play, color("green"), "Play", [call("Lesson", "DropList.Play")], picture="play", row="lesson"),
        button("NextButton", forward, color("blue"), "Next", [call("Lesson", "DropList.Next")], picture="forward", row="lesson"),
        button("EraserButton", end, color("grey"), "End", [call("Lesson", "DropList.Eraser")], picture="eraser", row="lesson"),
        {"name": "Progress", "active": False, "rect": [0, 1.03, 0.83, 0.12],
         "comment": "Fills as the song goes: shown from Play to the song's end, just under the bar.",
         "components": [{"kind": "Image", "color": color("green"), "corner": 0.5, "fill_method": "horizontal",
                         "fill": 0, "raycast": False}]},
    ]},
        {"name": "Lesson", "rect": [0, 0, 0, 0], "components": [
            dict({"kind": "DropList", "DropdownList": "LessonBar/SongList", "progress": "LessonBar/Progress",
                  "celebration": "Celebration", "play_button": "LessonBar/PlaySongButton",
                  "hear_button": "LessonBar/HearSongButton", "end_choices": "EndChoices",
                  "phrase_burst": "PhraseBurst", "no_song": "Pick a song"}, **fields),
            dict({"kind": "noteeraser"}, **sheet),
            {"kind": "SongPicker", "panel": "SongPicker", "songs": "LessonBar/SongList", "lesson": "Lesson",
             "cards": [f"SongPicker/Card/Song{i + 1}" for i in range(PICKER_CARDS)],
             "page_text": "SongPicker/Card/Page", "colours": [c for c in CARD_COLOURS],
             "picture_colours": [c for c in CARD_PICTURE_COLOURS]}]}]


# The song picker: pages of cards, four across and three down.
PICKER_CARDS = 12
CARD_COLOURS = [[0.99, 0.8, 0.55, 1], [0.7, 0.85, 1, 1], [0.78, 0.93, 0.7, 1], [1, 0.76, 0.82, 1],
                [0.85, 0.78, 1, 1], [1, 0.92, 0.6, 1]]
# The picture's tile on each card: a deeper shade of the card, so a white picture stands out.
CARD_PICTURE_COLOURS = [[0.93, 0.5, 0.15, 1], [0.2, 0.5, 0.9, 1], [0.25, 0.6, 0.25, 1], [0.88, 0.3, 0.45, 1],
                        [0.5, 0.35, 0.85, 1], [0.85, 0.6, 0.05, 1]]


def song_picker():
    """Every song as a card to tap; arrows turn the pages. Tapping a card opens its lesson."""
    card = [0.06, 0.03, 0.88, 0.84]
    cells = []
    for row in range(3):
        across = Row(x=0.1, gap=0.02, y=frac(0.15 + row * 0.24), h=0.22)
        cells += [across.cell(0.185) for _ in range(4)]
    # A card: the song's picture on a round tile, its difficulty in one to three dots, and the
    # title beneath for the grown-up (a short one on one line, a long one on two of one size).
    def dot(k):
        return {"name": f"Dot{k + 1}", "rect": [frac(0.05 + 0.07 * k), 0.07, 0.05, 0.075],
                "components": [{"kind": "Image", "color": color("pad_text"), "corner": 0.5, "raycast": False}]}

    cards = [{"name": f"Song{i + 1}", "rect": r, "components": [
        {"kind": "Image", "color": CARD_COLOURS[i % len(CARD_COLOURS)], "corner": 0.2},
        {"kind": "Button", "on_click": [call("Lesson", "SongPicker.Pick", i)]}],
        "children": [{"name": "Picture", "rect": [0.3, 0.04, 0.4, 0.55], "components": [
                         {"kind": "Image", "color": CARD_PICTURE_COLOURS[i % len(CARD_PICTURE_COLOURS)],
                          "corner": 0.5, "raycast": False}]}] +
                    [dot(k) for k in range(3)] +
                    [{"name": "Star", "active": False, "rect": [0.82, 0.04, 0.14, 0.22], "components": [
                        {"kind": "Image", "color": color("gold"), "corner": 0.5, "sprite": "star", "raycast": False}]}] +
                    [dark_label("", (0.04, 0.6, 0.92, 0.36), size=0.45, name="Title"),
                     dark_label("", (0.04, 0.59, 0.92, 0.2), size=0.9, name="Line1", row=f"card {i + 1}"),
                     dark_label("", (0.04, 0.78, 0.92, 0.2), size=0.9, name="Line2", row=f"card {i + 1}")]}
        for i, r in enumerate(cells)]
    children = [dark_label("Songs", (0.3, 0.02, 0.4, 0.11), size=0.8, name="Title")] + cards + [
        button("PreviousPage", [0.005, 0.4, 0.085, 0.2], color("blue"), "", [call("Lesson", "SongPicker.Page", -1)],
               picture="back"),
        button("NextPage", [0.91, 0.4, 0.085, 0.2], color("blue"), "", [call("Lesson", "SongPicker.Page", 1)],
               picture="forward"),
        dark_label("", (0.4, 0.88, 0.2, 0.1), size=0.7, name="Page")]
    return panel("SongPicker", card, 0.05, children, [call("Lesson", "SongPicker.Close")])


# A song's end: play it again, or the next song. Over the decorations and the bells until
# the child chooses (or starts something else), the keys left free.
END_CHOICES = [SONG_DECORATIONS[0], ROW_Y, frac(BELLS[0] + BELLS[2] - SONG_DECORATIONS[0]), ROW_H]


def end_choices():
    again, nxt = inside(END_CHOICES, [0.155, 0.155], 0.019)
    return {"name": "EndChoices", "active": False, "rect": END_CHOICES,
            "components": [{"kind": "Image", "color": color("paper"), "corner": 0.2}],
            "children": [
                button("AgainButton", again, color("green"), "Again", [call("Lesson", "DropList.Again")],
                       picture="again", row="end"),
                button("NextSongButton", nxt, color("blue"), "Next song", [call("Lesson", "DropList.NextSong")],
                       picture="forward", row="end")]}


def phrase_burst():
    """A phrase's end in a lesson: a few sparks over the keys and a soft sparkle."""
    return {"name": "PhraseBurst", "rect": KEYBOARD,
            "components": [{"kind": "AudioPlayer", "clip": "fx/sparkle.ogg", "volume": 0.3},
                           {"kind": "ParticleEffect", "color": color("gold"), "burst": 14, "speed": 0.3,
                            "size": 0.025, "lifetime": 0.8}]}


def celebration():
    """A song's end: stars in three colours over the keys, and a chime."""
    return {"name": "Celebration", "rect": KEYBOARD,
            "components": [{"kind": "AudioPlayer", "clip": "fx/chime.ogg"},
                           {"kind": "ParticleEffect", "color": color("gold"), "burst": 40, "speed": 0.5,
                            "size": 0.035, "lifetime": 1.4}],
            "children": [{"name": f"Stars{i + 1}", "components": [
                {"kind": "ParticleEffect", "color": c, "burst": 30, "speed": 0.45, "size": 0.03, "lifetime": 1.3}]}
                for i, c in enumerate([color("pink"), color("blue"), color("green")])]}


def recorder(rect):
    """The record and play buttons of a take, and the recorder that drives them."""
    record, play, shelf = RECORDER_CELLS
    return [{"name": "RecorderBar", "rect": rect, "children": [
        {"name": "RecordButton", "rect": record, "components": [
            {"kind": "Image", "color": color("record"), "sprite": "record", "corner": 0.5},
            {"kind": "Button", "on_click": [call("Recorder", "RecordScript.RecordButton")]}]},
        {"name": "PlayTakeButton", "rect": play, "components": [
            {"kind": "Image", "color": color("green"), "sprite": "play", "corner": 0.5},
            {"kind": "Button", "on_click": [call("Recorder", "RecordScript.PlayButton")]}]},
        {"name": "TunesButton", "rect": shelf, "components": [
            {"kind": "Image", "color": color("pink"), "sprite": "heart", "corner": 0.5},
            {"kind": "Button", "on_click": [call("Tunes", "TuneShelf.Open")]}]}]},
        {"name": "Recorder", "rect": [0, 0, 0, 0], "components": [{
            "kind": "RecordScript", "recordButton": "RecorderBar/RecordButton",
            "playButton": "RecorderBar/PlayTakeButton",
            "recordPlaySprite": "record", "recordPauseSprite": "stop", "playSprite": "play", "pauseSprite": "pause",
            "recordPlayColor": color("record"), "recordPauseColor": color("record_dark"),
            "playColor": color("green"), "pauseColor": color("pause")}]}]


def chains():
    """Demo tunes for auto-play. Piano and the others follow nextPlay (all of Twinkle),
    the accordion follows NewPlay2 (Twinkle's first line, then Row Your Boat), and the
    glockenspiel ends where NewPlay2 is empty (Twinkle's first two lines)."""
    def el(name, demo, **links):
        fields = {"kind": "AutoPlay", "ml": "Keyboard"}
        fields.update({k: f"Demo/{v}" for k, v in links.items()})
        return {"name": name, "components": [{"kind": "AudioPlayer", "clip": f"demo/{demo}.ogg"}, fields]}
    return {"name": "Demo", "rect": [0, 0, 0, 0],
            "components": [{"kind": "DemoLights", "keyboard": "Keyboard"}], "children": [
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
    row_of = Row(x=0.05, gap=0.04, y=0.55, h=0.4)
    row = [{"name": f"Bell{i + 1}", "rect": row_of.cell(0.27), "components": [
        {"kind": "Image", "color": colors[i], "corner": 0.5, "raycast": False},
        {"kind": "AudioPlayer", "clip": clip("glockenspiel", k)}]} for i, k in enumerate(["C3", "E3", "G3"])]
    return {"name": "Bells", "rect": rect, "components": [
        {"kind": "Image", "color": color("bell_panel"), "corner": 0.2},
        {"kind": "Button", "on_click": [call("Bells", "MusicNotesManagerScript.Playnotes")]},
        {"kind": "MusicNotesManagerScript", "buttonobjects": [f"Bells/Bell{i + 1}" for i in range(3)]}],
        "children": [label("Bells", color=color("bell_text"), size=0.7, rect=(0.05, 0.08, 0.9, 0.4))] + row}


def decorations(rect):
    def sparkle(name, sound, tint, picture):
        return {"name": name, "components": [
            {"kind": "Image", "color": tint, "corner": 0.5, "sprite": picture},
            {"kind": "AudioPlayer", "clip": f"fx/{sound}.ogg", "volume": 0.8},
            {"kind": "ParticleEffect", "color": tint, "burst": 14},
            {"kind": "sound_click"}],
            "children": [{"name": "Glitter", "components": [
                {"kind": "ParticleEffect", "color": color("white"), "burst": 8, "speed": 0.15}]}]}

    def bouncer(name, tint, prop, frm, to, picture):
        return {"name": name, "components": [
            {"kind": "Image", "color": tint, "corner": 0.5, "sprite": picture},
            {"kind": "Animation", "clip": "Wiggle", "animations": [
                {"name": "Wiggle", "length": 0.45, "tracks": [{"property": prop, "from": frm, "to": to}]}]},
            {"kind": "anim"}]}

    items = [sparkle("Star", "sparkle", [1, 0.82, 0.2, 1], "star"),
             bouncer("Sun", [1, 0.65, 0.2, 1], "scale", 1.3, 1.0, "sun"),
             bouncer("Balloon", [0.45, 0.7, 1, 1], "offset_y", -0.25, 0.0, "balloon")]
    for it, rect_of in zip(items, spread(len(items), 0.003 / rect[2])):
        it["rect"] = rect_of
    return {"name": "Decorations", "rect": rect, "children": items}


# On the mode panel, the tile of the mode the child is in: a tick on a white badge.
HERE_MARK = {"name": "Here", "rect": [0.8, 0.06, 0.14, 0.22],
             "components": [{"kind": "Image", "color": [1, 1, 1, 1], "corner": 0.5, "sprite": "tick",
                             "enabled": False, "raycast": False}]}


def mode_tile(name, rect, tint, picture, word, word_name, op, here):
    """A big tile of the mode panel: the mode's picture and its name, hidden until the panel opens.
    The tile of the mode the child is in only closes the panel: the mode goes on as it was."""
    calls = [call("Shell", "Game.SetActiveFalse")] if here else [call("Shell", op)]
    return {"name": name, "rect": rect,
            "components": [{"kind": "Image", "color": color(tint), "corner": 0.2, "enabled": False,
                            "sprite": picture, "picture_at": "top"},
                           {"kind": "Button", "guarded": True, "on_click": calls}],
            "children": [label(word, color=ink_on(color(tint)), size=0.8, rect=(0.05, 0.7, 0.9, 0.24), name=word_name,
                               enabled=False, row="tiles")] + ([HERE_MARK] if here else [])}


def scene(name, mode_button, extra, lesson=False):
    """mode_button: (name, colour, text, picture, calls) of the top bar's button to the other mode."""
    mode_name, mode_color, mode_text, mode_picture, mode_calls = mode_button
    objs = [
        {"name": "Background", "rect": [0, 0, 1, 1],
         "components": [{"kind": "Image", "color": color("paper"), "raycast": False}]},
        {"name": "TopBar", "rect": TOP_BAR, "children": [
            button("MenuButton", MENU_BUTTON, color("blue"), "Modes",
                   [call("Shell", "Game.SetActiveTrue")], guarded=True, picture="modes", row="top"),
            button(mode_name, MODE_BUTTON, color(mode_color), mode_text, mode_calls, guarded=True,
                   picture=mode_picture, row="top"),
            button("Changing", INSTRUMENT_BUTTON, color("orange"), INSTRUMENTS[0]["label"],
                   [call("Keyboard", "MusicList.changeInstrument")], picture=INSTRUMENTS[0]["picture"], row="top"),
            button("AutoBTN", LISTEN_BUTTON, color("green"), "Listen",
                   [call("Demo/Twinkle1", "AutoPlay.firstPlay")], picture="listen", row="top"),
            button("AutoStopButton", STOP_BUTTON, color("red"), "Stop", [], picture="stop", row="top"),
            {"name": "VolumeSlider", "rect": VOLUME_SLIDER, "components": [
                {"kind": "Image", "color": color("track"), "corner": 0.5},
                {"kind": "Slider", "min": 0.2, "max": 1, "value": 0.8, "track": 0.4,
                 "on_change": [call("Keyboard", "Sliders.VolumeChange")]}]},
            parent_button(PARENT_BUTTON),
        ]},
    ] + extra + [
        chains(),
        keyboard(KEYBOARD, lesson),
        celebration(),
    ] + ([phrase_burst()] if lesson else []) + [
        {"name": "Record_2", "active": False, "rect": TAKE_DOT,
         "comment": "Shown from the first recorded press: a red dot that says a take exists.",
         "components": [{"kind": "Image", "color": color("record_dot"), "corner": 0.5}]},
        {"name": "Record_3", "active": False, "rect": TAKE_TEXT,
         "components": [{"kind": "Text", "text": "My tune", "color": color("record_text"), "size": 0.8}]},
        {"name": "AdsPanel", "rect": ADS_BANNER,
         "components": [{"kind": "Image", "color": color("ads")}, {"kind": "AdsAdapter"}]},
        {"name": "ModePanel", "rect": [0, 0, 1, 1],
         "comment": "Dims the whole screen behind two big mode tiles, so nothing else is touched.",
         "components": [{"kind": "Image", "color": color("dim"), "enabled": False}],
         "children": [
             {"name": "ExitButton", "rect": CLOSE_BUTTON,
              "components": [{"kind": "Image", "color": color("red"), "corner": 0.5, "enabled": False,
                              "sprite": "close"},
                             {"kind": "Button", "on_click": [call("Shell", "Game.SetActiveFalse")]}]},
             mode_tile("PuzzleButton", SONGS_TILE, "blue", "notes", "Songs", "PuzzleText", "Menu.Song", lesson),
             mode_tile("RealPianoButton", FREE_PLAY_TILE, "orange", "keys", "Free play", "RealPianoText", "Menu.Record",
                       not lesson),
         ]},
    ] + ([song_picker()] if lesson else [tune_shelf()]) + [
        parent_gate(),
        parent_corner(),
        tune_corner(),
        {"name": "Fader", "rect": [0, 0, 1, 1],
         "comment": "Black cover: fades in when the scene opens (or when a change it faded out for is refused), out on a fading mode change.",
         "components": [
             {"kind": "Image", "color": color("black"), "raycast": False},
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
              "realpiano_text": "ModePanel/RealPianoButton/RealPianoText",
              "here": "ModePanel/" + ("PuzzleButton" if lesson else "RealPianoButton") + "/Here"},
             {"kind": "UIEvents"},
             {"kind": "ParentGate", "gate": "ParentGate", "corner": "ParentCorner",
              "question": "ParentGate/Card/Question", "entry": "ParentGate/Card/Entry",
              "padlock": "TopBar/ParentButton"},
             dict({"kind": "ParentCorner", "volume_cap": "ParentCorner/Card/VolumeCap",
                   "letters": "ParentCorner/Card/LettersChoice", "doremi": "ParentCorner/Card/DoReMiChoice",
                   "no_names": "ParentCorner/Card/NoNamesChoice", "back_key": "ParentCorner/Card/BackKeyChoice",
                   "back_key_text": "ParentCorner/Card/BackKeyChoice/Label",
                   "midi": "ParentCorner/Card/MidiChoice", "midi_text": "ParentCorner/Card/MidiChoice/Label",
                   "midi_row": ["ParentCorner/Card/MidiText", "ParentCorner/Card/MidiChoice"]},
                  key_names_of="Lesson" if lesson else "KeyNames")]},
    ] + tune_parts(lesson)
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


def scenes():
    """{file name: scene} of every scene this writes."""
    song = scene("Song_Mode", ("RecordModeButton", "pink", "Free play", "keys", [call("Shell", "levelchanger.Record")]),
                 lesson_controls(LESSON_BAR) + [decorations(SONG_DECORATIONS), bells(BELLS), end_choices()],
                 lesson=True)
    key_names = {"name": "KeyNames", "rect": [0, 0, 0, 0],
                 "comment": "Shows the keys' names as a grown-up chose in the corner (letters, do-re-mi or none).",
                 "components": [dict({"kind": "noteeraser"}, **key_name_sheet())]}
    rec = scene("Record_Mode", ("SongModeButton", "blue", "Songs", "notes", [call("Shell", "levelchanger.Song")]),
                loop_pads(LOOP_PADS) + recorder(RECORDER_BAR) + [decorations(FREE_DECORATIONS), key_names])
    return {"song_mode.json": song, "record_mode.json": rec}


def write(out):
    os.makedirs(out, exist_ok=True)
    for fn, s in scenes().items():
        with open(os.path.join(out, fn), "w", encoding="utf-8", newline="\n") as f:
            f.write(dump(s) + "\n")


def check(committed):
    """Regenerates into a temporary folder; 1 and a diff if any committed file differs."""
    faults = 0
    with tempfile.TemporaryDirectory() as tmp:
        write(tmp)
        for fn in sorted(os.listdir(tmp)):
            with open(os.path.join(tmp, fn), encoding="utf-8") as f:
                fresh = f.read()
            path = os.path.join(committed, fn)
            try:
                with open(path, encoding="utf-8") as f:
                    old = f.read()
            except OSError as e:
                print(f"{path}: cannot read it ({e.strerror}); run tools/scenes/make_scenes.py")
                faults += 1
                continue
            if old != fresh:
                faults += 1
                diff = list(difflib.unified_diff(old.splitlines(), fresh.splitlines(), path, "generated", lineterm=""))
                print(f"{path}: differs from what tools/scenes/make_scenes.py writes "
                      "(edit the generator, run it, and commit both):")
                print("\n".join(diff[:60] + (["..."] if len(diff) > 60 else [])))
    return 1 if faults else 0


def main():
    parser = argparse.ArgumentParser(description="Writes the scene files.")
    parser.add_argument("--out", default=OUT, help="the folder to write into (default: %(default)s)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail if the files in --out differ from what would be written")
    parser.add_argument("--instruments", default=instruments.TABLE,
                        help="the instrument table to read (default: %(default)s)")
    args = parser.parse_args()
    global INSTRUMENTS
    INSTRUMENTS = instruments.load(args.instruments)
    if args.check:
        return check(args.out)
    write(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
