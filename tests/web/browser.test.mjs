// Little Keys in a real browser: Debian's chromium, a phone's touch screen, the site as built.
// Each test prints the figures it measures. Run by scripts/test_web.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  KEYS, ROOT, SCRATCH, SITE, audioFigures, chromiumPath, clipsReady, command, frames, get, hear, launch, ms, openPhone, rect,
  serve, shot, slide, spot, start, tap, tapAt, until, waitForLine,
} from "./harness.mjs";

// A test that hangs fails instead, well inside the run's few minutes.
const LIMIT = { timeout: 90000 };

let browser;
let server;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "index.html")), SITE + " holds no site: build it (scripts/run --web --no-serve)");
  browser = await launch();
  server = await serve(SITE);
  console.log("# chromium " + browser.version() + ", site " + SITE + " at " + server.url);
}, LIMIT);

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// A fresh phone on the app, its first frame painted.
async function phone(t) {
  const p = await openPhone(browser);
  t.after(() => p.context.close());
  p.startup = await start(p.page, server.url);
  return p;
}

// A touch on the background's corner, which plays nothing: the page's first gesture.
async function wake(p) {
  const bg = await rect(p.page, "Background");
  await tapAt(p.page, p.cdp, { x: bg.x + 3, y: bg.y + 3 });
}

function clean(p) {
  assert.deepEqual(p.problems, [], "the page reported problems");
}

describe("start-up", () => {
  test("the page loads with no console errors, page errors or failed requests", LIMIT, async (t) => {
    const p = await phone(t);
    const ready = await clipsReady(p.page);
    await frames(p.page, 30);
    const audio = await audioFigures(p.page);
    console.log("# first frame " + ms(ready.first_frame_ms) + " after navigation (target 400 ms), every clip decoded at " +
                ms(ready.clips_ready_ms));
    console.log("# audio: " + JSON.stringify(audio) + " (latencies in seconds)");
    if (p.warnings.length) console.log("# warnings: " + JSON.stringify(p.warnings));
    assert.ok(ready.first_frame_ms > 0 && ready.clips_ready_ms >= ready.first_frame_ms, JSON.stringify(ready));
    // The canvas fills the window at the device's pixel ratio.
    const canvas = await p.page.evaluate(() => {
      const c = document.querySelector("canvas");
      return { w: c.width, h: c.height, cw: innerWidth * devicePixelRatio, ch: innerHeight * devicePixelRatio };
    });
    assert.deepEqual([canvas.w, canvas.h], [canvas.cw, canvas.ch]);
    console.log("# shot " + (await shot(p.page, "song_mode.png")));
    // Again, with the browser's caches and the offline worker warm.
    const again = await start(p.page, server.url);
    console.log("# reload: first frame " + ms(again.first_frame_ms) + " after navigation");
    clean(p);
  });
});

describe("start-up on two cores", () => {
  // Chromium held to two cores (taskset), as a modest phone has: the first frame on a first
  // visit (a fresh profile) and on a reload, three of each, printed; the median is the figure.
  test("the first frame on two cores, first visit and cached", LIMIT, async (t) => {
    const taskset = spawnSync("sh", ["-c", "command -v taskset"], { encoding: "utf8" }).stdout.trim();
    if (!taskset) return t.skip("no taskset here");
    fs.mkdirSync(SCRATCH, { recursive: true });
    const wrapper = path.join(SCRATCH, "chromium-two-cores");
    fs.writeFileSync(wrapper, "#!/bin/sh\nexec " + taskset + " -c 0,1 " + chromiumPath() + " \"$@\"\n", { mode: 0o755 });
    const pinned = await launch(wrapper);
    t.after(() => pinned.close());
    const first = [], cached = [], decoded = [];
    for (let run = 0; run < 4; ++run) {
      const p = await openPhone(pinned);
      const a = await start(p.page, server.url);
      decoded.push((await clipsReady(p.page)).clips_ready_ms);
      const b = await start(p.page, server.url);
      // The first run warms the browser itself up: not counted.
      if (run > 0) {
        first.push(a.first_frame_ms);
        cached.push(b.first_frame_ms);
      }
      await p.context.close();
    }
    const median = (v) => [...v].sort((x, y) => x - y)[Math.floor(v.length / 2)];
    console.log("# two cores: first frame " + ms(median(first)) + " on a first visit (" + first.map(ms).join(", ") +
                "; target 250 ms), " + ms(median(cached)) + " cached (" + cached.map(ms).join(", ") +
                "; target 150 ms); every clip decoded at " + ms(median(decoded)) + " (target 1 s)");
  });
});

