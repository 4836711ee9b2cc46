"""The keyboard's key names for the tools, read from the app's one key table
(keys::kNames in app/playing/keys.h), so no tool keeps a list of its own. Standard library only.
"""
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
KEYS_HEADER = os.path.join(ROOT, "app", "playing", "keys.h")


def chromatic(path=KEYS_HEADER):
    """The 17 key names, low to high: C3, C3_1 (C#3), D3, ... E4."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"kNames\s*=\s*\{([^}]*)\}", text)
    names = re.findall(r'"([^"]+)"', table.group(1)) if table else []
    if len(names) != 17:
        raise ValueError("%s: expected the 17 key names in kNames, found %d" % (path, len(names)))
    return names


def is_black(name):
    return name.endswith("_1")


def white(path=KEYS_HEADER):
    return [n for n in chromatic(path) if not is_black(n)]


def black(path=KEYS_HEADER):
    return [n for n in chromatic(path) if is_black(n)]


def lesson_order(path=KEYS_HEADER):
    """White keys low to high, then black keys low to high: the order song files index."""
    return white(path) + black(path)
