#!/usr/bin/env python3
"""Renders lesson songs to WAV files, so a tune can be checked by ear.

The song is played through the app's own lesson: a driver script selects it in
Song_Mode's dropdown, presses Play, and then taps the lit key of every note at a
steady tempo, checking before each tap that this key (and only the keys of this
note) is the one lit, and at the end that the lesson has freed the keyboard.  The
headless app records the mix of the piano clips (48 kHz stereo).  A two-key note
sounds both keys (fingers that land without clicking) and clicks the first, so the
chord is heard and the lesson moves on once.

    python3 tools/songs/render_song.py 28                  # -> song28.wav
    python3 tools/songs/render_song.py "Santa" -o lucia.wav
    python3 tools/songs/render_song.py 9 28 35 --out-dir /tmp/songs --check
    python3 tools/songs/render_song.py 60 --script         # print the driver script only

Options:
    -o FILE        output file (one song only); default songNN.wav in --out-dir
    --out-dir DIR  where to write songNN.wav (default: the current directory)
    --bpm N        notes a minute (default 120)
    --app PATH     the app (default: build/littlekeys under the source tree)
    --songs PATH   the catalogue (default: app/lessons/songs.json)
    --check        fail unless each tap starts a note's attack in the WAV (sure at 120
                   a minute or slower: every song of the catalogue passes at 80 and
                   120; faster, a low note after a loud high one can hide)
    --script       print the driver script instead of running it

Exits non-zero if the app fails, a lit key is not the expected one, or --check
finds a tap that starts no attack.  Standard library only.
"""
import argparse
import array
import json
import os
import subprocess
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_SONGS = os.path.join(ROOT, "app", "lessons", "songs.json")
DEFAULT_APP = os.path.join(ROOT, "build", "littlekeys")

sys.path.insert(0, os.path.join(ROOT, "tools"))
import keys  # noqa: E402  (the app's key table)

KEYS = keys.lesson_order()

# The virtual clock runs this many frames a second, so a beat lands within 1/FPS s.
FPS = 240
TAIL_SECONDS = 2.0   # let the last note ring
LEAD_SECONDS = 0.5   # silence before the first note
CELEBRATION_SECONDS = 1.7  # past DropList::kCelebration, when the keys free up


def load_songs(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)["songs"]


def pick(songs, spec):
    """A song number, or a unique part of a title (case-insensitive)."""
    if spec.isdigit():
        n = int(spec)
        if not 0 <= n < len(songs):
            raise SystemExit("no song %d (0..%d)" % (n, len(songs) - 1))
        return n
    hits = [i for i, s in enumerate(songs) if spec.lower() in s["title"].lower()]
    if len(hits) != 1:
        names = ", ".join("%d %s" % (i, songs[i]["title"]) for i in hits) or "none"
        raise SystemExit("%r matches %s; give the song number" % (spec, names))
    return hits[0]


def keys_of(note):
    return [note] if isinstance(note, str) else list(note)


def driver_script(number, notes, beat):
    """Driver commands that play song `number` through its lesson, one note a beat."""
    out = ["# song %d, %d notes, one every %.3f s" % (number, len(notes), beat),
           "select LessonBar/SongList %d" % number,
           "tap LessonBar/PlaySongButton",
           "wait %.4f" % LEAD_SECONDS]
    for k, note in enumerate(notes, 1):
        lit = set(keys_of(note))
        out.append("expect @DropList DropList.say %d" % k)
        for key in KEYS:
            out.append("expect Keyboard/%s Button.pressable %s" % (key, "true" if key in lit else "false"))
        first = keys_of(note)[0]
        if len(lit) == 1:
            out.append("tap Keyboard/%s" % first)
        else:
            # Both keys sound (a finger lands on each without clicking); one click moves on.
            out.append("slide %s" % " ".join("Keyboard/%s" % key for key in keys_of(note)))
            out.append("click Keyboard/%s" % first)
        out.append("wait %.4f" % beat)
    # The last press starts the song's celebration; once it is over the keyboard is free.
    # Songs 0 to 30 go idle, the rest stay on their last note.
    out.append("expect @DropList DropList.say %d" % (500 if number <= 30 else len(notes)))
    out.append("expect @DropList DropList.celebrating true")
    out.append("wait %.4f" % CELEBRATION_SECONDS)
    out.append("expect @DropList DropList.celebrating false")
    for key in KEYS:
        out.append("expect Keyboard/%s Button.pressable true" % key)
    out.append("wait %.4f" % TAIL_SECONDS)
    return "\n".join(out) + "\n"


