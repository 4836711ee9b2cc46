#!/usr/bin/env python3
"""Serves a folder of static files (the browser build's site) on this machine only.

  python3 web/serve.py [--port N] [--host ADDR] [--log FILE] DIR

Prints the address on its first line (with --port 0, a free port is picked), then serves
until stopped. Files are sent as they are, with the types a browser wants for wasm and the
manifest; the browser's own cache must ask again before it uses a copy (a 304 when it still
holds), and the site's offline worker keeps the files. With --log, one line a request goes
to FILE: the method, the path and the status (for tests that count downloads).
"""
import argparse
import functools
import http.server
import os
import sys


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

    def log_request(self, code="-", size="-"):
        if self.log:
            status = int(code) if isinstance(code, int) else code
            self.log.write(f"{self.command} {self.path} {status}\n")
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
