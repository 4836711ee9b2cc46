#!/usr/bin/env python3
"""Checks the include rules of the source tree (see docs/DESIGN.md, "The tree").

  python3 tools/check_structure.py [--root DIR]

Prints one line per broken rule, `file:line: rule: what was found`, and exits 1 if there is
any, 0 otherwise. Before it reads the tree it runs its own rules on small planted trees, so a
rule that stops catching what it should fails here too (exit 2).

The rules:
  platform-includes-app   no file of platform/ includes app/
  backend-include         only entry points, tests/, bench/ and fuzz/ include a backend
                          (a folder platform/backends/NAME/) or SDL or emscripten headers; a
                          backend includes its own folder and its own system headers, no other
                          backend's; input every backend shares is platform/input/'s, and no
                          file sits right in platform/backends/.
  state-include           a subsystem's shared state (app/NAME/state/) includes no other app/
                          file but shared state, so every subsystem may read it
  mixer-include           the mixer includes only the standard library (and its own files)
  product-name            platform/ names no key, object, label or title of the product
  product-picture         platform/ draws no picture of the product: it names none of those
                          app/shell/pictures.cpp gives (as a quoted name) and adds none
  folder-cycle            no include cycle between any two folders of the tree (each folder is
                          a subsystem; their dependencies point one way)
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import instruments  # noqa: E402  (the instrument table)
import keys  # noqa: E402  (the key table)

SOURCE_EXTENSIONS = (".h", ".hpp", ".hh", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
# Folders holding our own C++ (assets/, docs/ and build folders hold none).
SOURCE_FOLDERS = ("app", "platform", "tests", "bench", "fuzz", "tools", "web")

# The files that put the app together and pick a backend. A browser entry will be
# app/web.* or app/web_main.*; naming it here ahead of time keeps this list the one place.
ENTRY_POINTS = re.compile(r"^app/(main\.cpp|desktop\.(h|cpp)|headless_app\.(h|cpp)|web\.(h|cpp)|web_main\.cpp)$")
# Code that is allowed to reach into any backend: it tests, measures or fuzzes them.
HARNESS = re.compile(r"^(tests|bench|fuzz)/")
# Each backend's own folder, and the system headers only it may include.
BACKEND_SYSTEM_HEADERS = {
    "sdl": re.compile(r"^(SDL2?/|SDL[_.A-Za-z0-9]*\.h$)"),
    "web": re.compile(r"^(emscripten(\.h$|/)|html5\.h$)"),
}
ANY_BACKEND_SYSTEM_HEADER = re.compile(r"^(SDL2?/|SDL[_.A-Za-z0-9]*\.h$|emscripten(\.h$|/)|html5\.h$)")

# A subsystem's class-wide state that others read: app/NAME/state/.
STATE_FOLDER = re.compile(r"^app/[^/]+/state/")

MIXER = re.compile(r"^platform/audio/(mixer\.(h|cpp)|spsc_queue\.h)$")

# The product's names. Keys and object names are matched as whole words and exact case;
# instrument labels too (lower-case "piano" is an ordinary word in a comment about keys).
KEY_NAMES = keys.chromatic()
OBJECT_NAMES = ["AdsPanel"]
# What the instrument button shows, from the instrument table.
INSTRUMENT_LABELS = [row["label"] for row in instruments.load()]
PRODUCT_WORDS = re.compile(r"(?<![A-Za-z0-9_])(" + "|".join(
    re.escape(n) for n in sorted(KEY_NAMES + OBJECT_NAMES + INSTRUMENT_LABELS, key=len, reverse=True))
    + r")(?![A-Za-z0-9_])")
PRODUCT_TITLE = re.compile(r"little[ _-]?keys", re.IGNORECASE)
# Exception: a backend gives its window the product's title, because the desktop and the
# browser tab show it before the app has drawn anything. Only on a line that sets a window's
# title (SDL_CreateWindow, SDL_SetWindowTitle, document.title, a constant named ...title...),
# and only inside platform/backends/; diagnostics and every other text name no product.
WINDOW_TITLE_LINE = re.compile(r"CreateWindow|SetWindowTitle|set_window_title|document\.title|[Tt]itle\b|[A-Za-z]Title")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The C++20 standard library, with the C library's headers in both spellings.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
condition_variable coroutine deque exception execution filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list
locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view strstream syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())


def strip_comments(text):
    """The text with comments blanked out (line breaks kept), for reading #include lines."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_tree(root):
    """{path relative to root, with /: text} of every source file of our folders."""
    files = {}
    for top in SOURCE_FOLDERS:
        for base, dirs, names in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(names):
                if name.endswith(SOURCE_EXTENSIONS):
                    path = os.path.join(base, name)
                    rel = os.path.relpath(path, root).replace(os.sep, "/")
                    with open(path, encoding="utf-8", errors="replace") as f:
                        files[rel] = f.read()
    return files


