#!/usr/bin/env python3
"""The grown-ups' loudest volume holds the keys down in the sound the app writes.

  cap_in_audio.py APP   APP is the littlekeys program; exit 1 on a fault

A grown-up holds the padlock, taps the digits asked, sets the cap, closes the corner; the child turns their own slider
to the top and taps C3. Run once with the cap at 1 and once at 0.5 (each else the same), the
key's peak in the second audio file is half that of the first.
"""
import array
import os
import subprocess
import sys
import tempfile
import wave

# The source tree: its data folder, wherever the build folder is.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def peak_of_tap(app, cap, wav_path):
    p = subprocess.Popen([app, "--headless", "--data", ROOT, "--scene", "Record_Mode", "--audio-out", wav_path],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def say(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    say("frames 30")
    say("hold TopBar/ParentButton 1.5")
    say("get @ParentGate ParentGate.asked")
    while True:  # the gate's digits are new at each opening: read which were asked
        line = p.stdout.readline()
        if not line:
            raise SystemExit("the app ended before answering")
        if line.startswith("value "):
            asked = line.split()[1].strip('"')
            break
    for line in [f"tap ParentGate/Card/Digit{d}" for d in asked] + ["frames 2", f"set ParentCorner/Card/VolumeCap {cap}",
                 "tap ParentCorner/CloseButton", "frames 2", "set TopBar/VolumeSlider 1", "tap Keyboard/C3",
                 "frames 60"]:
        say(line)
    rest, _ = p.communicate(timeout=120)
    if p.returncode != 0 or "error" in rest or "fail" in rest:
        raise SystemExit(f"the run with the cap at {cap} went wrong ({p.returncode}):\n{rest}")
    with wave.open(wav_path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"expected 16-bit samples, got {w.getsampwidth() * 8}-bit")
        samples = array.array("h", w.readframes(w.getnframes()))
    return max(abs(s) for s in samples) / 32768


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as tmp:
        full = peak_of_tap(sys.argv[1], 1, os.path.join(tmp, "full.wav"))
        half = peak_of_tap(sys.argv[1], 0.5, os.path.join(tmp, "half.wav"))
    print(f"C3's peak: {full:.3f} with the cap at 1, {half:.3f} at 0.5 (ratio {half / full:.3f})")
    if full < 0.05:
        print("the key is too quiet to measure")
        return 1
    if abs(half / full - 0.5) > 0.02:
        print("the cap at 0.5 should halve the key")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