describe("a slow link", () => {
  // A fresh phone whose link has the given speed (bits a second down, and up) and latency.
  async function throttled(t, down, up, latency) {
    const p = await openPhone(browser);
    t.after(() => p.context.close());
    await p.cdp.send("Network.enable");
    await p.cdp.send("Network.emulateNetworkConditions",
                     { offline: false, latency, downloadThroughput: down / 8, uploadThroughput: up / 8 });
    return p;
  }

  // A first visit on a phone's slow link: from the moment the page is there, a picture and a
  // bar filling show the app is coming (never a black or empty screen), until the first frame.
  test("a first visit at 1.6 Mbps and 150 ms shows a picture and a bar filling until the first frame", LIMIT, async (t) => {
    const p = await throttled(t, 1.6e6, 0.75e6, 150);
    const t0 = Date.now();
    await p.page.goto(server.url, { waitUntil: "domcontentloaded" });
    const shownAt = Date.now() - t0;
    const seen = async () => p.page.evaluate(() => {
      const l = document.getElementById("loading");
      return { shown: getComputedStyle(l).display !== "none", bar: l.querySelector(".fill").style.width || "4%" };
    });
    const first = await seen();
    assert.ok(first.shown, "the picture is up as soon as the page is");
    const bars = new Set([first.bar]);
    let ready = false;
    p.page.waitForFunction(() => window.littlekeys && window.littlekeys.startup && window.littlekeys.startup().first_frame_ms,
                           null, { timeout: 80000, polling: 200 }).then(() => (ready = true), () => {});
    let pictured = false;
    while (!ready && Date.now() - t0 < 80000) {
      const s = await seen();
      if (s.shown) bars.add(s.bar);
      if (s.shown && !pictured && parseFloat(s.bar) > 40) {
        pictured = true;
        console.log("# shot " + (await shot(p.page, "slow_link_loading.png")));
      }
      await new Promise((r) => setTimeout(r, 250));
    }
    assert.ok(ready, "the first frame came");
    const figures = await p.page.evaluate(() => window.littlekeys.startup());
    console.log("# 1.6 Mbps / 150 ms: the page and its picture after " + shownAt + " ms, the first frame " +
                ms(figures.first_frame_ms) + " after navigation; the bar seen at " + bars.size + " widths, up to " +
                [...bars].map(parseFloat).reduce((a, b) => Math.max(a, b), 0).toFixed(0) + "%");
    assert.ok(bars.size >= 3, "the bar fills as the app arrives: " + JSON.stringify([...bars]));
    assert.equal((await seen()).shown, false, "the picture goes with the first frame");
  });

  test("a first visit at 9 Mbps and 40 ms", LIMIT, async (t) => {
    const p = await throttled(t, 9e6, 3e6, 40);
    const figures = await start(p.page, server.url);
    const all = await clipsReady(p.page, 60000);
    console.log("# 9 Mbps / 40 ms: the first frame " + ms(figures.first_frame_ms) + " after navigation, every clip in and decoded at " +
                ms(all.clips_ready_ms));
  });
});

describe("advertising", () => {
  // The first change of instrument, after the interstitial had time to load: the shipped page
  // has no ad network, so nothing covers the keys and the next key sounds; the test network
  // (?ads=test) shows its test advertisement, which that touch only closes.
  for (const [address, sounds] of [["", true], ["?ads=test", false]]) {
    test("after an instrument change the next key " + (sounds ? "sounds" : "closes the test advertisement") +
         (address ? " with " + address : " by default"), LIMIT, async (t) => {
      const p = await openPhone(browser);
      t.after(() => p.context.close());
      await start(p.page, server.url + address);
      await clipsReady(p.page);
      await wake(p);
      await p.page.waitForTimeout(1300);
      await tap(p.page, p.cdp, "TopBar/Changing");
      await frames(p.page, 2);
      const heard = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/C3"));
      // The accordion's strong fifth may show as a second pitch: its first is the key's.
      if (sounds) assert.equal(heard.keys[0], "C3", JSON.stringify(heard.keys));
      else assert.deepEqual(heard.keys, []);
      console.log("# shot " + (await shot(p.page, "after_change" + (address ? "_test_ads" : "") + ".png")));
      clean(p);
    });
  }
});

