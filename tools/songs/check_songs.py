#!/usr/bin/env python3
"""Checks app/lessons/songs.json, the lesson song catalogue.

Usage:  python3 tools/songs/check_songs.py [path/to/songs.json]

Prints every problem found and exits 1, or prints one line and exits 0.
Standard library only.
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.normpath(os.path.join(HERE, "..", "..", "app", "lessons", "songs.json"))

KEYS = {
    "C3", "D3", "E3", "F3", "G3", "A3", "B3", "C4", "D4", "E4",
    "C3_1", "D3_1", "F3_1", "G3_1", "A3_1", "C4_1", "D4_1",
}

SONG_COUNT = 64

# Song number -> (number of notes, first note).  A first note given as a list
# is a two-key note.
SHAPE = {
    0: (30, "C4"), 1: (79, "D4"), 2: (31, "G3"), 3: (60, "G3"),
    4: (61, "E3"), 5: (72, "F3"), 6: (55, "E3"), 7: (48, "G3"),
    8: (89, "D3_1"), 9: (91, "E3"), 10: (93, "C3_1"), 11: (66, "E3"),
    12: (112, "C3_1"), 13: (109, "G3"), 14: (120, "G3"), 15: (120, "E4"),
    16: (118, "F3_1"), 17: (50, "D3"), 18: (53, "A3"), 19: (56, "C4"),
    20: (56, "C3"), 21: (49, "C3"), 22: (42, "C3"), 23: (75, "G3"),
    24: (39, "G3"), 25: (46, "G3"), 26: (50, "D3"), 27: (55, "C4"),
    28: (52, "D3"), 29: (78, "G3"), 30: (48, "G3"), 31: (56, "E3"),
    32: (65, "E3"), 33: (107, "E4"), 34: (106, "G3"), 35: (59, "F3"),
    36: (117, "C4"), 37: (44, "D4"), 38: (79, "C4"), 39: (39, "D3"),
    40: (72, "E3"), 41: (84, "F3_1"), 42: (96, "C3_1"), 43: (61, ["D3", "F3"]),
    44: (64, "D4"), 45: (139, "D4"), 46: (33, "C3"), 47: (72, "E3"),
    48: (32, "G3"), 49: (55, "C3"), 50: (27, "C3"), 51: (49, "G3"),
    52: (68, "D3"), 53: (67, "C3"), 54: (70, "C4"), 55: (32, "C3"),
    56: (45, "G3"), 57: (48, "C3"), 58: (44, "F3"), 59: (68, "E3"),
    60: (54, "C4"), 61: (69, "E3"), 62: (58, "G3"), 63: (35, "C3"),
}

# The only two-key notes in the catalogue: (song, note number from 1) -> keys, in order.
TWO_KEY = {
    (16, 55): ["A3_1", "F3_1"],
    (16, 71): ["A3_1", "F3"],
    (16, 73): ["A3_1", "F3_1"],
    (16, 91): ["A3_1", "F3_1"],
    (42, 96): ["G3", "C4"],
    (43, 1): ["D3", "F3"],
    (43, 2): ["C3", "F3"],
    (43, 3): ["E3", "C3_1"],
    (43, 4): ["E3", "C3_1"],
}

# Rows laid down note for note.
FIXED = {
    22: "C3 C3 G3 G3 A3 A3 G3 F3 F3 E3 E3 D3 D3 C3 G3 G3 F3 F3 E3 E3 D3 G3 G3 F3 F3 E3 E3 D3"
        " C3 C3 G3 G3 A3 A3 G3 F3 F3 E3 E3 D3 D3 C3",
    50: "C3 C3 C3 D3 E3 E3 D3 E3 F3 G3 C4 C4 C4 G3 G3 G3 E3 E3 E3 C3 C3 C3 G3 F3 E3 D3 C3",
}

# Two songs that share one title and must differ in their notes.
SAME_TITLE = (47, 61)


def show(note):
    return json.dumps(note)


def check(data):
    errors = []
    err = errors.append

    if not isinstance(data, dict) or not isinstance(data.get("songs"), list):
        return ['top level must be an object with a "songs" list']
    extra = sorted(k for k in data if k != "songs")
    if extra:
        err("unexpected top-level keys: %s" % ", ".join(extra))
    songs = data["songs"]
    if len(songs) != SONG_COUNT:
        err("expected %d songs, found %d" % (SONG_COUNT, len(songs)))

    for i, song in enumerate(songs):
        where = "song %d" % i
        if not isinstance(song, dict):
            err("%s: not an object" % where)
            continue
        extra = sorted(k for k in song if k not in ("title", "notes"))
        if extra:
            err("%s: unexpected keys: %s" % (where, ", ".join(extra)))
        title = song.get("title")
        if not isinstance(title, str) or not title.strip():
            err("%s: missing or empty title" % where)
        elif title != title.strip():
            err("%s: title has leading or trailing spaces: %r" % (where, title))
        notes = song.get("notes")
        if not isinstance(notes, list):
            err("%s: notes must be a list" % where)
            continue

        for n, note in enumerate(notes, 1):
            at = "%s note %d" % (where, n)
            if isinstance(note, str):
                if note not in KEYS:
                    err("%s: unknown key %s" % (at, show(note)))
                if (i, n) in TWO_KEY:
                    err("%s: should be the two-key note %s, found %s"
                        % (at, show(TWO_KEY[(i, n)]), show(note)))
            elif isinstance(note, list):
                if len(note) != 2 or not all(isinstance(k, str) for k in note):
                    err("%s: a two-key note must list exactly two key names, found %s" % (at, show(note)))
                    continue
                for k in note:
                    if k not in KEYS:
                        err("%s: unknown key %s" % (at, show(k)))
                want = TWO_KEY.get((i, n))
                if want is None:
                    err("%s: two-key note %s is not allowed here" % (at, show(note)))
                elif note != want:
                    err("%s: expected two-key note %s, found %s" % (at, show(want), show(note)))
            else:
                err("%s: a note must be a key name or a list of two, found %s" % (at, show(note)))

        if i in SHAPE:
            length, first = SHAPE[i]
            if len(notes) != length:
                err("%s: expected %d notes, found %d" % (where, length, len(notes)))
            if not notes:
                err("%s: has no notes" % where)
            elif notes[0] != first:
                err("%s: expected first note %s, found %s" % (where, show(first), show(notes[0])))
        for (s, n), want in sorted(TWO_KEY.items()):
            if s == i and n > len(notes):
                err("%s: too short for the two-key note %s at note %d" % (where, show(want), n))
        if i in FIXED:
            want = FIXED[i].split()
            if notes != want:
                diffs = [n for n, (a, b) in enumerate(zip(notes, want), 1) if a != b]
                detail = ("first difference at note %d" % diffs[0]) if diffs else "lengths differ"
                err("%s: must be exactly the fixed row (%s)" % (where, detail))

    a, b = SAME_TITLE
    if len(songs) > b and isinstance(songs[a], dict) and isinstance(songs[b], dict):
        if songs[a].get("title") != songs[b].get("title"):
            err("songs %d and %d must have the same title: %r vs %r"
                % (a, b, songs[a].get("title"), songs[b].get("title")))
        if songs[a].get("notes") == songs[b].get("notes"):
            err("songs %d and %d must have different notes" % (a, b))

    by_title = {}
    for i, song in enumerate(songs):
        title = song.get("title") if isinstance(song, dict) else None
        if isinstance(title, str):
            by_title.setdefault(title, []).append(i)
    for title, where in sorted(by_title.items(), key=lambda t: t[1]):
        if len(where) > 1 and tuple(where) != SAME_TITLE:
            err("title %r is used by songs %s; only songs %d and %d may share a title"
                % (title, ", ".join(map(str, where)), SAME_TITLE[0], SAME_TITLE[1]))
    return errors


def main(argv):
    path = argv[1] if len(argv) > 1 else DEFAULT
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        print("%s: cannot read: %s" % (path, e))
        return 1
    errors = check(data)
    for e in errors:
        print(e)
    if errors:
        print("%d problem(s) in %s" % (len(errors), path))
        return 1
    print("OK: %s (%d songs)" % (path, len(data["songs"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
