#!/usr/bin/env python3
"""Packs the clips the page fetches after its first frame into one file, and lists them.

  python3 web/pack_later.py ASSETS OUT_DATA OUT_LIST --first PATH... --order FOLDER...

ASSETS is the assets folder. Every .ogg file under it that is not under one of the --first
paths (relative to ASSETS; those come with the app) goes into OUT_DATA, one after the other:
first those under each --order folder in the order given, each folder's files sorted by name,
then any others. OUT_LIST (JSON) says where each clip lies in OUT_DATA and what it is (rate,
channels, frames, from its Ogg headers), so the app hands out its slot before the bytes come.
A file under ASSETS that is neither a first file nor an .ogg is an error: the page would never
get it. Standard library only.
"""
import argparse
import json
import os
import struct
import sys


class PackError(Exception):
    pass


def ogg_figures(data, name):
    """(rate, channels, frames) of an Ogg Vorbis file: the identification header on the first
    page, the last page's granule position. The app checks the file against them when it
    comes; here only what is needed to find them is checked."""
    if len(data) < 27 or data[:4] != b"OggS":
        raise PackError(f"{name}: not an Ogg file")
    segments = data[26]
    start = 27 + segments
    ident = data[start:start + 30]
    if len(ident) < 16 or ident[0] != 1 or ident[1:7] != b"vorbis":
        raise PackError(f"{name}: no Vorbis identification header on its first page")
    channels = ident[11]
    rate = struct.unpack_from("<I", ident, 12)[0]
    # The last page: the last capture pattern that starts a whole page running to the end.
    last = len(data)
    while True:
        last = data.rfind(b"OggS", 0, last)
        if last < 0:
            raise PackError(f"{name}: no last page")
        if last + 27 <= len(data) and last + 27 + data[last + 26] <= len(data):
            nseg = data[last + 26]
            if last + 27 + nseg + sum(data[last + 27:last + 27 + nseg]) == len(data):
                break
    frames = struct.unpack_from("<q", data, last + 6)[0]
    if frames <= 0:
        raise PackError(f"{name}: its last page gives no length")
    return rate, channels, frames


def under(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def pack(assets, first, order):
    """[(name, bytes, figures)] in the order they are to come."""
    later = []
    for folder, dirs, files in os.walk(assets):
        dirs.sort()
        for f in sorted(files):
            rel = os.path.relpath(os.path.join(folder, f), assets).replace(os.sep, "/")
            if any(under(rel, p) for p in first):
                continue
            if not rel.endswith(".ogg"):
                raise PackError(f"{assets}/{rel}: neither in the first files nor a clip: the page would never get it")
            later.append(rel)

    def rank(rel):
        for i, folder in enumerate(order):
            if under(rel, folder):
                return (i, rel)
        return (len(order), rel)

    out = []
    for rel in sorted(later, key=rank):
        with open(os.path.join(assets, rel), "rb") as f:
            data = f.read()
        out.append((rel, data, ogg_figures(data, f"{assets}/{rel}")))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("assets")
    parser.add_argument("out_data")
    parser.add_argument("out_list")
    parser.add_argument("--first", nargs="*", default=[])
    parser.add_argument("--order", nargs="*", default=[])
    args = parser.parse_args()
    try:
        clips = pack(args.assets, args.first, args.order)
    except (PackError, OSError) as e:
        print(f"pack_later: {e}", file=sys.stderr)
        return 1
    listing, at = [], 0
    for rel, data, (rate, channels, frames) in clips:
        listing.append({"name": rel, "at": at, "size": len(data), "rate": rate, "channels": channels,
                        "frames": frames})
        at += len(data)
    for path, write in ((args.out_data, lambda f: [f.write(d) for _, d, _ in clips]),
                        (args.out_list, lambda f: f.write(json.dumps(
                            {"file": os.path.basename(args.out_data), "bytes": at, "clips": listing},
                            indent=1).encode()))):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path + ".new", "wb") as f:
            write(f)
        os.replace(path + ".new", path)
    print(f"pack_later: {len(clips)} clips ({at / 1e6:.2f} MB) come after the first frame")
    return 0


if __name__ == "__main__":
    sys.exit(main())