describe("sound", () => {
  // A white key, a black key, the top key; the first tap of each page is its first touch, the
  // one that wakes the sound.
  for (const key of ["C3", "F3_1", "E4"]) {
    test("a tap on " + key + " sounds " + key, LIMIT, async (t) => {
      const p = await phone(t);
      const heard = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/" + key));
      const audio = await audioFigures(p.page);
      console.log("# " + key + ": heard " + JSON.stringify(heard.keys) + ", the page's first touch to its first sound rendered " +
                  ms(heard.touchToSoundMs) + " (the touch wakes the context), context " + audio.state + " at " + audio.rate +
                  " Hz, base latency " + audio.base + " s, output latency " + audio.output + " s");
      assert.deepEqual(heard.keys, [key]);
      assert.equal(audio.state, "running");
      assert.equal(audio.path, "worklet", "the mixer runs in the audio worklet, not the fallback");
      clean(p);
    });
  }

  // WebKit (every iPad and iPhone) lets the sound start only when a finger lifts. Here the page
  // gets that rule: a first tap held long sounds its key at the lift, a first slide sounds the
  // key it ends on (its earlier keys are not left to burst out with the next touch).
  test("where the sound wakes only at a finger's lift, the first touch still sounds its key, once", LIMIT, async (t) => {
    const liftRule = () => {
      const Native = window.AudioContext;
      let lifting = false;
      for (const type of ["pointerup", "touchend"])
        window.addEventListener(type, () => { lifting = true; setTimeout(() => (lifting = false), 0); }, true);
      window.AudioContext = class extends Native {
        constructor(...args) { super(...args); Native.prototype.suspend.call(this); }
        resume() { return lifting ? super.resume() : new Promise(() => {}); }
      };
    };
    const lifted = async (act) => {
      const p = await openPhone(browser);
      t.after(() => p.context.close());
      await p.context.addInitScript(liftRule);
      await start(p.page, server.url);
      await clipsReady(p.page);
      return { p, first: await hear(p.page, () => act(p)) };
    };
    const held = await lifted((p) => tap(p.page, p.cdp, "Keyboard/G3", 400));
    const points = [];
    for (const k of ["F3", "G3", "A3"]) points.push(await spot(held.p.page, "Keyboard/" + k));
    const slid = await lifted((p) => slide(p.page, p.cdp, points, 250));
    const next = await hear(slid.p.page, () => tap(slid.p.page, slid.p.cdp, "Keyboard/D4"));
    console.log("# sound at the lift: a first tap held 400 ms heard " + JSON.stringify(held.first.keys) + " " +
                ms(held.first.touchToSoundMs) + " after it landed; a first slide F3 > G3 > A3 heard " +
                JSON.stringify(slid.first.keys) + ", then a tap on D4 " + JSON.stringify(next.keys));
    assert.deepEqual(held.first.keys, ["G3"]);
    assert.deepEqual(slid.first.keys, ["A3"]);
    assert.deepEqual(next.keys, ["D4"], "the slide's earlier keys burst out with the next touch");
    clean(held.p);
    clean(slid.p);
  });

  // The computer's keys in music software's layout: A is C3, ; is E4, by their place on the
  // keyboard (KeyboardEvent.code), the first one waking the sound.
  test("a computer key plays its key", LIMIT, async (t) => {
    const p = await phone(t);
    await clipsReady(p.page);
    const heard = [];
    for (const [key, note] of [["a", "C3"], ["h", "A3"], [";", "E4"]]) {
      const h = await hear(p.page, () => p.page.keyboard.press(key, { delay: 60 }));
      heard.push(key + " " + JSON.stringify(h.keys));
      assert.deepEqual(h.keys, [note], "the key " + key);
      await command(p.page, "call Keyboard/" + note + " Pad.music_stop");
    }
    console.log("# computer keys: " + heard.join(", "));
    clean(p);
  });

  test("touch to sound once the sound is awake", LIMIT, async (t) => {
    const p = await phone(t);
    await clipsReady(p.page);
    await wake(p);
    await p.page.waitForTimeout(300);
    const figures = [];
    for (const key of ["C4", "D4"]) {
      const heard = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/" + key), 300);
      assert.deepEqual(heard.keys, [key]);
      figures.push(heard.touchToSoundMs);
      // Quiet again before the next touch, so its first sample stands out.
      await command(p.page, "call Keyboard/" + key + " Pad.music_stop");
      await p.page.waitForTimeout(100);
    }
    const audio = await audioFigures(p.page);
    console.log("# touch to first sample rendered: " + figures.map(ms).join(", ") + "; plus the output latency " +
                audio.output + " s and base latency " + audio.base + " s to the ear");
    clean(p);
  });

  // One finger along the lower row; and along the top, where it crosses the white key between
  // two black ones.
  const slides = [
    { name: "three white keys", stops: [["F3", "low"], ["G3", "low"], ["A3", "low"]], expect: ["F3", "G3", "A3"] },
    { name: "black, white, black", stops: [["C3_1", "mid"], ["D3", "top"], ["D3_1", "mid"]], expect: ["C3_1", "D3", "D3_1"] },
  ];
  for (const s of slides) {
    test("a slide across " + s.name + " sounds them in order", LIMIT, async (t) => {
      const p = await phone(t);
      await clipsReady(p.page);
      const points = [];
      for (const [key, where] of s.stops) {
        const r = await rect(p.page, "Keyboard/" + key);
        const at = await spot(p.page, "Keyboard/" + key);
        // "top": the white key's strip beside the black keys, at the height of their middles.
        if (where === "top") at.y = (await rect(p.page, "Keyboard/" + s.stops[0][0])).y + r.h * 0.3;
        points.push(at);
      }
      // Wake the sound first, so the slide is heard whole.
      await wake(p);
      const heard = await hear(p.page, () => slide(p.page, p.cdp, points));
      console.log("# slide " + s.stops.map((x) => x[0]).join(" > ") + ": heard " + JSON.stringify(heard.keys) +
                  ", touch to first note " + ms(heard.touchToSoundMs));
      assert.deepEqual(heard.keys, s.expect);
      clean(p);
    });
  }
});

