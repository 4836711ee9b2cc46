// What the browser tests stand on: the site served on 127.0.0.1, Debian's chromium through
// playwright-core in a phone's touch context, a child's fingers (real touch events at an
// object's rectangle), and the app's bridge (window.littlekeys) for reading state.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

import { HARMONICS, RISE_MS, onsets, startListening, stopListening } from "./listen.mjs";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const SITE = path.resolve(process.env.LK_WEB_SITE || path.join(ROOT, "build-web", "site"));
export const SHOTS = path.resolve(process.env.LK_WEB_SHOTS || path.join(path.dirname(SITE), "shots"));
// Scratch copies of the site for the offline tests: the build folder name of these tests.
export const SCRATCH = path.join(ROOT, "build-webtest");

// A phone held sideways.
export const PHONE = { viewport: { width: 800, height: 360 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

// The keys low to high as the app's one key table has them; key i sounds C3 + i semitones.
export const KEYS = (() => {
  const text = fs.readFileSync(path.join(ROOT, "app", "playing", "keys.h"), "utf8");
  const table = /kNames\s*=\s*\{([^}]*)\}/.exec(text);
  const names = table ? [...table[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]) : [];
  if (names.length !== 17) throw new Error("app/playing/keys.h: expected 17 names in kNames, found " + names.length);
  return names;
})();
const C3_HZ = 130.8128;
export const KEYS_HZ = KEYS.map((_, i) => C3_HZ * 2 ** (i / 12));
export const isBlack = (name) => name.endsWith("_1");

export function chromiumPath() {
  if (process.env.LK_CHROMIUM) return process.env.LK_CHROMIUM;
  if (fs.existsSync("/usr/bin/chromium")) return "/usr/bin/chromium";
  const found = spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
  if (!found) throw new Error("no chromium: install Debian's package (apt-get install chromium)");
  return found;
}

export function launch(executablePath = chromiumPath()) {
  return chromium.launch({
    executablePath,
    headless: true,
    // playwright-core gives each launch a fresh profile folder and passes --no-sandbox.
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// Serves `dir` with the project's server; resolves with {url, port, stop()}. `port` 0 picks one.
// With `log`, the server writes a line a request ("GET /path 200 BYTES SECONDS") to that file, which
// `requests()` reads back.
export function serve(dir, port = 0, { log = null } = {}) {
  const server = path.join(ROOT, "web", "serve.py");
  const args = fs.existsSync(server)
    ? [server, "--port", String(port), ...(log ? ["--log", log] : []), dir]
    : ["-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", dir, String(port)];
  const child = spawn("python3", args, { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  return new Promise((resolve, reject) => {
    let out = "";
    const fail = (why) => reject(new Error("server for " + dir + ": " + why + (stderr ? "\n" + stderr : "")));
    const early = (code) => fail("exited with " + code);
    child.once("exit", early);
    const read = (d) => {
      out += d;
      // The address is the first whole line.
      const line = out.split("\n").length > 1 ? out.split("\n")[0] : null;
      if (line === null) return;
      child.stdout.off("data", read);
      child.off("exit", early);
      const m = /http:\/\/[0-9.]+:(\d+)\//.exec(line);
      if (!m) return fail("printed no address: " + JSON.stringify(line));
      const stopped = new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once("exit", r)));
      child.stdout.resume();
      resolve({
        url: "http://127.0.0.1:" + m[1] + "/",
        port: Number(m[1]),
        requests: () => (log && fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
        stop: () => {
          if (child.exitCode === null && child.signalCode === null) child.kill();
          return stopped;
        },
      });
    };
    child.stdout.on("data", read);
    setTimeout(() => fail("printed no address in 10 s"), 10000).unref();
  });
}

// Phones start an AudioContext suspended and let it run only from a user gesture; headless
// chromium runs every context at once. The page gets the phone's rule, so a test shows that the
// first touch wakes the sound and still plays its key.
function phoneAudioRule() {
  const Native = window.AudioContext;
  if (!Native || !navigator.userActivation) return;
  const nativeResume = Native.prototype.resume;
  const nativeSuspend = Native.prototype.suspend;
  class PhoneAudioContext extends Native {
    constructor(...args) {
      super(...args);
      if (!navigator.userActivation.isActive) nativeSuspend.call(this);
    }
    resume() {
      if (navigator.userActivation.isActive) return nativeResume.call(this);
      return new Promise(() => {}); // waits, as a phone's does, for a gesture that never came
    }
  }
  window.AudioContext = PhoneAudioContext;
}

// A page in a fresh phone context, recording what a test must see stay empty.
export async function openPhone(browser, { offlineAllowed = false } = {}) {
  const context = await browser.newContext(PHONE);
  await context.addInitScript(phoneAudioRule);
  const page = await context.newPage();
  const problems = [];
  const warnings = [];
  page.on("console", (m) => {
    if (m.type() === "error") problems.push("console error: " + m.text() + " (" + m.location().url + ")");
    else if (m.type() === "warning") warnings.push(m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + (e.stack || e)));
  page.on("requestfailed", (r) => {
    if (!offlineAllowed) problems.push("request failed: " + r.url() + " " + (r.failure() || {}).errorText);
  });
  page.on("response", (r) => {
    if (r.status() >= 400) problems.push("HTTP " + r.status() + ": " + r.url());
  });
  const cdp = await context.newCDPSession(page);
  return { context, page, cdp, problems, warnings };
}

// Navigates and waits for the first painted frame; returns the start-up figures.
export async function start(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.littlekeys && window.littlekeys.ready, null, { timeout: 20000 });
  await page.evaluate(() => window.littlekeys.ready);
  return page.evaluate(() => window.littlekeys.startup());
}

export async function clipsReady(page, timeout = 20000) {
  await page.waitForFunction(() => window.littlekeys.startup().clips_ready_ms !== null, null, { timeout });
  return page.evaluate(() => window.littlekeys.startup());
}

export const command = (page, line) => page.evaluate((l) => window.littlekeys.command(l), line);
export const frames = (page, n) => page.evaluate((k) => window.littlekeys.frames(k), n);

// `get T P` through the bridge, as a JSON value.
export async function get(page, target, property) {
  const out = (await command(page, "get " + target + " " + property)).trim();
  const m = /^value (.*)$/m.exec(out);
  if (!m) throw new Error("get " + target + " " + property + ": " + JSON.stringify(out));
  return JSON.parse(m[1]);
}

export async function rect(page, target) {
  const r = await page.evaluate((p) => window.littlekeys.rect(p), target);
  if (!r) throw new Error("no rectangle for " + target);
  return r;
}

// Where a finger lands on an object: its middle; on a white key, low enough to miss the black
// keys over its upper part.
export async function spot(page, target) {
  const r = await rect(page, target);
  const key = target.split("/").pop();
  const low = KEYS.includes(key) && !isBlack(key);
  return { x: r.x + r.w / 2, y: r.y + r.h * (low ? 0.85 : 0.5) };
}

const touch = (cdp, type, points) =>
  cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 })),
  });

