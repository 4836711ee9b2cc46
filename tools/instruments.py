"""The keyboard's instruments and the loop pads for the tools, read from their one tables
(app/playing/instruments.json, app/playing/loop_pads.json), so no tool keeps a list of its
own. Standard library only.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TABLE = os.path.join(ROOT, "app", "playing", "instruments.json")
LOOP_PADS = os.path.join(ROOT, "app", "playing", "loop_pads.json")
# The per-frame variants of the demo chains, as the app's AutoPlay knows them.
DEMOS = ("dn1", "dn2", "dn3")
FIELDS = ("name", "label", "picture", "clips", "demo")


def load(path=TABLE):
    """The rows in cycle order, each a dict with at least FIELDS; a ValueError names a bad row."""
    with open(path, encoding="utf-8") as f:
        rows = json.load(f).get("instruments")
    if not isinstance(rows, list) or not rows:
        raise ValueError("%s: expected a list of instruments" % path)
    names = set()
    for i, row in enumerate(rows):
        where = "%s: instruments[%d]" % (path, i)
        for field in FIELDS:
            if not isinstance(row.get(field), str) or not row[field]:
                raise ValueError("%s: expected a string %s" % (where, field))
        if row["demo"] not in DEMOS:
            raise ValueError("%s: demo '%s' is none of %s" % (where, row["demo"], ", ".join(DEMOS)))
        if row["name"] in names:
            raise ValueError("%s: a second instrument named '%s'" % (where, row["name"]))
        names.add(row["name"])
    return rows


def loop_pads(path=LOOP_PADS):
    """The loop pads left to right, each a dict of name, clip, group, picture, label, color."""
    with open(path, encoding="utf-8") as f:
        rows = json.load(f).get("loop_pads")
    if not isinstance(rows, list) or not rows:
        raise ValueError("%s: expected a list of loop pads" % path)
    for i, row in enumerate(rows):
        where = "%s: loop_pads[%d]" % (path, i)
        for field in ("name", "clip", "picture", "label"):
            if not isinstance(row.get(field), str) or not row[field]:
                raise ValueError("%s: expected a string %s" % (where, field))
        if not isinstance(row.get("group"), int) or row["group"] < 0:
            raise ValueError("%s: expected a group number, 0 or more" % where)
        if not isinstance(row.get("color"), list) or len(row["color"]) != 4:
            raise ValueError("%s: expected a colour [r, g, b, a]" % where)
    return rows
