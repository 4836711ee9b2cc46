// The offline worker: every file of the site goes into a cache when the worker installs and
// is answered from there first, so after one visit the app starts with no network. A build
// writes the file list and a version (a hash of every file) into the two lines below, so a
// new build is a new worker with a cache of its own, and the old one is dropped once it
// takes over. Paths are relative to this file: the site may be hosted under any path.

// Written by web/finish_site.py.
const VERSION = "unbuilt";
const FILES = [];

// This copy of the site's folder. Caches are per origin, so their names carry it: two copies
// hosted under different paths of one origin keep their own caches.
const BASE = new URL("./", self.location.href).href;
const FAMILY = "littlekeys " + BASE + " ";
const CACHE = FAMILY + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      // Past the HTTP cache, so no file of the last version slips into this one.
      await cache.addAll(FILES.map((file) => new Request(new URL(file, BASE), { cache: "reload" })));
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