// One finger down and up on the object.
export async function tap(page, cdp, target, holdMs = 60) {
  await tapAt(page, cdp, await spot(page, target), holdMs);
}

export async function tapAt(page, cdp, at, holdMs = 60) {
  await touch(cdp, "touchStart", [at]);
  await page.waitForTimeout(holdMs);
  await touch(cdp, "touchEnd", []);
}

// One finger lands on the first point and slides through each next one, resting `restMs` on
// each; the moves between points come in small steps, as a finger's do.
export async function slide(page, cdp, points, restMs = 350) {
  await touch(cdp, "touchStart", [points[0]]);
  await page.waitForTimeout(restMs);
  for (let i = 1; i < points.length; ++i) {
    const a = points[i - 1], b = points[i];
    const steps = 6;
    for (let s = 1; s <= steps; ++s) {
      await touch(cdp, "touchMove", [{ x: a.x + ((b.x - a.x) * s) / steps, y: a.y + ((b.y - a.y) * s) / steps }]);
      await page.waitForTimeout(8);
    }
    await page.waitForTimeout(restMs);
  }
  await touch(cdp, "touchEnd", []);
}

// Listens to the app's output while `act` runs, then for `tailMs`; returns the keys whose
// notes started, in order, and, when it was quiet before, the time from the first touch to the
// first sample the mixer rendered (to the ear: add the context's output latency).
const BASELINE_MS = RISE_MS + 50;
export async function hear(page, act, tailMs = 400) {
  await page.evaluate(startListening, { keysHz: KEYS_HZ, harmonics: HARMONICS });
  await page.evaluate(() => {
    window.__lkFirstTouch = null;
    window.addEventListener("pointerdown", (e) => {
      if (window.__lkFirstTouch === null) window.__lkFirstTouch = e.timeStamp;
    }, { capture: true, once: true });
  });
  // What rings already is the baseline the onsets rise from.
  await page.waitForTimeout(BASELINE_MS);
  const since = await page.evaluate(() => performance.now());
  await act();
  await page.waitForTimeout(tailMs);
  const recorded = await page.evaluate(stopListening);
  const touchAt = await page.evaluate(() => window.__lkFirstTouch);
  return {
    keys: onsets(recorded.frames, { since }).map((o) => KEYS[o.key]),
    touchToSoundMs: recorded.firstSound !== null && touchAt !== null ? recorded.firstSound - touchAt : null,
    frames: recorded.frames.length,
  };
}

// Polls the app's log until a line matches; returns every line read meanwhile.
export async function waitForLine(page, pattern, timeout = 10000) {
  const lines = [];
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    lines.push(...(await page.evaluate(() => window.littlekeys.log())).split("\n").filter(Boolean));
    if (lines.some((l) => pattern.test(l))) return lines;
    await frames(page, 2);
  }
  throw new Error("no log line matching " + pattern + " in " + timeout + " ms; saw: " + JSON.stringify(lines));
}

// Polls `check` (async) until it is true.
export async function until(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function shot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  const file = path.join(SHOTS, name);
  await page.screenshot({ path: file });
  return file;
}

export async function audioFigures(page) {
  return page.evaluate(() => {
    const a = window.littlekeys.audio;
    if (!a || !a.context) return null;
    const l = a.latency();
    return { rate: a.context.sampleRate, state: a.context.state, base: l.base, output: l.output,
             path: globalThis.PageAudio ? globalThis.PageAudio.path : null };
  });
}

export const ms = (v) => (v === null || v === undefined ? "n/a" : v.toFixed(0) + " ms");
