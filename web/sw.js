// The offline worker: every file of the site goes into a cache when the worker installs and
// is answered from there first, so after one visit the app starts with no network. A build
// writes the file list, each file's length and SHA-256, and a version (a hash of every file)
// into the lines below, so a new build is a new worker with a cache of its own, and the old
// one is dropped once it takes over. Paths are relative to this file: the site may be hosted
// under any path.
//
// Only the build's own bytes are kept: a file cut short or changed (a partial upload, an old
// copy in the browser's cache) is fetched again past the browser's cache, and if it is still
// not the build's, the worker does not install, so the site never stays broken in the cache.
// The page registers the worker once every file has come, so the files it fetched are in the
// browser's cache: the worker takes them from there (asking the server only whether they
// still hold) instead of downloading them a second time.

// Written by web/finish_site.py.
const VERSION = "unbuilt";
const FILES = [];
const CHECKS = {};

// This copy of the site's folder. Caches are per origin, so their names carry it: two copies
// hosted under different paths of one origin keep their own caches.
const BASE = new URL("./", self.location.href).href;
const FAMILY = "littlekeys " + BASE + " ";
const CACHE = FAMILY + VERSION;

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

// The file as the build wrote it: from the browser's cache when it holds the build's bytes,
// else from the server; an error naming the file when neither does.
async function fetchWhole(file, from = new URL(file, BASE).href) {
  const want = CHECKS[file];
  for (const mode of ["no-cache", "reload"]) {
    const response = await fetch(new Request(from, { cache: mode }));
    if (!response.ok) continue;
    const body = await response.arrayBuffer();
    if (want && body.byteLength === want[0] && (await sha256(body)) === want[1]) {
      // The bytes are kept decoded: the wire's compression and length no longer describe them.
      const headers = new Headers(response.headers);
      headers.delete("content-encoding");
      headers.delete("content-length");
      return new Response(body, { status: 200, statusText: "OK", headers });
    }
  }
  throw new Error("littlekeys: " + file + " is not the file this build made (cut short or changed); not kept");
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // The page as the open page was fetched (the folder's address, say): the browser's cache
    // holds it under that address, not under index.html.
    const open = (await self.clients.matchAll({ type: "window", includeUncontrolled: true }))
      .map((c) => new URL(c.url)).find((u) => u.href.startsWith(BASE) && /^(|index\.html)$/.test(u.pathname.slice(new URL(BASE).pathname.length)));
    if (open) open.hash = "";
    try {
      const whole = await Promise.all(FILES.map(async (file) =>
        [file, await fetchWhole(file, file === "index.html" && open ? open.href : undefined)]));
      for (const [file, response] of whole)
        await cache.put(new URL(file, BASE), response);
    } catch (err) {
      // A half-filled cache must not be taken for a whole one; the old worker stays on.
      await caches.delete(CACHE);
      throw err;
    }
    // An open page keeps what it has loaded; its next start gets the new version whole.
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(FAMILY) && name !== CACHE)
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  // Other origins, other folders, writes and ranges go to the network as they would anyway.
  if (request.method !== "GET" || !request.url.startsWith(BASE) || request.headers.has("range"))
    return;
  event.respondWith(answer(request));
});

async function answer(request) {
  const cache = await caches.open(CACHE);
  const navigation = request.mode === "navigate";
  const url = new URL(request.url);
  // The folder's own address is its page.
  if (url.pathname.endsWith("/"))
    url.pathname += "index.html";
  url.hash = "";
  if (navigation)
    url.search = "";
  const hit = await cache.match(url.href);
  if (hit)
    return hit;
  try {
    return await fetch(request);
  } catch (err) {
    // Offline at an address the site does not hold: a page of it still gets the app.
    if (navigation) {
      const page = await cache.match(new URL("index.html", BASE).href);
      if (page)
        return page;
    }
    throw err;
  }
}
