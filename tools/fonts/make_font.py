#!/usr/bin/python3
"""Writes the app's font, assets/fonts/LittleKeysSans-Regular.ttf: Andika Regular (Debian's
fonts-sil-andika) cut down to the letters the app can draw, Latin (U+0020 to U+024F) and the
general punctuation, with its kerning kept and its hinting dropped (neither the app's
rasteriser nor a phone's browser at its pixel density uses it). A tenth of the size: the page
downloads it before its first frame.

  /usr/bin/python3 tools/fonts/make_font.py [--check]

Needs Debian's fonts-sil-andika and python3-fonttools (only to make the font; the app and its
build need neither). --check exits 1 if the committed font differs from what this writes.

The Open Font License reserves the names "Andika" and "SIL" for the font as its authors made
it: a cut-down version carries a name of its own, set here in its name table.
"""
import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.normpath(os.path.join(ROOT, "assets", "fonts", "LittleKeysSans-Regular.ttf"))
FAMILY = "Little Keys Sans"
RANGES = [(0x20, 0x24F), (0x2000, 0x206F)]


def make():
    options = subset.Options()
    options.layout_features = ["kern"]
    options.name_IDs = ["*"]
    options.name_legacy = True
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = False
    font = TTFont(SOURCE)
    s = subset.Subsetter(options)
    s.populate(unicodes=[u for lo, hi in RANGES for u in range(lo, hi + 1)])
    s.subset(font)
    names = font["name"]
    for record in names.names:
        # Family, full name, PostScript name, unique id, typographic family: the new name.
        if record.nameID in (1, 16):
            names.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 4:
            names.setName(FAMILY + " Regular", record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName("LittleKeysSans-Regular", record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 3:
            names.setName(FAMILY + " Regular; cut from Andika 6.101", record.nameID, record.platformID,
                          record.platEncID, record.langID)
    font["head"].modified = font["head"].created  # the same bytes on every run
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def main():
    data = make()
    if "--check" in sys.argv[1:]:
        with open(OUT, "rb") as f:
            if f.read() != data:
                print(f"{OUT} differs from what tools/fonts/make_font.py writes")
                return 1
        return 0
    with open(OUT, "wb") as f:
        f.write(data)
    print(f"{OUT}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
