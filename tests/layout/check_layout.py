#!/usr/bin/env python3
"""Checks what the app's screens offer a small finger and a young eye on two phones, from the
driver's `layout` report of each state a child meets.

  check_layout.py APP   APP is the littlekeys program; exit 1, listing every fault, if any

On a 2400x1080 screen at 400 dpi, an 800x360 one at 160 dpi, and an upright tablet (1536x2048
at 264 dpi):
- every control a finger can reach is at least 9 mm on its shorter side (a child's fingertip);
- nothing a finger reaches is within 3 mm above the ad banner.
On a phone held upright (1080x2400 at 400 dpi), where controls would be under 9 mm: the app asks
to be turned, and no control can be reached.
On those and on 16:9, 4:3 and large tablet screens:
- no two controls overlap, except a key over the keys beside it;
- the words of one row of controls share one size;
- words that can be pressed stand out: contrast 4.5:1, or 3:1 for large words (18 pt and up).
"""
import json
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# (width, height, dots per inch where the size of a finger is checked)
SCREENS = [(2400, 1080, 400), (800, 360, 160), (1280, 720, None), (1024, 768, None), (2732, 2048, None),
           (1536, 2048, 264), (1080, 2400, 400)]
# Screens on which the app asks to be turned.
TURN = {(1080, 2400)}
FINGER_MM = 9.0
BANNER_GAP_MM = 3.0
LARGE_TEXT_MM = 18 / 72 * 25.4  # 18 point
BANNER = "AdsPanel"



def whole_song():
    """Taps through the shortest song, to its end."""
    with open(os.path.join(ROOT, "app", "lessons", "songs.json"), encoding="utf-8") as f:
        songs = json.load(f)["songs"]
    index = min(range(len(songs)), key=lambda i: len(songs[i]["notes"]))
    taps = [f"tap Keyboard/{n}\nframes 3" for n in songs[index]["notes"]]
    return [f"select LessonBar/SongList {index}", "click LessonBar/PlaySongButton"] + taps + ["frames 5"]


# The digits the gate asks first in a script's run (its chance starts at a fixed seed).
FIRST_ANSWER = [f"tap ParentGate/Card/Digit{d}" for d in "594"]

# The states a child meets: (scene, name, driver commands that lead there).
STATES = [
    ("Song_Mode", "idle", []),
    ("Song_Mode", "a lesson at a white key", ["select LessonBar/SongList 22", "click LessonBar/PlaySongButton",
                                              "frames 2"]),
    ("Song_Mode", "a lesson at a black key", ["select LessonBar/SongList 0", "click LessonBar/PlaySongButton",
                                              "tap Keyboard/C4", "frames 3", "tap Keyboard/C4", "frames 3"]),
    ("Song_Mode", "the end of a lesson", whole_song()),
    # The first change shows an advertisement, which the next touch closes.
    ("Song_Mode", "the longest instrument name", ["tap TopBar/Changing", "frames 2", "tap Keyboard/C3",
                                                  "tap TopBar/Changing", "tap TopBar/Changing", "frames 2",
                                                  'expect TopBar/Changing/Label Text.text "Glockenspiel"']),
    ("Song_Mode", "the song picker", ["tap LessonBar/PickSongButton", "frames 2"]),
    ("Song_Mode", "the mode panel", ["tap TopBar/MenuButton", "frames 2"]),
    ("Song_Mode", "a demo", ["tap TopBar/AutoBTN", "frames 30"]),
    ("Record_Mode", "idle", []),
    ("Record_Mode", "the gate", ["hold TopBar/ParentButton 1.5", "frames 2"]),
    ("Record_Mode", "the grown-ups' corner", ["hold TopBar/ParentButton 1.5"] + FIRST_ANSWER + ["frames 2"]),
    ("Record_Mode", "a take", ["tap RecorderBar/RecordButton", "tap Keyboard/C3", "frames 20",
                               "tap RecorderBar/RecordButton", "frames 2"]),
    ("Record_Mode", "the shelf of tunes", ["tap RecorderBar/RecordButton", "tap Keyboard/C3", "frames 20",
                                           "tap RecorderBar/RecordButton", "frames 2", "tap RecorderBar/TunesButton",
                                           "frames 2"]),
    ("Record_Mode", "the grown-ups' tunes", ["tap RecorderBar/RecordButton", "tap Keyboard/C3", "frames 20",
                                             "tap RecorderBar/RecordButton", "frames 2", "hold TopBar/ParentButton 1.5"]
     + FIRST_ANSWER + ["frames 2", "tap ParentCorner/Card/TunesButton", "tap TuneCorner/Card/Tune1", "frames 2"]),
]