describe("lesson", () => {
  test("a lesson opened with Play advances on presses of the lit key only", LIMIT, async (t) => {
    const p = await phone(t);
    await clipsReady(p.page);
    const lessonKeys = [...KEYS.filter((k) => !k.endsWith("_1")), ...KEYS.filter((k) => k.endsWith("_1"))];
    const lit = async () => {
      const out = [];
      for (const k of lessonKeys) if (await get(p.page, "@DropList." + k, "Button.pressable")) out.push(k);
      return out;
    };
    assert.equal((await lit()).length, KEYS.length, "before Play every key can be pressed");
    await tap(p.page, p.cdp, "LessonBar/PlaySongButton");
    await frames(p.page, 3);
    assert.equal(await get(p.page, "@DropList", "DropList.say"), 1);
    const played = [];
    for (let step = 1; step <= 6; ++step) {
      const now = await lit();
      assert.ok(now.length >= 1 && now.length < KEYS.length, "step " + step + ": lit " + JSON.stringify(now));
      // A key that is not lit: the lesson stays where it is.
      const wrong = KEYS.find((k) => !now.includes(k));
      await tap(p.page, p.cdp, "Keyboard/" + wrong);
      await frames(p.page, 3);
      assert.equal(await get(p.page, "@DropList", "DropList.say"), step, "a press of unlit " + wrong + " moved the lesson");
      await tap(p.page, p.cdp, "Keyboard/" + now[0]);
      await frames(p.page, 3);
      assert.equal(await get(p.page, "@DropList", "DropList.say"), step + 1, "a press of lit " + now[0] + " did not");
      played.push(now[0]);
      if (step === 2) console.log("# shot " + (await shot(p.page, "song_lesson.png")));
    }
    console.log("# lesson: played " + played.join(" "));
    clean(p);
  });
});

describe("modes", () => {
  test("Record_Mode loads through the mode buttons, and back", LIMIT, async (t) => {
    const p = await phone(t);
    await clipsReady(p.page);
    await p.page.evaluate(() => window.littlekeys.log());
    await tap(p.page, p.cdp, "TopBar/MenuButton");
    await frames(p.page, 20);
    console.log("# shot " + (await shot(p.page, "mode_panel.png")));
    const t0 = Date.now();
    await tap(p.page, p.cdp, "ModePanel/RealPianoButton");
    await waitForLine(p.page, /^scene Record_Mode$/);
    console.log("# Record_Mode " + (Date.now() - t0) + " ms after the tap");
    await frames(p.page, 30);
    // The new scene's keys sound.
    const heard = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/G3"));
    assert.deepEqual(heard.keys, ["G3"]);
    console.log("# shot " + (await shot(p.page, "record_mode.png")));
    await tap(p.page, p.cdp, "TopBar/SongModeButton");
    await waitForLine(p.page, /^scene Song_Mode$/);
    clean(p);
  });

  // A phone's Back goes back in the page's history: it closes what is open, one at a time,
  // and leaves the page from the bare screen only where a grown-up chose that (not by default).
  test("the phone's Back closes each open panel and does not leave the page", LIMIT, async (t) => {
    const p = await phone(t);
    const address = p.page.url();
    for (const [open, target, property] of [["TopBar/MenuButton", "#ModePanel", "Image.enabled"],
                                             ["LessonBar/PickSongButton", "#SongPicker", "Object.active"]]) {
      await tap(p.page, p.cdp, open);
      await frames(p.page, 3);
      assert.equal(await get(p.page, target, property), true, open);
      await p.page.goBack();
      await frames(p.page, 3);
      assert.equal(await get(p.page, target, property), false, "Back closes what " + open + " opened");
      assert.equal(p.page.url(), address);
    }
    await p.page.goBack();
    await frames(p.page, 3);
    assert.equal(p.page.url(), address, "from the bare screen Back stays, by default");
    assert.ok(await p.page.evaluate(() => !!window.littlekeys), "the app is still there");
    clean(p);
  });
});

// The child's tunes in the page: kept in its storage for the next visit, played from their
// card, and saved by a grown-up as a WAV download.
describe("tunes", () => {
  test("a tune recorded in one visit plays from its card in the next, and saves as a WAV", LIMIT, async (t) => {
    const p = await phone(t);
    await clipsReady(p.page);
    await command(p.page, "load Record_Mode");
    await waitForLine(p.page, /^scene Record_Mode$/);
    await frames(p.page, 5);
    assert.equal(await get(p.page, "RecorderBar/TunesButton", "Button.enabled"), false, "no tune yet");
    await tap(p.page, p.cdp, "RecorderBar/RecordButton");
    await tap(p.page, p.cdp, "Keyboard/E3");
    await tap(p.page, p.cdp, "RecorderBar/RecordButton");
    await frames(p.page, 2);
    const stored = JSON.parse(await p.page.evaluate(() => window.localStorage.getItem("littlekeys.settings")));
    assert.equal(stored.tunes.length, 1, JSON.stringify(stored));
    assert.deepEqual(stored.tunes[0].keys, ["Keyboard/E3"]);
    // The next visit: the tune is on the shelf and sounds from its card.
    await start(p.page, server.url);
    await clipsReady(p.page);
    await command(p.page, "load Record_Mode");
    await waitForLine(p.page, /^scene Record_Mode$/);
    await frames(p.page, 5);
    await tap(p.page, p.cdp, "RecorderBar/TunesButton");
    await frames(p.page, 2);
    const heard = await hear(p.page, () => tap(p.page, p.cdp, "TuneShelf/Card/Tune1"), 1500);
    assert.deepEqual(heard.keys, ["E3"]);
    // Saved from the grown-ups' corner: a download of the tune as a WAV.
    await command(p.page, "call TuneKeeper TuneCorner.Open");
    await tap(p.page, p.cdp, "TuneCorner/Card/Tune1");
    const download = p.page.waitForEvent("download");
    await tap(p.page, p.cdp, "TuneCorner/Card/SaveButton");
    const file = await download;
    assert.match(file.suggestedFilename(), /^Little Keys tune \d+\.wav$/);
    const bytes = fs.readFileSync(await file.path());
    assert.equal(bytes.toString("latin1", 0, 4), "RIFF");
    assert.equal(bytes.toString("latin1", 8, 12), "WAVE");
    console.log("# saved tune: " + bytes.length + " bytes, " + (await get(p.page, "TuneCorner/Card/Said", "Text.text")));
    assert.ok(bytes.length > 44 + 48000 * 4, "more than a second of sound");
    clean(p);
  });
});