def render(app, script, wav_path):
    """Runs the headless app on the script; returns its standard output."""
    if not os.access(app, os.X_OK):
        raise SystemExit("%s: not found; build the app first (or pass --app)" % app)
    proc = subprocess.run([app, "--headless", "--data", ROOT, "--fps", str(FPS), "--audio-out", wav_path, "--script", "-"],
                          input=script, capture_output=True, text=True)
    problems = [l for l in proc.stdout.splitlines() if l.startswith(("fail", "error"))]
    if proc.returncode != 0 or problems:
        detail = "\n".join(problems[:10]) or proc.stderr.strip()
        raise SystemExit("%s: the lesson did not play through (exit %d)\n%s" % (wav_path, proc.returncode, detail))
    return proc.stdout


def frame_energies(wav_path, window_s):
    """Mean square of the mix's second difference over windows of `window_s` seconds.

    Differencing twice weights the spectrum towards the highs, where a hammer's strike
    is loud and a ringing string is quiet, so each attack stands out of the notes still
    sounding, low ones too.
    """
    with wave.open(wav_path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit("%s: expected 16-bit samples" % wav_path)
        channels, rate = w.getnchannels(), w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    mono = [sum(samples[i:i + channels]) for i in range(0, len(samples), channels)]
    step = max(1, int(rate * window_s))
    out = []
    for start in range(2, len(mono) - step + 1, step):
        total = 0
        for i in range(start, start + step):
            d = mono[i] - 2 * mono[i - 1] + mono[i - 2]
            total += d * d
        out.append(total / step)
    return out


def unheard_taps(wav_path, beat, count):
    """The note numbers, of `count` taps one a beat from LEAD_SECONDS, whose tap starts no
    attack: the mix's highs within 15 ms of it no more than half again as loud as in the
    25 ms before.  Looked for at each tap, so the lesson's own sounds between notes (the
    sparkle at a phrase's end) neither count as notes nor hide the next one; on the whole
    catalogue at 80 and 120 a minute the quietest attack is twice what came before it,
    and a tap that sounds nothing leaves the highs falling.
    """
    hop_s = 0.005
    energies = frame_energies(wav_path, hop_s)
    floor = 4e3  # near-silence, in mean square of the twice-differenced mix
    missed = []
    for k in range(count):
        i = int(round((LEAD_SECONDS + k * beat) / hop_s))
        before = max(energies[max(0, i - 6):i - 1] or [0.0])
        after = max(energies[max(0, i - 1):i + 3] or [0.0])
        if after <= 1.5 * before + floor:
            missed.append(k + 1)
    return missed


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("songs", nargs="+", help="song numbers or parts of titles")
    ap.add_argument("-o", dest="out", help="output WAV (one song only)")
    ap.add_argument("--out-dir", default=".")
    ap.add_argument("--bpm", type=float, default=120.0)
    ap.add_argument("--app", default=DEFAULT_APP)
    ap.add_argument("--songs", dest="catalogue", default=DEFAULT_SONGS)
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--script", action="store_true")
    args = ap.parse_args(argv[1:])
    if args.out and len(args.songs) != 1:
        ap.error("-o takes one song")
    if not 20 <= args.bpm <= 400:
        ap.error("--bpm must be from 20 to 400")
    beat = 60.0 / args.bpm

    catalogue = load_songs(args.catalogue)
    failed = 0
    for spec in args.songs:
        n = pick(catalogue, spec)
        notes = catalogue[n]["notes"]
        script = driver_script(n, notes, beat)
        if args.script:
            sys.stdout.write(script)
            continue
        path = args.out or os.path.join(args.out_dir, "song%02d.wav" % n)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        render(args.app, script, path)
        line = "%s: song %d, %s, %d notes at %g a minute" % (path, n, catalogue[n]["title"], len(notes), args.bpm)
        if args.check:
            missed = unheard_taps(path, beat, len(notes))
            failed += bool(missed)
            line += ", notes %s not heard" % missed if missed else ", every note heard"
        print(line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
