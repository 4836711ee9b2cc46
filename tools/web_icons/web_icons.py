#!/usr/bin/env python3
"""The browser app's icons, painted from the theme's colours: three white keys and two black
ones, the middle white key lit as a lesson lights the next key, on a blue tile.

  python3 tools/web_icons/web_icons.py OUT_DIR     writes every icon the manifest names

Standard library only (zlib for the PNG stream). Shapes are rounded rectangles whose edges are
antialiased from their distance to the pixel's centre, so the output is the same bytes on any
machine and needs no image library.
"""
import json
import math
import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
THEME = os.path.join(ROOT, "app", "shell", "theme.json")

# Palette entries the icon is painted with.
TILE, KEY, BLACK_KEY, LIT = "blue", "white", "black_key", "gold"


def palette(theme_path=THEME):
    with open(theme_path, encoding="utf-8") as f:
        colours = json.load(f)["palette"]
    for name in (TILE, KEY, BLACK_KEY, LIT, "paper"):
        if name not in colours:
            raise ValueError("%s: the palette has no colour '%s'" % (theme_path, name))
    return colours


def to_bytes(rgba):
    return tuple(max(0, min(255, round(c * 255))) for c in rgba)


def hex_colour(rgba):
    r, g, b, _ = to_bytes(rgba)
    return "#%02x%02x%02x" % (r, g, b)


class Canvas:
    """Straight-alpha RGBA pixels (tuples of floats), painted with "over"."""

    def __init__(self, size, fill=(0.0, 0.0, 0.0, 0.0)):
        self.size = size
        self.px = [tuple(fill)] * (size * size)

    def rounded_rect(self, x, y, w, h, radius, rgba):
        """Paints a rectangle with corners rounded by `radius` (all in pixels)."""
        rgba = tuple(rgba)
        radius = min(radius, w / 2, h / 2)
        cx, cy = x + w / 2, y + h / 2
        hx, hy = w / 2 - radius, h / 2 - radius
        x0, x1 = max(0, int(math.floor(x))), min(self.size, int(math.ceil(x + w)))
        y0, y1 = max(0, int(math.floor(y))), min(self.size, int(math.ceil(y + h)))
        inner = radius - 0.5
        for py in range(y0, y1):
            dy = max(abs(py + 0.5 - cy) - hy, 0.0)
            row = py * self.size
            # Pixels whose centre is half a pixel inside the outline are covered whole.
            a, b = x1, x1
            if dy < inner and rgba[3] >= 1.0:
                half = hx + math.sqrt(inner * inner - dy * dy)
                a = max(x0, int(math.ceil(cx - half - 0.5)))
                b = min(x1, int(math.floor(cx + half - 0.5)) + 1)
                if a < b:
                    self.px[row + a:row + b] = [rgba] * (b - a)
                else:
                    a = b = x1
            for px in range(x0, x1):
                if a <= px < b:
                    continue
                dx = max(abs(px + 0.5 - cx) - hx, 0.0)
                # Distance outside the rounded outline; half a pixel either side is the edge.
                cover = 0.5 - (math.hypot(dx, dy) - radius)
                if cover > 0:
                    self.px[row + px] = over(self.px[row + px], rgba, min(cover, 1.0))

    def png(self, opaque):
        """The canvas as PNG bytes: RGB when opaque (a maskable icon has no see-through part)."""
        packed = {}
        rows = []
        for y in range(self.size):
            row = bytearray([0])  # filter: none
            for p in self.px[y * self.size:(y + 1) * self.size]:
                data = packed.get(p)
                if data is None:
                    data = packed[p] = bytes(to_bytes(p)[:3] if opaque else to_bytes(p))
                row += data
            rows.append(bytes(row))
        colour_type = 2 if opaque else 6

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, colour_type, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def over(dst, src, cover):
    sa = src[3] * cover
    da = dst[3] * (1 - sa)
    out_a = sa + da
    if out_a <= 0:
        return dst
    return tuple((src[c] * sa + dst[c] * da) / out_a for c in range(3)) + (out_a,)


def paint(size, maskable, colours):
    """One icon. A maskable icon fills its square with the tile's colour and keeps the keys in
    the middle 56 %, inside the circle a launcher may cut it to; the plain one is a rounded
    tile with see-through corners."""
    if maskable:
        canvas = Canvas(size, colours[TILE])
        box = 0.56 * size
    else:
        canvas = Canvas(size)
        margin = 0.04 * size
        canvas.rounded_rect(margin, margin, size - 2 * margin, size - 2 * margin, 0.2 * size, colours[TILE])
        box = 0.7 * size
    left, top = (size - box) / 2, (size - box) / 2
    gap = box * 0.04
    key_w = (box - 2 * gap) / 3
    corner = key_w * 0.16
    for i in range(3):
        colour = colours[LIT] if i == 1 else colours[KEY]
        canvas.rounded_rect(left + i * (key_w + gap), top, key_w, box, corner, colour)
    black_w, black_h = key_w * 0.58, box * 0.58
    for i in (1, 2):
        centre = left + i * (key_w + gap) - gap / 2
        canvas.rounded_rect(centre - black_w / 2, top, black_w, black_h, corner, colours[BLACK_KEY])
    return canvas.png(opaque=maskable)


def icon_specs(manifest):
    """(file name, size, maskable) of each icon the manifest lists; an entry this painter
    cannot make is an error, so the manifest never names a file nobody writes."""
    specs = []
    for entry in manifest.get("icons", []):
        src, sizes, purpose = entry.get("src", ""), entry.get("sizes", ""), entry.get("purpose", "any")
        parts = sizes.split("x")
        if (len(parts) != 2 or parts[0] != parts[1] or not parts[0].isdigit()
                or not 16 <= int(parts[0]) <= 1024):
            raise ValueError("icon %s: sizes must be NxN with N from 16 to 1024, found '%s'" % (src, sizes))
        if purpose not in ("any", "maskable"):
            raise ValueError("icon %s: purpose must be 'any' or 'maskable', found '%s'" % (src, purpose))
        if entry.get("type") != "image/png" or not src.endswith(".png") or "/" in src:
            raise ValueError("icon %s: must be a PNG beside the manifest (type image/png)" % src)
        specs.append((src, int(parts[0]), purpose == "maskable"))
    if not specs:
        raise ValueError("the manifest lists no icons")
    return specs


def write_icons(manifest, out_dir, theme_path=THEME):
    colours = palette(theme_path)
    written = []
    for name, size, maskable in icon_specs(manifest):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(paint(size, maskable, colours))
        written.append(name)
    return written


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: web_icons.py OUT_DIR")
    with open(os.path.join(ROOT, "web", "manifest.webmanifest"), encoding="utf-8") as f:
        manifest = json.load(f)
    os.makedirs(argv[1], exist_ok=True)
    for name in write_icons(manifest, argv[1]):
        print(os.path.join(argv[1], name))


if __name__ == "__main__":
    main(sys.argv)