// A page behind another tab goes quiet, and of two pages of the app only the one last touched
// or shown sounds.
describe("hidden pages", () => {
  const state = async (page) => (await audioFigures(page)).state;
  // The page as the browser shows or hides it (headless pages are always shown).
  const show = (page, shown) => page.evaluate((on) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => !on });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (on ? "visible" : "hidden") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, shown);

  test("hidden, the page goes quiet; shown, it sounds again; a second page takes the sound", LIMIT, async (t) => {
    const a = await phone(t);
    await clipsReady(a.page);
    await wake(a);
    await until(async () => (await state(a.page)) === "running", "the first touch waking the sound");
    await show(a.page, false);
    await until(async () => (await state(a.page)) === "suspended", "a hidden page going quiet");
    await show(a.page, true);
    await wake(a);  // on a phone a touch may be needed too
    await until(async () => (await state(a.page)) === "running", "the page shown again sounding");
    // A second page of the app in the same browser: touched, it has the sound, the first is quiet.
    const b = { page: await a.context.newPage() };
    b.cdp = await a.context.newCDPSession(b.page);
    await start(b.page, server.url);
    await clipsReady(b.page);
    await wake(b);
    await until(async () => (await state(b.page)) === "running", "the second page's sound waking");
    await until(async () => (await state(a.page)) === "suspended", "the first page going quiet");
    await wake(a);
    await until(async () => (await state(a.page)) === "running", "the first page taking the sound back");
    await until(async () => (await state(b.page)) === "suspended", "the second page going quiet");
    clean(a);
  });

  test("settings a grown-up changes in one page reach the other", LIMIT, async (t) => {
    const a = await phone(t);
    const b = { page: await a.context.newPage() };
    b.cdp = await a.context.newCDPSession(b.page);
    await start(b.page, server.url);
    assert.equal(await get(b.page, "Keyboard/C3/DoReMi", "Text.enabled"), false);
    await command(a.page, "call Shell ParentGate.Close");
    // The grown-up's choice in the first page, as its corner makes it.
    await command(a.page, "call Shell ParentCorner.KeyNamesChange 1");
    await until(async () => (await get(b.page, "Keyboard/C3/DoReMi", "Text.enabled")) === true,
                "the second page showing do-re-mi");
    assert.equal(await get(b.page, "Keyboard/C3/Letter", "Text.enabled"), false);
    clean(a);
  });

  // The browser refuses to keep a setting: the page says the browser's own reason.
  const refusals = [
    { name: "storage full", error: "QuotaExceededError", says: "the browser's storage for this page is full" },
    { name: "storage turned off", error: "SecurityError", says: "the browser keeps no local storage for this page (it is turned off for it)" },
  ];
  for (const r of refusals) {
    test("a setting the browser cannot keep (" + r.name + ") is said so with its reason", LIMIT, async (t) => {
      const p = await openPhone(browser);
      t.after(() => p.context.close());
      await p.context.addInitScript((name) => {
        Storage.prototype.setItem = function () { throw new DOMException("refused", name); };
      }, r.error);
      await start(p.page, server.url);
      await command(p.page, "call Shell ParentCorner.KeyNamesChange 1");
      await until(async () => p.warnings.some((w) => w.includes("settings not kept")), "the page saying so");
      const said = p.warnings.filter((w) => w.includes("settings not kept"));
      assert.deepEqual(said, ["littlekeys: settings not kept: " + r.says]);
    });
  }
});