def reports(app, scene, commands):
    """{(width, height): (rects, areas, texts)} of one state on every screen, from one run."""
    script = "\n".join(["frames 70"] + commands + [f"layout {w} {h}" for w, h, _ in SCREENS]) + "\n"
    run = subprocess.run([app, "--headless", "--data", ROOT, "--scene", scene], input=script, capture_output=True, text=True,
                         timeout=300)
    if run.returncode != 0:
        raise SystemExit(f"{scene}: the app failed ({run.returncode}):\n{run.stdout}{run.stderr}")
    out, screen = {}, iter(SCREENS)
    rects = areas = texts = None
    previous = None
    for line in run.stdout.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] in ("error", "fail"):
            raise SystemExit(f"{scene}: {line}")
        if w[0] in ("rect", "area") and previous not in ("rect", "area"):
            width, height, _ = next(screen)  # each report starts with the controls
            rects, areas, texts = {}, {}, []
            out[(width, height)] = (rects, areas, texts)
        previous = w[0]
        if w[0] in ("rect", "area"):
            (rects if w[0] == "rect" else areas)[w[1]] = tuple(float(v) for v in w[2:6])
        elif w[0] == "text":
            texts.append({"path": w[1], "box": tuple(float(v) for v in w[2:6]), "px": float(w[6]),
                          "contrast": float(w[7]), "off": w[-1] == "off"})
    if len(out) != len(SCREENS) or not all(r for (w, h), (r, _, _) in out.items() if (w, h) not in TURN):
        raise SystemExit(f"{scene}: a layout report lists no controls:\n{run.stdout}")
    return out


def is_key(path):
    return path.startswith("Keyboard/")


def overlap(a, b):
    return min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) > 0.5 and min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) > 0.5


def faults_of(rects, areas, texts, width, height, dpi):
    faults = []
    if (width, height) in TURN:
        if "TurnDevice" not in areas:
            faults.append("no picture asks to turn the device")
        faults += [f"{path} can be reached" for path in rects]
        return faults
    items = sorted(rects.items())
    for i, (pa, a) in enumerate(items):
        for pb, b in items[i + 1:]:
            nested = pb.startswith(pa + "/") or pa.startswith(pb + "/")
            if overlap(a, b) and not nested and not (is_key(pa) and is_key(pb)):
                faults.append(f"{pa} and {pb} overlap")
    mm = (dpi or 160) / 25.4
    for path, (x, y, w, h) in rects.items():
        if dpi and min(w, h) < FINGER_MM * mm - 0.05:
            faults.append(f"{path} is {min(w, h) / mm:.1f} mm on its shorter side ({w:.0f}x{h:.0f} px)")
    if dpi and BANNER in areas:
        top = areas[BANNER][1]
        for path, (x, y, w, h) in rects.items():
            if y < top and top - (y + h) < BANNER_GAP_MM * mm - 0.05:
                faults.append(f"{path} ends {(top - y - h) / mm:.1f} mm above the banner")
    # A row: the labels of controls whose words sit at one height. Song titles are exempt: each
    # is the song's own name, fitted to its card or list as long names need.
    rows = {}
    for t in texts:
        owner = t["path"].rsplit("/", 1)[0]
        if owner not in rects or t["path"].rsplit("/", 1)[1] in ("Title", "Line1", "Line2"):
            continue
        key = round((t["box"][1] + t["box"][3] / 2) / (0.02 * height))
        rows.setdefault(key, []).append(t)
    for row in rows.values():
        sizes = sorted(t["px"] for t in row)
        if sizes[-1] - sizes[0] > max(1.0, 0.05 * sizes[-1]):
            faults.append("one row has words of " + ", ".join(f"{t['path']} {t['px']:.1f}" for t in row)
                          + " px")
    for t in texts:
        if t["off"]:
            continue  # a control that cannot be pressed may fade
        need = 3.0 if dpi and t["px"] >= LARGE_TEXT_MM * mm else 4.5
        if t["contrast"] < need:
            faults.append(f"{t['path']} has contrast {t['contrast']:.2f}:1 (needs {need}:1)")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    app = sys.argv[1]
    faults = []
    for scene, name, commands in STATES:
        seen = reports(app, scene, commands)
        for width, height, dpi in SCREENS:
            rects, areas, texts = seen[(width, height)]
            faults += [f"{scene}, {name}, {width}x{height}: {f}" for f in faults_of(rects, areas, texts, width, height, dpi)]
    for f in faults:
        print(f)
    print(f"{len(faults)} faults in {len(STATES)} states on {len(SCREENS)} screens" if faults else
          f"all good: {len(STATES)} states on {len(SCREENS)} screens")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
