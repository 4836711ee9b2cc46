#!/usr/bin/env python3
"""The last step of the browser build: makes the site folder installable and offline.

  python3 web/finish_site.py SITE_DIR [--manifest FILE] [--theme FILE]

Writes the manifest's icons (painted by tools/web_icons), copies web/manifest.webmanifest
after checking its colours against the theme, and writes sw.js from web/sw.js with the list of
every file of the site, each one's length and SHA-256, and a version that is a hash of them all. Exits 1, naming the problem,
when a file the site needs is missing or the manifest does not fit. Standard library only.
"""
import argparse
import hashlib
import html.parser
import json
import os
import re
import sys
import urllib.parse

WEB = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(WEB)
sys.path.insert(0, os.path.join(ROOT, "tools", "web_icons"))
import web_icons  # noqa: E402

# What the rest of the build puts in the folder: the page, the app, and its sound.
EXPECTED = ["index.html", "app.js", "littlekeys.js", "littlekeys.wasm", "littlekeys.data", "later.data",
            "audio.js", "mixer_worklet.js", "mixer.wasm"]
# The manifest's colours and the palette entries they must equal.
MANIFEST_COLOURS = {"background_color": "paper", "theme_color": "paper"}
MANIFEST_NAME = "manifest.webmanifest"
WORKER_NAME = "sw.js"


class SiteError(Exception):
    pass


def check_manifest(manifest, manifest_path, colours):
    for field, entry in MANIFEST_COLOURS.items():
        want = web_icons.hex_colour(colours[entry])
        if manifest.get(field, "").lower() != want:
            raise SiteError("%s: %s is %r, but the theme's '%s' is %s: set it to %s"
                            % (manifest_path, field, manifest.get(field), entry, want, want))
    for field in ("start_url", "scope"):
        value = manifest.get(field, "")
        # Relative, so the folder can be hosted under any path.
        if not value or value.startswith("/") or urllib.parse.urlsplit(value).scheme:
            raise SiteError("%s: %s must be a relative address, found %r" % (manifest_path, field, value))


class _References(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("src", "href") and value:
                self.found.append(value)


def page_references(page_path):
    """The files of the site the page names (scripts, styles, manifest, icons): relative
    addresses only, without their query or fragment."""
    parser = _References()
    with open(page_path, encoding="utf-8") as f:
        parser.feed(f.read())
    out = []
    for ref in parser.found:
        parts = urllib.parse.urlsplit(ref)
        if parts.scheme or parts.netloc or ref.startswith("/") or not parts.path:
            continue
        out.append(urllib.parse.unquote(parts.path))
    return out


def site_files(site):
    """Every file of the site but the worker, as sorted paths relative to it with '/'."""
    out = []
    for folder, dirs, files in os.walk(site):
        dirs.sort()
        for name in files:
            rel = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if rel != WORKER_NAME:
                out.append(rel)
    return sorted(out)


def version_of(site, files, worker_template):
    digest = hashlib.sha256(worker_template.encode("utf-8"))
    for rel in files:
        with open(os.path.join(site, rel), "rb") as f:
            data = f.read()
        digest.update(b"%d:%s\0%d\0" % (len(rel.encode()), rel.encode(), len(data)))
        digest.update(data)
    return digest.hexdigest()[:20]


def checks_of(site, files):
    """{address: [bytes, SHA-256]} of every file: the worker keeps only files that match."""
    out = {}
    for rel in files:
        with open(os.path.join(site, rel), "rb") as f:
            data = f.read()
        out[urllib.parse.quote(rel)] = [len(data), hashlib.sha256(data).hexdigest()]
    return out


def fill_worker(template, version, files, checks=None):
    """The worker with its written lines filled in; the template must hold each once."""
    urls = [urllib.parse.quote(rel) for rel in files]
    out = template
    for pattern, line in ((r"^const VERSION = .*;$", "const VERSION = %s;" % json.dumps(version)),
                          (r"^const FILES = .*;$", "const FILES = %s;" % json.dumps(urls)),
                          (r"^const CHECKS = .*;$", "const CHECKS = %s;" % json.dumps(checks or {}))):
        out, n = re.subn(pattern, lambda _m: line, out, flags=re.MULTILINE)
        if n != 1:
            raise SiteError("web/%s: expected one line matching %s, found %d" % (WORKER_NAME, pattern, n))
    return out


def finish(site, manifest_path, theme_path):
    if not os.path.isdir(site):
        raise SiteError("%s: no such folder (build the site first)" % site)
    missing = [name for name in EXPECTED if not os.path.isfile(os.path.join(site, name))]
    if missing:
        raise SiteError("%s: missing %s" % (site, ", ".join(missing)))
    with open(manifest_path, encoding="utf-8") as f:
        text = f.read()
    try:
        manifest = json.loads(text)
    except ValueError as err:
        raise SiteError("%s: %s" % (manifest_path, err))
    colours = web_icons.palette(theme_path)
    check_manifest(manifest, manifest_path, colours)
    try:
        web_icons.write_icons(manifest, site, theme_path)
    except ValueError as err:
        raise SiteError("%s: %s" % (manifest_path, err))
    with open(os.path.join(site, MANIFEST_NAME), "w", encoding="utf-8") as f:
        f.write(text)
    # A file the page asks for that the build did not put here fails now, not on a phone.
    unknown = [ref for ref in page_references(os.path.join(site, "index.html"))
               if not os.path.isfile(os.path.join(site, *ref.split("/")))]
    if unknown:
        raise SiteError("%s: index.html refers to %s, which the site does not hold"
                        % (site, ", ".join(sorted(set(unknown)))))
    with open(os.path.join(WEB, WORKER_NAME), encoding="utf-8") as f:
        template = f.read()
    files = site_files(site)
    version = version_of(site, files, template)
    worker = fill_worker(template, version, files, checks_of(site, files))
    # Written last and whole: a worker is only there once the folder is complete.
    tmp = os.path.join(site, WORKER_NAME + ".tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(worker)
    os.replace(tmp, os.path.join(site, WORKER_NAME))
    return version, files


def main(argv=None):
    parser = argparse.ArgumentParser(description="Makes the site folder installable and offline.")
    parser.add_argument("site")
    parser.add_argument("--manifest", default=os.path.join(WEB, MANIFEST_NAME))
    parser.add_argument("--theme", default=web_icons.THEME)
    args = parser.parse_args(argv)
    try:
        # A worker from an earlier build must not outlive a build that fails here.
        stale = os.path.join(args.site, WORKER_NAME)
        if os.path.isfile(stale):
            os.remove(stale)
        version, files = finish(args.site, args.manifest, args.theme)
    except (SiteError, OSError, ValueError) as err:
        print("finish_site: error: %s" % err, file=sys.stderr)
        return 1
    size = sum(os.path.getsize(os.path.join(args.site, f)) for f in files)
    print("finish_site: %d files (%.1f MB) cached by sw.js, version %s" % (len(files), size / 1e6, version))
    return 0


if __name__ == "__main__":
    sys.exit(main())