// The offline worker keeps only the build's own bytes, and takes them from the browser's
// cache instead of downloading the site a second time beside the page.
describe("site integrity", () => {
  const copy = path.join(SCRATCH, "integrity");
  const log = path.join(SCRATCH, "integrity.log");
  let hosted;

  before(async () => {
    fs.rmSync(copy, { recursive: true, force: true });
    fs.rmSync(log, { force: true });
    fs.cpSync(SITE, copy, { recursive: true });
    hosted = await serve(copy, 0, { log });
  }, LIMIT);
  after(async () => {
    if (hosted) await hosted.stop();
  });

  const whatIsCached = (page) => page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    const names = (await caches.keys()).filter((n) => n.startsWith("littlekeys "));
    const sizes = {};
    for (const n of names) {
      const cache = await caches.open(n);
      for (const r of await cache.keys()) sizes[new URL(r.url).pathname] = (await (await cache.match(r)).arrayBuffer()).byteLength;
    }
    return { active: !!(reg && reg.active), names, sizes };
  });

  test("a first visit downloads each file once, the worker included", LIMIT, async (t) => {
    const p = await openPhone(browser);
    t.after(() => p.context.close());
    await start(p.page, hosted.url);
    await until(async () => (await whatIsCached(p.page)).active, "the worker installing", 20000);
    // The page's first frame on the server's clock (both are this machine's).
    const firstFrame = await p.page.evaluate(() => (performance.timeOrigin + window.littlekeys.startup().first_frame_ms) / 1000);
    const got = {};
    let bytes = 0, beforeFirst = 0, asked = 0;
    for (const line of hosted.requests()) {
      const [method, where, status, sent, at] = line.split(" ");
      if (method !== "GET") continue;
      if (status === "304") ++asked;
      if (status !== "200") continue;
      got[where] = (got[where] || 0) + 1;
      bytes += Number(sent);
      if (Number(at) <= firstFrame) beforeFirst += Number(sent);
    }
    const twice = Object.entries(got).filter(([, n]) => n > 1);
    console.log("# first visit: " + Object.keys(got).length + " files downloaded once each, " + (beforeFirst / 1e6).toFixed(2) +
                " MB before the first frame, " + (bytes / 1e6).toFixed(2) + " MB in all (as sent, gzip where a host " +
                "compresses); the worker's copies came from the browser's cache (" + asked + " asked again, unchanged)");
    console.log("# requests per file: " + JSON.stringify(got));
    assert.deepEqual(twice, [], "downloaded twice: " + JSON.stringify(got));
    assert.ok(beforeFirst <= 0.8e6, "at most 0.8 MB before the first frame: " + beforeFirst);
    assert.ok(bytes <= 6e6, "at most 6 MB in all: " + bytes);
    assert.ok(got["/later.data"], "the later clips came: " + JSON.stringify(got));
    const kept = await whatIsCached(p.page);
    assert.equal(kept.names.length, 1);
    assert.equal(kept.sizes["/littlekeys.data"], fs.statSync(path.join(copy, "littlekeys.data")).size);
    clean(p);
  });

  test("an engine that cannot run the build is told so before the app's big files are fetched", LIMIT, async (t) => {
    const p = await openPhone(browser);
    t.after(() => p.context.close());
    // An engine without WebAssembly's exceptions, as Safari before 15.2: its validate refuses
    // the page's probe module.
    await p.context.addInitScript(() => {
      WebAssembly.validate = () => false;
    });
    const before = hosted.requests().length;
    await p.page.goto(hosted.url + "?old");
    await p.page.waitForSelector("#message", { state: "visible", timeout: 10000 });
    const said = await p.page.textContent("#message");
    await p.page.waitForTimeout(500);
    const fetched = hosted.requests().slice(before).map((l) => l.split(" ")[1]);
    console.log("# an old engine is told: " + JSON.stringify(said) + "; it fetched " + JSON.stringify(fetched));
    assert.match(said, /newer browser/);
    assert.ok(!fetched.some((f) => /littlekeys\.(wasm|data)/.test(f)), JSON.stringify(fetched));
    assert.ok(p.problems.some((x) => /cannot run the app/.test(x)), "the console says why: " + JSON.stringify(p.problems));
  });

  // The app's data (before the first frame) and its mixer (after it: a silent piano is no
  // piano).
  for (const missing of ["littlekeys.data", "mixer.wasm"])
  test("a load that fails (" + missing + " missing) shows a way to try again, and the console names the file", LIMIT, async (t) => {
    const file = path.join(copy, missing);
    const good = fs.readFileSync(file);
    fs.renameSync(file, file + ".away");
    t.after(() => { if (fs.existsSync(file + ".away")) fs.renameSync(file + ".away", file); });
    const p = await openPhone(browser);
    t.after(() => p.context.close());
    await p.page.goto(hosted.url);
    await p.page.waitForSelector("#again", { state: "visible", timeout: 15000 });
    console.log("# a failed load says: " + JSON.stringify(await p.page.textContent("#message")));
    assert.ok(await p.page.isVisible("#message svg"), "a picture beside the words");
    if (missing === "mixer.wasm") console.log("# shot " + (await shot(p.page, "failed_load.png")));
    assert.ok(p.problems.some((x) => /^(console|page) error/.test(x) && x.includes(missing)),
              "the console names the file: " + JSON.stringify(p.problems));
    // The file back, the button starts the app.
    fs.renameSync(file + ".away", file);
    assert.equal(fs.statSync(file).size, good.length);
    await Promise.all([p.page.waitForNavigation(), p.page.click("#again")]);
    await p.page.waitForFunction(() => window.littlekeys && window.littlekeys.ready, null, { timeout: 20000 });
    await p.page.evaluate(() => window.littlekeys.ready);
    assert.equal(await p.page.evaluate(() => globalThis.PageAudio.ready), "worklet");
  });

  // One clip of the first frame's data damaged: the page starts, names it once, and only its
  // key is silent (and greyed); the other keys play.
  test("a damaged clip costs only its key, and is named once", LIMIT, async (t) => {
    const file = path.join(copy, "littlekeys.data");
    const good = fs.readFileSync(file);
    const place = /"filename":"\/data\/assets\/instruments\/piano\/C3\.ogg","start":(\d+),"end":(\d+)/.exec(
      fs.readFileSync(path.join(copy, "littlekeys.js"), "utf8"));
    assert.ok(place, "the data file lists piano/C3.ogg");
    const bad = Buffer.from(good);
    bad[(Number(place[1]) + Number(place[2])) >> 1] ^= 0x55;
    fs.writeFileSync(file, bad);
    t.after(() => fs.writeFileSync(file, good));
    const p = await openPhone(browser);
    t.after(() => p.context.close());
    await start(p.page, hosted.url);
    await clipsReady(p.page);
    await wake(p);
    const c3 = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/C3"));
    const d3 = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/D3"));
    const named = p.warnings.filter((w) => w.includes("piano/C3.ogg"));
    console.log("# a damaged C3: heard " + JSON.stringify(c3.keys) + " from it and " + JSON.stringify(d3.keys) +
                " from D3; the page said " + JSON.stringify(named));
    assert.deepEqual(c3.keys, []);
    assert.deepEqual(d3.keys, ["D3"]);
    assert.equal(named.length, 1, JSON.stringify(p.warnings));
    assert.match(named[0], /the clip stays silent/);
    const look = await get(p.page, "Keyboard/C3", "Image.color");
    assert.notDeepEqual(look, await get(p.page, "Keyboard/C3", "Pad.UpColor"), "greyed");
    assert.notDeepEqual(look, await get(p.page, "Keyboard/C3", "Pad.DownColor"), "greyed");
  });

  test("a file cut short is never cached, and the good file is taken once it is back", LIMIT, async (t) => {
    const file = path.join(copy, "icon-512.png");
    const good = fs.readFileSync(file);
    fs.writeFileSync(file, good.subarray(0, good.length >> 1));
    t.after(() => fs.writeFileSync(file, good));
    const p = await openPhone(browser);
    t.after(() => p.context.close());
    // How the page's worker install ends: "activated" or "redundant" (it failed).
    await p.context.addInitScript(() => {
      const register = ServiceWorkerContainer.prototype.register;
      ServiceWorkerContainer.prototype.register = function (...args) {
        return register.apply(this, args).then((reg) => {
          const w = reg.installing || reg.waiting || reg.active;
          const note = () => {
            if (w.state === "activated" || w.state === "redundant") window.__workerEnded = w.state;
          };
          if (w) {
            note();
            w.addEventListener("statechange", note);
          }
          return reg;
        });
      };
    });
    const ended = async () => p.page.evaluate(() => window.__workerEnded || null);
    await start(p.page, hosted.url);
    await until(async () => (await ended()) !== null, "the worker's install ending", 20000);
    assert.equal(await ended(), "redundant", "a worker installed a site with a cut file");
    const broken = await whatIsCached(p.page);
    assert.equal(broken.active, false, "a worker installed a site with a cut file");
    assert.deepEqual(broken.names, [], "a cache was kept: " + JSON.stringify(broken));
    // The whole file back: the next start installs the worker with it.
    fs.writeFileSync(file, good);
    p.problems.length = 0;
    await start(p.page, hosted.url);
    await until(async () => (await ended()) !== null, "the worker's install ending again", 20000);
    assert.equal(await ended(), "activated");
    const fixed = await whatIsCached(p.page);
    assert.equal(fixed.names.length, 1, JSON.stringify(fixed));
    assert.equal(fixed.sizes["/icon-512.png"], good.length, JSON.stringify(fixed));
  });
});

