#!/usr/bin/env python3
"""A seventh instrument is one row of the instrument table: the scene generator writes it into
both modes, the app loads them, the instrument button cycles through all seven labels and
back, and the listen button's demo still ends under the new instrument.

  seventh_instrument.py APP   APP is the littlekeys program; exit 1 on a fault

The new row borrows the piano's clips, so no asset has to be made for it.
"""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLE = os.path.join(ROOT, "app", "playing", "instruments.json")


def main(app):
    with open(TABLE, encoding="utf-8") as f:
        table = json.load(f)
    rows = table["instruments"]
    rows.append({"name": "harp", "label": "Harp", "picture": "piano", "clips": "instruments/piano", "demo": "dn3"})
    faults = []
    with tempfile.TemporaryDirectory() as data:
        # A data folder of the shipped files, but for the scenes written from the new table.
        os.makedirs(os.path.join(data, "app", "shell"))
        os.symlink(os.path.join(ROOT, "assets"), os.path.join(data, "assets"))
        os.symlink(os.path.join(ROOT, "app", "lessons"), os.path.join(data, "app", "lessons"))
        os.symlink(os.path.join(ROOT, "app", "shell", "theme.json"), os.path.join(data, "app", "shell", "theme.json"))
        seven = os.path.join(data, "instruments.json")
        with open(seven, "w", encoding="utf-8") as f:
            json.dump(table, f)
        scenes = os.path.join(data, "app", "shell", "scenes")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "scenes", "make_scenes.py"), "--instruments", seven,
                        "--out", scenes], check=True)
        os.symlink(os.path.join(ROOT, "app", "shell", "scenes", "build.json"), os.path.join(scenes, "build.json"))
        labels = [r["label"] for r in rows]
        for scene in ("Song_Mode", "Record_Mode"):
            script = ["expect TopBar/Changing/Label Text.text " + json.dumps(labels[0])]
            for i in range(1, len(labels) + 1):
                script += ["tap TopBar/Changing", "frames 2",
                           "expect TopBar/Changing/Label Text.text " + json.dumps(labels[i % len(labels)])]
            # On the seventh, a demo runs its own variant (the first two lines) and ends.
            script += ["tap TopBar/Changing"] * (len(labels) - 1) + [
                "expect Keyboard MusicList.currentInstrument 6", "tap TopBar/AutoBTN", "frames 1",
                "expect - AutoPlay::locked true", "wait 30",
                "expect - AutoPlay::locked false", "expect TopBar/AutoBTN Button.enabled true"]
            run = subprocess.run([app, "--headless", "--data", data, "--scene", scene], input="\n".join(script) + "\n",
                                 capture_output=True, text=True, timeout=120)
            if run.returncode != 0:
                faults.append(f"{scene}: exit {run.returncode}\n{run.stdout}{run.stderr}")
    for f in faults:
        print(f)
    print(f"{len(rows)} instruments: " + ("faults above" if faults else "each mode cycles through all of them"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
