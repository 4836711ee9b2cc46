"""web/finish_site.py on small planted site folders: the worker's file list and version, the
icons, and the loud failures. Run: python3 -m unittest discover -s tests/web -p 'test_*.py'"""
import hashlib
import json
import urllib.parse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "web"))
import finish_site  # noqa: E402

SCRIPT = os.path.join(ROOT, "web", "finish_site.py")


def worker_lines(site):
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    version = json.loads(re.search(r"^const VERSION = (.*);$", text, re.M).group(1))
    files = json.loads(re.search(r"^const FILES = (.*);$", text, re.M).group(1))
    return version, files


def read_png(path):
    """(width, height, colour type, rows of RGBA tuples) of an unfiltered 8-bit PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, (path, kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    w, h, depth, colour_type = header[:4]
    assert depth == 8
    channels = {2: 3, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = 1 + w * channels
    rows = []
    for y in range(h):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0
        px = [tuple(line[1 + x * channels:1 + (x + 1) * channels]) for x in range(w)]
        rows.append([p if channels == 4 else p + (255,) for p in px])
    return w, h, colour_type, rows


class FinishSite(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lk-finish-")
        self.site = os.path.join(self.tmp, "site")
        os.makedirs(os.path.join(self.site, "sub dir"))
        for name in finish_site.EXPECTED:
            with open(os.path.join(self.site, name), "w") as f:
                f.write("// " + name)
        with open(os.path.join(self.site, "sub dir", "extra.txt"), "w") as f:
            f.write("x")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_script(self, *args):
        return subprocess.run([sys.executable, SCRIPT, self.site, *args], capture_output=True, text=True)

    def test_worker_lists_every_file_once_and_is_stable(self):
        first = self.run_script()
        self.assertEqual(first.returncode, 0, first.stderr)
        version, files = worker_lines(self.site)
        on_disk = sorted(os.path.relpath(os.path.join(d, n), self.site).replace(os.sep, "/")
                         for d, _, names in os.walk(self.site) for n in names)
        # Every file but the worker itself, the icons and manifest included, quoted as URLs.
        self.assertEqual(sorted(f.replace("%20", " ") for f in files), [f for f in on_disk if f != "sw.js"])
        self.assertIn("sub%20dir/extra.txt", files)
        for name in ("manifest.webmanifest", "icon-192.png", "icon-maskable-512.png", *finish_site.EXPECTED):
            self.assertIn(name, files)
        self.assertRegex(version, r"^[0-9a-f]{20}$")
        # Nothing changed: the same version, so a rebuild does not make phones fetch it all again.
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(worker_lines(self.site), (version, files))
        # The worker of the last build, still in the folder, is neither listed nor hashed.
        finish_site.finish(self.site, os.path.join(ROOT, "web", "manifest.webmanifest"), finish_site.web_icons.THEME)
        self.assertEqual(worker_lines(self.site), (version, files))

    def test_version_follows_every_file(self):
        self.assertEqual(self.run_script().returncode, 0)
        before, _ = worker_lines(self.site)
        seen = {before}
        # One byte changed in place (the same size), in a file at the top and one below it.
        for change in ("littlekeys.data", "sub dir/extra.txt"):
            with open(os.path.join(self.site, change), "r+b") as f:
                first = f.read(1)
                f.seek(0)
                f.write(bytes([first[0] ^ 1]))
            self.assertEqual(self.run_script().returncode, 0)
            version, _ = worker_lines(self.site)
            self.assertNotIn(version, seen, change)
            seen.add(version)
        # A file added is a new version too (content the same as another file's).
        shutil.copy(os.path.join(self.site, "app.js"), os.path.join(self.site, "app2.js"))
        self.assertEqual(self.run_script().returncode, 0)
        version, files = worker_lines(self.site)
        self.assertNotIn(version, seen)
        self.assertIn("app2.js", files)

    def test_missing_expected_file_fails_and_leaves_no_worker(self):
        self.assertEqual(self.run_script().returncode, 0)
        for name in ("littlekeys.wasm", "index.html"):
            os.rename(os.path.join(self.site, name), os.path.join(self.tmp, name))
            result = self.run_script()
            self.assertEqual(result.returncode, 1)
            self.assertIn("missing " + name, result.stderr)
            self.assertFalse(os.path.exists(os.path.join(self.site, "sw.js")))
            os.rename(os.path.join(self.tmp, name), os.path.join(self.site, name))

    def test_page_references_must_be_in_the_site(self):
        with open(os.path.join(self.site, "index.html"), "w") as f:
            f.write('<link rel="manifest" href="manifest.webmanifest"><link rel="icon" href="icon-192.png">'
                    '<script src="app.js?v=1"></script><script src="sub%20dir/extra.txt"></script>'
                    '<a href="https://example.org/x.js"></a><a href="#top"></a><script src="/abs.js"></script>')
        self.assertEqual(self.run_script().returncode, 0)
        with open(os.path.join(self.site, "index.html"), "a") as f:
            f.write('<script src="midi.js"></script><script src="lib/gone.js"></script>')
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("index.html refers to lib/gone.js, midi.js, which the site does not hold", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.site, "sw.js")))

    def test_manifest_faults_are_named(self):
        with open(os.path.join(ROOT, "web", "manifest.webmanifest")) as f:
            good = json.load(f)
        cases = [
            ("background_color", "#ffffff", "background_color is '#ffffff', but the theme's 'paper' is #fcf2db"),
            ("start_url", "/index.html", "start_url must be a relative address"),
            ("scope", "https://example.org/", "scope must be a relative address"),
            ("icons", [{"src": "a.png", "sizes": "192x180", "type": "image/png"}], "sizes must be NxN"),
            ("icons", [{"src": "a.png", "sizes": "192x192", "type": "image/png", "purpose": "monochrome"}],
             "purpose must be 'any' or 'maskable'"),
            ("icons", [], "lists no icons"),
        ]
        for field, value, message in cases:
            with self.subTest(field=field, value=value):
                bad = dict(good, **{field: value})
                path = os.path.join(self.tmp, "bad.webmanifest")
                with open(path, "w") as f:
                    json.dump(bad, f)
                result = self.run_script("--manifest", path)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.site, "sw.js")))

    def test_worker_template_lines_must_exist_once(self):
        template = "const VERSION = \"x\";\nconst FILES = [];\nconst FILES = [];\nconst CHECKS = {};\n"
        with self.assertRaisesRegex(finish_site.SiteError, "found 2"):
            finish_site.fill_worker(template, "v", ["a"])
        filled = finish_site.fill_worker("a\nconst VERSION = \"x\";\nconst FILES = [];\nconst CHECKS = {};\nb\n", "v1",
                                         ["a b.js"], {"a%20b.js": [3, "ab"]})
        self.assertEqual(filled, 'a\nconst VERSION = "v1";\nconst FILES = ["a%20b.js"];\n'
                                 'const CHECKS = {"a%20b.js": [3, "ab"]};\nb\n')

    def test_the_worker_knows_each_files_length_and_hash(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        text = open(os.path.join(self.site, "sw.js"), encoding="utf-8").read()
        checks = json.loads(re.search(r"^const CHECKS = (.*);$", text, re.M).group(1))
        _, files = worker_lines(self.site)
        self.assertEqual(sorted(checks), sorted(files))
        for url, (size, digest) in checks.items():
            with open(os.path.join(self.site, *urllib.parse.unquote(url).split("/")), "rb") as f:
                data = f.read()
            self.assertEqual((size, digest), (len(data), hashlib.sha256(data).hexdigest()), url)


class Icons(unittest.TestCase):
    """The icons are real PNGs of their sizes in the theme's colours: a plain one with
    see-through corners, a maskable one opaque to its edges."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="lk-icons-")
        with open(os.path.join(ROOT, "web", "manifest.webmanifest")) as f:
            finish_site.web_icons.write_icons(json.load(f), cls.tmp)
        cls.palette = {k: finish_site.web_icons.to_bytes(v) for k, v in finish_site.web_icons.palette().items()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_icons(self):
        tile, lit, black = self.palette["blue"], self.palette["gold"], self.palette["black_key"]
        for name, size, maskable in [("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                     ("icon-maskable-192.png", 192, True), ("icon-maskable-512.png", 512, True)]:
            with self.subTest(icon=name):
                w, h, colour_type, rows = read_png(os.path.join(self.tmp, name))
                self.assertEqual((w, h), (size, size))
                self.assertEqual(colour_type, 2 if maskable else 6)
                corner = rows[0][0]
                self.assertEqual(corner, tile if maskable else (0, 0, 0, 0))
                # The middle key is lit below the black keys; the black keys sit either side of it.
                self.assertEqual(rows[int(size * 0.75)][size // 2], lit)
                key_w = (0.7 if not maskable else 0.56) * size * 0.92 / 3
                self.assertEqual(rows[int(size * 0.3)][int(size / 2 - key_w / 2)], black)
                self.assertEqual(rows[int(size * 0.3)][int(size / 2 + key_w / 2)], black)
                # A maskable icon keeps its keys inside the launcher's safe circle (radius 40 %).
                if maskable:
                    for y, row in enumerate(rows):
                        for x, p in enumerate(row):
                            if p != tile and (x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2 > (0.4 * size) ** 2:
                                self.fail("%s: (%d, %d) outside the safe circle is %r" % (name, x, y, p))


if __name__ == "__main__":
    unittest.main()