// The site hosted deeper than the server's root, beside another page of the host's: the
// worker must keep to its own folder. A scratch copy, so the update test may rebuild it.
describe("offline", () => {
  const host = path.join(SCRATCH, "host");
  const folder = path.join(host, "apps", "little keys");
  let hosted;
  let p;
  let first;

  before(async () => {
    fs.rmSync(host, { recursive: true, force: true });
    fs.mkdirSync(path.dirname(folder), { recursive: true });
    fs.cpSync(SITE, folder, { recursive: true });
    fs.writeFileSync(path.join(host, "index.html"), "<!doctype html><title>host</title><p>Another page of the host.</p>");
    hosted = await serve(host);
    p = await openPhone(browser, { offlineAllowed: true });
  }, LIMIT);
  after(async () => {
    if (p) await p.context.close();
    if (hosted) await hosted.stop();
  });

  const appUrl = () => hosted.url + "apps/little%20keys/";

  // Every file the worker lists, read from its cache in the page.
  async function cached(page) {
    return page.evaluate(async () => {
      const reg = await navigator.serviceWorker.ready;
      const worker = reg.active.scriptURL;
      const text = await (await fetch(worker)).text();
      const files = JSON.parse(/^const FILES = (.*);$/m.exec(text)[1]);
      const version = JSON.parse(/^const VERSION = (.*);$/m.exec(text)[1]);
      const names = (await caches.keys()).filter((n) => n.startsWith("littlekeys " + new URL("./", worker).href + " "));
      const mine = names.find((n) => n.endsWith(" " + version));
      const missing = [];
      if (mine) {
        const cache = await caches.open(mine);
        for (const f of files) if (!(await cache.match(new URL(f, worker).href))) missing.push(f);
      }
      return { files, version, names, missing, scope: reg.scope, controlled: !!navigator.serviceWorker.controller };
    });
  }

  test("after one visit, the app starts and sounds a key with the network off", LIMIT, async () => {
    await start(p.page, appUrl());
    await p.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });
    first = await cached(p.page);
    console.log("# worker " + first.version + " caches " + first.files.length + " files for scope " + first.scope);
    assert.ok(first.scope.endsWith("/apps/little%20keys/"), first.scope);
    assert.deepEqual(first.missing, []);
    assert.equal(first.names.length, 1, JSON.stringify(first.names));
    for (const f of ["index.html", "littlekeys.wasm", "littlekeys.data", "mixer.wasm", "manifest.webmanifest", "icon-512.png"])
      assert.ok(first.files.includes(f), f + " is not in the worker's list");
    // The manifest as a browser reads it: relative addresses, icons that load.
    const manifest = await p.page.evaluate(async () => {
      const href = document.querySelector('link[rel="manifest"]').href;
      const m = await (await fetch(href)).json();
      const icons = [];
      for (const i of m.icons) {
        const img = new Image();
        img.src = new URL(i.src, href).href;
        await img.decode();
        icons.push([i.sizes, img.naturalWidth + "x" + img.naturalHeight, i.purpose]);
      }
      return { start: new URL(m.start_url, href).href, scope: new URL(m.scope, href).href, display: m.display, icons };
    });
    assert.equal(manifest.start, appUrl());
    assert.equal(manifest.scope, appUrl());
    assert.equal(manifest.display, "fullscreen");
    for (const [declared, real] of manifest.icons) assert.equal(real, declared);

    await hosted.stop();
    await p.context.setOffline(true);
    p.problems.length = 0;
    const online = await p.page.evaluate(() => navigator.onLine);
    const startup = await start(p.page, appUrl());
    const heard = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/E3"));
    console.log("# offline (navigator.onLine " + online + "): first frame " + ms(startup.first_frame_ms) + ", heard " +
                JSON.stringify(heard.keys) + ", touch to sound " + ms(heard.touchToSoundMs));
    assert.deepEqual(heard.keys, ["E3"]);
    assert.deepEqual(p.problems.filter((x) => x.startsWith("console error") || x.startsWith("page error")), []);
    // The host's own page is not the app's: the worker does not answer for it.
    const outside = await p.page.evaluate(async (u) => {
      try {
        await fetch(u);
        return "answered";
      } catch (e) {
        return "network";
      }
    }, hosted.url + "index.html");
    assert.equal(outside, "network");
  });

  test("a new build replaces the cache whole and drops the old one", LIMIT, async () => {
    const before = first;
    // The next build: one page file changes, the build's last step runs again.
    const marker = "\n// build " + Date.now() + "\n";
    fs.appendFileSync(path.join(folder, "app.js"), marker);
    const finish = spawnSync("python3", [path.join(ROOT, "web", "finish_site.py"), folder], { encoding: "utf8" });
    assert.equal(finish.status, 0, finish.stderr);
    await p.context.setOffline(false);
    hosted = await serve(host, hosted.port);
    // Caches that are not this copy's: another page of the origin's, and another copy of the
    // site's under another path. The new worker leaves both alone.
    const others = ["another page's data", "littlekeys " + new URL("../elsewhere/", hosted.url).href + " 1"];
    await p.page.evaluate(async (names) => {
      for (const n of names) await (await caches.open(n)).put("/kept", new Response("kept"));
    }, others);
    await start(p.page, appUrl());
    const next = JSON.parse(/^const VERSION = (.*);$/m.exec(fs.readFileSync(path.join(folder, "sw.js"), "utf8"))[1]);
    assert.notEqual(next, before.version);
    // The new worker installs beside the old one, takes over and clears the old cache.
    await until(() => p.page.evaluate(async (v) => {
      const names = (await caches.keys()).filter((n) => n.startsWith("littlekeys " + new URL("./", location.href).href + " "));
      return names.length === 1 && names[0].endsWith(" " + v) && navigator.serviceWorker.controller !== null;
    }, next), "the new worker's cache alone", 20000);
    const kept = await p.page.evaluate(async () => (await caches.keys()).sort());
    for (const n of others) assert.ok(kept.includes(n), n + " was deleted: " + JSON.stringify(kept));
    const now = await cached(p.page);
    console.log("# update: " + before.version + " -> " + now.version + ", caches " + JSON.stringify(now.names));
    assert.equal(now.version, next);
    assert.deepEqual(now.missing, []);
    assert.equal(now.names.length, 1);
    assert.ok(now.names[0].endsWith(" " + now.version));
    // Offline again, the page and its files are the new build's.
    await hosted.stop();
    await p.context.setOffline(true);
    await start(p.page, appUrl());
    const appJs = await p.page.evaluate(async () => (await fetch("app.js")).text());
    assert.ok(appJs.endsWith(marker), "app.js offline is not the new build's");
    const heard = await hear(p.page, () => tap(p.page, p.cdp, "Keyboard/A3"));
    assert.deepEqual(heard.keys, ["A3"]);
  });
});
