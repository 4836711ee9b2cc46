#!/usr/bin/env python3
"""Checks app/lessons/songs.json, the lesson song catalogue.

Usage:  python3 tools/songs/check_songs.py [path/to/songs.json]

Prints every problem found and exits 1, or prints one line and exits 0.
The figures it checks are in catalogue_figures.json beside it (the unit tests read the
same file); the key names come from app/playing/keys.h. Standard library only.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import keys  # noqa: E402  (the app's key table)
DEFAULT = os.path.normpath(os.path.join(HERE, "..", "..", "app", "lessons", "songs.json"))

FIGURES = os.path.join(HERE, "catalogue_figures.json")
KEYS_HEADER = os.path.normpath(os.path.join(HERE, "..", "..", "app", "playing", "keys.h"))


def read_key_names(path=KEYS_HEADER):
    """The key names of the app's one key table (keys::kNames in app/playing/keys.h)."""
    return keys.chromatic(path)


def read_figures(path=FIGURES):
    """The catalogue's fixed figures, shared with the unit tests."""
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    shape = {}
    for i, song in enumerate(doc["songs"]):
        first = song["first"]
        shape[i] = (song["notes"], first[0] if len(first) == 1 else first)
    two_key = {(t["song"], t["note"]): t["keys"] for t in doc["two_key_notes"]}
    fixed = {int(k): v for k, v in doc["fixed_rows"].items()}
    return doc["song_count"], shape, two_key, fixed, tuple(doc["same_title"])


KEYS = set(read_key_names())

# SHAPE: song number -> (number of notes, first note; a list for a two-key note).
# TWO_KEY: the only two-key notes, (song, note number from 1) -> keys, in order.
# FIXED: rows laid down note for note. SAME_TITLE: two songs that share one title and must
# differ in their notes.
SONG_COUNT, SHAPE, TWO_KEY, FIXED, SAME_TITLE = read_figures()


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
        extra = sorted(k for k in song if k not in ("title", "picture", "notes", "phrase_ends"))
        if extra:
            err("%s: unexpected keys: %s" % (where, ", ".join(extra)))
        ends = song.get("phrase_ends", [])
        count = len(song.get("notes") or [])
        if (not isinstance(ends, list) or not all(isinstance(e, int) and not isinstance(e, bool) for e in ends)
                or any(b <= a for a, b in zip(ends, ends[1:])) or any(not 1 <= e < count for e in ends)):
            err("%s: phrase_ends: expected rising note numbers before the last note" % where)
        picture = song.get("picture")
        if not isinstance(picture, str) or not re.fullmatch(r"[a-z_]+", picture):
            err("%s: expected a picture name (lower-case letters)" % where)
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


def check_endings(data):
    """The songs whose ending was set on a phrase's end: each is its tune's sections exactly,
    the tune names the source it was checked with, and the catalogue holds those notes."""
    import build_songs  # beside this file; standard library only
    errors = []
    built = None
    for i, s in enumerate(build_songs.SONGS):
        if not s or not s.get("ending"):
            continue
        if s["ending"] == "whole" and s["tune"] not in build_songs.SOURCES:
            errors.append("song %d: its ending was set, but its tune %r names no source" % (i, s["tune"]))
        if s["ending"] == "whole" and build_songs.whole(s["tune"], s["sections"]) != s["length"]:
            errors.append("song %d: its sections make %d notes, not %d: it would stop inside a phrase"
                          % (i, build_songs.whole(s["tune"], s["sections"]), s["length"]))
            continue
        if built is None:
            built = build_songs.built_songs()
        songs = data.get("songs") if isinstance(data, dict) else None
        if not isinstance(songs, list) or i >= len(songs) or songs[i].get("notes") != built[i]["notes"]:
            errors.append("song %d: the catalogue's notes are not its phrases (run tools/songs/build_songs.py)" % i)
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
    if not errors:
        errors = check_endings(data)
    for e in errors:
        print(e)
    if errors:
        print("%d problem(s) in %s" % (len(errors), path))
        return 1
    print("OK: %s (%d songs)" % (path, len(data["songs"])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
