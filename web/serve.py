#!/usr/bin/env python3
"""Serves a folder of static files (the browser build's site) on this machine only.

  python3 web/serve.py [--port N] [--host ADDR] [--log FILE] DIR

Prints the address on its first line (with --port 0, a free port is picked), then serves
until stopped. Files are sent with the types a browser wants for wasm and the manifest, and
gzip-compressed to a browser that accepts it, as web hosts send them; the browser's own cache
must ask again before it uses a copy (a 304 when it still holds), and the site's offline
worker keeps the files. With --log, one line a request goes to FILE: the method, the path,
the status, the bytes of the body sent and the time it was asked for (seconds since 1970),
for tests that count downloads.
"""
import argparse
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys
import threading
import time

# What a host compresses: text and code. The clips in later.data gain little, but the app's
# data file holds its scenes and font beside the first clips.
COMPRESSED = {".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".css", ".svg", ".txt", ".md"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".data": "application/octet-stream",
        ".js": "text/javascript",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    log = None  # an open file, or None
    _gzipped = {}  # path -> (mtime, size, compressed bytes)
    _lock = threading.Lock()
    _sent = 0  # the body's bytes of the current response

    @classmethod
    def compressed(cls, path, st):
        with cls._lock:
            hit = cls._gzipped.get(path)
            if hit and hit[0] == st.st_mtime_ns and hit[1] == st.st_size:
                return hit[2]
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=6, mtime=0)
        with cls._lock:
            cls._gzipped[path] = (st.st_mtime_ns, st.st_size, body)
        return body

    def send_head(self):
        self._sent = 0
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if (os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path)
                or "gzip" not in self.headers.get("Accept-Encoding", "") or "Range" in self.headers):
            self._sent = os.path.getsize(path) if os.path.isfile(path) else 0
            return super().send_head()
        st = os.stat(path)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if int(st.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        body = self.compressed(path, st)
        self._sent = len(body)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(st.st_mtime))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)

    def log_request(self, code="-", size="-"):
        if self.log:
            status = int(code) if isinstance(code, int) else code
            sent = self._sent if status == 200 else 0
            self.log.write(f"{self.command} {self.path} {status} {sent} {time.time():.3f}\n")
            self.log.flush()

    def log_message(self, format, *args):  # quiet: one line a request is noise for tests
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--log")
    args = parser.parse_args()
    if args.log:
        Handler.log = open(args.log, "a", encoding="utf-8")
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"serve: {args.dir} holds no index.html (build it with scripts/run --web --no-serve)")
    # Compressed before the first request, as a host keeps its compressed copies: a test's
    # first visit then times the transfer, not this server's compressing.
    for folder, _, files in os.walk(args.dir):
        for f in files:
            path = os.path.join(folder, f)
            if os.path.splitext(f)[1] in COMPRESSED:
                Handler.compressed(path, os.stat(path))
    handler = functools.partial(Handler, directory=args.dir)
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    host, port = server.server_address[:2]
    print(f"http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