def includes(files):
    """(file, line, spelled, target, resolved) for each #include: target is the path it names
    from the source root, resolved that path if it is a file of the tree (else None)."""
    found = []
    for path, text in files.items():
        here = os.path.dirname(path)
        for number, line in enumerate(strip_comments(text).split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            spelled = m.group(2).strip()
            relative = os.path.normpath(os.path.join(here, spelled)).replace(os.sep, "/")
            if m.group(1) == '"' and relative in files:
                target = resolved = relative
            else:
                target = relative if spelled.startswith(".") else spelled
                resolved = target if target in files else None
            found.append((path, number, spelled, target, resolved))
    return found


def backend_of(path):
    m = re.match(r"^platform/backends/([^/]+)/", path)
    return m.group(1) if m else None


def check_includes(files):
    problems = []
    for path in sorted(files):
        if re.match(r"^platform/backends/[^/]+$", path):
            problems.append(f"{path}:1: backend-include: a file shared by backends (their input belongs to "
                            "platform/input/)")
    for path, line, spelled, named, target in includes(files):
        where = f"{path}:{line}"
        target_backend = backend_of(named)
        own_backend = backend_of(path)
        is_system_backend_header = target is None and ANY_BACKEND_SYSTEM_HEADER.search(spelled)

        if path.startswith("platform/") and named.startswith("app/"):
            problems.append(f"{where}: platform-includes-app: includes {spelled}")

        if target_backend or is_system_backend_header:
            allowed = bool(ENTRY_POINTS.match(path) or HARNESS.match(path))
            if own_backend:
                if target_backend:
                    allowed = target_backend == own_backend
                else:
                    pattern = BACKEND_SYSTEM_HEADERS.get(own_backend)
                    allowed = bool(pattern and pattern.search(spelled))
            if not allowed:
                what = "another backend" if own_backend else "a backend"
                problems.append(f"{where}: backend-include: includes {what}'s {spelled}"
                                " (only entry points, tests, bench and fuzz may)")

        if STATE_FOLDER.match(path) and named.startswith("app/") and not STATE_FOLDER.match(named):
            problems.append(f"{where}: state-include: a subsystem's shared state includes {spelled} "
                            "(it includes only the engine and other state, so anyone may include it)")

        if MIXER.match(path):
            if target is not None:
                ok = bool(MIXER.match(target))
            else:
                ok = spelled in STANDARD_HEADERS
            if not ok:
                problems.append(f"{where}: mixer-include: includes {spelled} (only the standard library)")
    return problems


def check_product_names(files):
    problems = []
    for path, text in files.items():
        if not path.startswith("platform/"):
            continue
        for number, line in enumerate(text.split("\n"), 1):
            for m in PRODUCT_WORDS.finditer(line):
                problems.append(f"{path}:{number}: product-name: names {m.group(1)!r}")
            for m in PRODUCT_TITLE.finditer(line):
                if path.startswith("platform/backends/") and WINDOW_TITLE_LINE.search(line):
                    continue
                problems.append(f"{path}:{number}: product-name: names {m.group(0)!r}")
    return problems


# The product's pictures, as app/shell/pictures.cpp gives them: {"name", shapes} rows.
PICTURES_FILE = "app/shell/pictures.cpp"
PICTURE_ROW = re.compile(r'\{"([a-z_]+)",\s')
# Picture names that are also the engine's own words: the back key, a MIDI port's name.
ENGINE_WORDS = {"back", "keys"}


def check_product_pictures(files):
    text = files.get(PICTURES_FILE, "")
    names = set(PICTURE_ROW.findall(text[text.find("add_product_pictures"):])) - ENGINE_WORDS
    quoted = re.compile(r'"(' + "|".join(sorted(map(re.escape, names))) + r')"') if names else None
    problems = []
    for path, body in files.items():
        if not path.startswith("platform/"):
            continue
        for number, line in enumerate(body.split("\n"), 1):
            if quoted:
                for m in quoted.finditer(line):
                    problems.append(f"{path}:{number}: product-picture: names the picture {m.group(1)!r}")
            if "add_picture(" in line and not path.startswith("platform/ui/pictures."):
                problems.append(f"{path}:{number}: product-picture: adds a picture")
    return problems


def check_folder_cycles(files):
    """A circle of folders including each other, anywhere in the tree, is a fault: each folder
    is a subsystem, and their dependencies point one way."""
    edges = {}  # folder -> {folder: first (file, line) that makes the edge}
    for path, line, _, named, target in includes(files):
        if target is None and not named.startswith(tuple(f + "/" for f in SOURCE_FOLDERS)):
            continue
        a, b = os.path.dirname(path), os.path.dirname(named)
        if a != b:
            edges.setdefault(a, {}).setdefault(b, (path, line))

    def path_between(start, goal):
        """Shortest chain of folders from start to goal, or None."""
        seen, frontier = {start: None}, [start]
        while frontier:
            nxt = []
            for f in frontier:
                for g in sorted(edges.get(f, {})):
                    if g not in seen:
                        seen[g] = f
                        if g == goal:
                            chain = [g]
                            while seen[chain[-1]] is not None:
                                chain.append(seen[chain[-1]])
                            return chain[::-1]
                        nxt.append(g)
            frontier = nxt
        return None

    problems, reported = [], set()
    for a in sorted(edges):
        for b in sorted(edges[a]):
            # An edge a -> b lies on a circle when b reaches a again.
            back = path_between(b, a)
            if not back or (a, b) in reported:
                continue
            loop = [a] + back
            circle = " -> ".join(loop)
            for f, g in zip(loop, loop[1:]):
                if (f, g) in reported:
                    continue
                reported.add((f, g))
                file, line = edges[f][g]
                problems.append(f"{file}:{line}: folder-cycle: {f} includes {g}, closing the circle {circle}")
    return problems


def check(files):
    return (check_includes(files) + check_product_names(files) + check_product_pictures(files) +
            check_folder_cycles(files))


def self_test():
    """Each rule on a small tree that keeps it, then with one planted fault that breaks it."""
    good = {
        "app/main.cpp": '#include "app/desktop.h"\n#include "platform/backends/sdl/window.h"\n',
        "app/desktop.h": "#include <SDL.h>\n",
        "app/playing/pad.cpp": '#include "app/recording/record_state.h"\n#include "platform/ui/widgets.h"\n',
        "app/recording/record_state.h": "#include <vector>\n",
        "app/recording/state/take.h": '#include "app/autoplay/state/lock.h"\n#include "platform/core/app.h"\n',
        "app/autoplay/state/lock.h": "#pragma once\n",
        "app/recording/record_script.cpp": '#include "app/autoplay/autoplay_state.h"\n',
        "app/playing/pad.h": '#pragma once\n',
        "app/autoplay/autoplay_state.h": "#pragma once\n",
        "platform/ui/widgets.h": '#include "platform/core/object.h"\n',
        "platform/fx/effects.cpp": '#include "platform/ui/widgets.h"\n',
        "platform/core/object.h": "// A scene object; key names belong to the app (C3_10 is no key).\n#include <string>\n",
        "platform/audio/mixer.h": '#include <atomic>\n#include <cmath>\n#include "platform/audio/spsc_queue.h"\n',
        "platform/audio/spsc_queue.h": "#include <array>\n",
        "platform/audio/mixer.cpp": '#include "platform/audio/mixer.h"\n',
        "platform/backends/sdl/window.h": ('#include <SDL.h>\n#include "platform/backends/sdl/painter.h"\n'
                                           '#include "platform/input/key_map.h"\n'),
        "platform/input/key_map.h": "#include <vector>\n",
        "app/playing/keys.h": '#include "platform/input/key_map.h"\n',
        "platform/backends/sdl/painter.h": '#include <SDL_ttf.h>\nauto* w = SDL_CreateWindow("Little Keys", 0);\n',
        "platform/backends/web/host.cpp": "#include <emscripten/html5.h>\n",
        "tests/platform/sdl_test.cpp": '#include "platform/backends/sdl/window.h"\n// Keyboard/C3\n',
        "platform/core/app.cpp": '/* #include "app/runtime.h" */\nconst char* s = "// #include <SDL.h>";\n',
        "app/shell/pictures.cpp": ('void add_product_pictures()\n{\n    const Row pictures[] = {\n'
                                   '        {"cat", cat()},\n        {"back", chevron(0.3f, 0.7f)},\n    };\n}\n'),
        "platform/core/scene.cpp": 'hook_label(*b, "back");\n',
        "platform/ui/pictures.cpp": 'void add_picture(std::string name, std::vector<Shape> shapes) {}\n',
    }
    plants = [
        ("platform-includes-app", "platform/core/scene.cpp", '#include "app/runtime.h"\n'),
        ("platform-includes-app", "platform/core/scene.cpp", '#include "../../app/register.h"\n'),
        ("backend-include", "app/runtime.h", '#include "platform/backends/sdl/window.h"\n'),
        ("backend-include", "platform/ui/screen.cpp", "#include <SDL2/SDL_render.h>\n"),
        ("backend-include", "platform/services/system.cpp", "#include <emscripten.h>\n"),
        ("backend-include", "platform/backends/web/host.cpp", '#include "platform/backends/sdl/painter.h"\n'),
        ("backend-include", "platform/backends/sdl/audio.cpp", "#include <emscripten/emscripten.h>\n"),
        ("mixer-include", "platform/audio/mixer.cpp", '#include "platform/core/log.h"\n'),
        ("mixer-include", "platform/audio/spsc_queue.h", "#include <pthread.h>\n"),
        ("product-name", "platform/backends/sdl/input.cpp", '{SDL_SCANCODE_A, "C3"},\n'),
        ("product-name", "platform/ui/screen.cpp", "bool glow = name == \"D4_1\";\n"),
        ("product-name", "platform/services/ads_overlay.cpp", 'scene->find("AdsPanel");\n'),
        ("product-name", "platform/ui/screen.cpp", 'text = "Cat Piano";\n'),
        ("product-name", "platform/automation/driver.cpp", 'err << "littlekeys: " << line;\n'),
        ("product-name", "platform/backends/sdl/painter.cpp", 'fprintf(stderr, "Little Keys: no font");\n'),
        ("product-picture", "platform/ui/screen.cpp", 'cmd.picture = "cat";\n'),
        ("product-picture", "platform/ui/widgets.cpp", 'add_picture("dog", dog());\n'),
        ("folder-cycle", "app/recording/record_script.cpp", '#include "app/playing/pad.h"\n'),
        ("folder-cycle", "app/autoplay/autoplay.cpp", '#include "app/playing/pad.h"\n'),
        ("folder-cycle", "platform/ui/screen.cpp", '#include "platform/fx/effects.h"\n'),
        ("folder-cycle", "platform/core/object.h", '#include "platform/fx/effects.h"\n'),
        ("backend-include", "platform/backends/shared.h", "#include <vector>\n"),
        ("state-include", "app/recording/state/take.h", '#include "app/playing/pad.h"\n'),
    ]
    failures = []
    clean = check(good)
    if clean:
        failures.append("the planted tree that keeps every rule reports:\n  " + "\n  ".join(clean))
    for rule, path, line in plants:
        tree = dict(good)
        tree[path] = tree.get(path, "") + line
        found = [p for p in check(tree) if p.startswith(path + ":") and f": {rule}:" in p]
        if not found:
            failures.append(f"{rule} is not reported for {path}: {line.strip()}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (default: the one holding this script)")
    args = parser.parse_args()

    failures = self_test()
    if failures:
        for f in failures:
            print(f"check_structure self-test: {f}")
        return 2
    problems = check(read_tree(os.path.abspath(args.root)))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include rule(s) broken (see tools/check_structure.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
