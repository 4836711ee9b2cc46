// The same cases in every browser engine a family's devices run (engines.mjs): the page loads
// clean, a tap is heard at its pitch, two fingers landing together are both heard, a slide is
// heard in order, a lesson advances, and after one visit the app starts with no server.
// LK_WEB_ENGINES=firefox,webkit runs some of them. Run by scripts/test_web.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";

import { ENGINES, enginesWanted, stopSoundServer } from "./engines.mjs";
import { KEYS, KEYS_HZ, SCRATCH, SITE, isBlack, ms, serve } from "./harness.mjs";
import { HARMONICS, RISE_MS, onsets, startListening, stopListening } from "./listen.mjs";

const LIMIT = { timeout: 120000 };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(check, what, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(100);
  }
}

// The first frame painted and every clip decoded. A page that never gets there says how far
// it got (its start-up figures, what it reported, where it is), so a failure explains itself.
async function started(tab) {
  try {
    return await until(() => tab.evaluate(() => {
      const s = window.littlekeys && window.littlekeys.startup();
      return s && s.first_frame_ms !== null && s.clips_ready_ms !== null ? s : null;
    }), "the app's first frame and its clips", 30000);
  } catch (e) {
    const at = await tab.evaluate(() => ({
      address: location.href,
      worker: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
      startup: window.littlekeys ? window.littlekeys.startup() : "no app object",
    })).catch((x) => "the page cannot be asked: " + x);
    throw new Error(e.message + ": " + JSON.stringify(at) + "; the page reported " + JSON.stringify(tab.problems));
  }
}

const command = (tab, line) => tab.evaluate((l) => window.littlekeys.command(l), line);
async function get(tab, target, property) {
  const out = (await command(tab, "get " + target + " " + property)).trim();
  const m = /^value (.*)$/m.exec(out);
  if (!m) throw new Error("get " + target + " " + property + ": " + JSON.stringify(out));
  return JSON.parse(m[1]);
}

// Where a finger lands on a key: on a white key low enough to miss the black ones.
async function spot(tab, target) {
  const r = await tab.evaluate((p) => window.littlekeys.rect(p), target);
  if (!r) throw new Error("no rectangle for " + target);
  const key = target.split("/").pop();
  return { x: r.x + r.w / 2, y: r.y + r.h * (KEYS.includes(key) && !isBlack(key) ? 0.85 : 0.5) };
}

// Listens to the app's output while `act` runs; the keys whose notes started, in order, and
// the keys whose sound rose at all (for notes that start together).
async function hear(tab, act, tailMs = 500) {
  await tab.evaluate(startListening, { keysHz: KEYS_HZ, harmonics: HARMONICS });
  // Notes of the case before ring on for seconds: each case starts from quiet.
  await until(() => tab.evaluate(() => {
    const f = window.__lkListen.frames;
    return f.length > 0 && f[f.length - 1].peak < -70;
  }), "quiet before the case", 8000).catch(() => {});
  await tab.evaluate(() => (window.__lkListen.frames = []));
  await sleep(RISE_MS + 100);
  const acted = Date.now();
  const since = await tab.evaluate(() => performance.now());
  await act();
  // A touch wakes the sound: some engines take a while to open the sound device the first
  // time (Firefox on this machine's sound server about 1.5 s); its note plays then.
  await until(() => tab.evaluate(() => window.littlekeys.audio.context.state === "running"), "the sound to wake", 10000);
  const wokeMs = Date.now() - acted;
  // The tail is heard in the sound's own time: a busy machine can stall the output for
  // longer than the tail (WebKitGTK's clock stood still for 350 ms just after waking), and
  // the note it plays on after must still be listened to.
  const from = await tab.evaluate(() => window.littlekeys.audio.context.currentTime);
  await sleep(tailMs);
  await until(() => tab.evaluate((t) => window.littlekeys.audio.context.currentTime >= t, from + tailMs / 1000),
              "the sound to play on", 10000);
  const { frames } = await tab.evaluate(stopListening);
  // What rang before the touch: the records made before it (a busy page may have few).
  const base = frames.filter((f) => f.t < since);
  const rise = KEYS.map((_, k) => Math.max(0, ...frames.map((f) => f.scores[k])) - Math.max(0, ...base.map((f) => f.scores[k])));
  const most = Math.max(...rise);
  return {
    keys: onsets(frames, { since }).map((o) => KEYS[o.key]),
    at: onsets(frames, { since }).map((o) => KEYS[o.key] + "@" + Math.round(o.t - frames[0].t)),
    rose: KEYS.filter((_, k) => most > 0 && rise[k] >= 0.25 * most),
    frames: frames.length,
    wokeMs,
  };
}

const tap = async (tab, key, holdMs = 80) => tab.fingers([await spot(tab, "Keyboard/" + key)], holdMs);

for (const name of enginesWanted()) {
  describe(name, () => {
    let engine, tab, hosted;
    after(async () => {
      if (tab) await tab.close().catch(() => {});
      if (engine) await engine.close().catch(() => {});
      if (hosted) await hosted.stop();
      await stopSoundServer();
    });

    test("loads without errors", LIMIT, async () => {
      engine = await ENGINES[name]();
      hosted = await serve(SITE);
      tab = await engine.open(hosted.url);
      // What the page shows and has, to tell a slow engine from a stuck page.
      const state = () => tab.evaluate(() => JSON.stringify({
        ready: document.readyState, hidden: document.hidden, startup: window.littlekeys && window.littlekeys.startup(),
        message: document.getElementById("message").textContent.trim(),
        loading: getComputedStyle(document.getElementById("loading")).display,
        files: performance.getEntriesByType("resource").map((r) => r.name.split("/").pop() + ":" + Math.round(r.responseEnd)),
      })).catch((why) => "unreadable: " + why);
      let s = await started(tab).catch(() => null);
      if (!s) {
        // Seen now and then with WebKitGTK's first page of a session under Xvfb: said, and
        // the page loaded once more; a second stall fails.
        console.log("# " + name + ": the first load stalled; the page: " + (await state()) + "; its console: " +
                    JSON.stringify(tab.problems) + "; loading it again");
        await tab.reload();
        s = await started(tab).catch(async (e) => {
          throw new Error(e.message + "; the page: " + (await state()) + "; its console: " + JSON.stringify(tab.problems));
        });
      }
      const shown = await tab.evaluate(() => getComputedStyle(document.getElementById("message")).display);
      console.log("# " + engine.version + ": first frame " + ms(s.first_frame_ms) + ", every clip decoded at " + ms(s.clips_ready_ms));
      assert.equal(shown, "none", "a message is over the page");
      assert.deepEqual(tab.problems, []);
    });

    test("a tap is heard at its pitch", LIMIT, async () => {
      const heard = await hear(tab, () => tap(tab, "C3"));
      const state = await tab.evaluate(() => window.littlekeys.audio.context.state);
      console.log("# " + name + ": the first touch, on C3: heard " + JSON.stringify(heard.keys) + ", the sound " + state +
                  " within " + heard.wokeMs + " ms of the touch");
      assert.deepEqual(heard.keys, ["C3"]);
      // What the two-finger case below must hear beside C3 does not rise with C3 alone.
      assert.ok(!heard.rose.includes("F3_1"), JSON.stringify(heard.rose));
    });

    test("two fingers landing together are both heard", LIMIT, async () => {
      const both = [await spot(tab, "Keyboard/C3"), await spot(tab, "Keyboard/F3_1")];
      const heard = await hear(tab, () => tab.fingers(both, 120));
      console.log("# " + name + ": C3 and F3_1 together: rose " + JSON.stringify(heard.rose));
      assert.ok(heard.rose.includes("C3") && heard.rose.includes("F3_1"), JSON.stringify(heard));
    });

    test("a slide is heard in order", LIMIT, async () => {
      const points = [];
      for (const k of ["F3", "G3", "A3"]) points.push(await spot(tab, "Keyboard/" + k));
      const heard = await hear(tab, () => tab.slide(points, 350));
      console.log("# " + name + ": slide F3 > G3 > A3: heard " + JSON.stringify(heard.at));
      assert.deepEqual(heard.keys, ["F3", "G3", "A3"]);
    });

    test("a lesson advances on the lit key", LIMIT, async () => {
      const press = async (target) => tab.fingers([await spot(tab, target)], 60);
      const step = () => get(tab, "@DropList", "DropList.say");
      const lit = async () => {
        for (const k of KEYS) if (await get(tab, "@DropList." + k, "Button.pressable")) return k;
        return null;
      };
      await press("LessonBar/PlaySongButton");
      await until(async () => (await step()) === 1, "the lesson's first note");
      for (let n = 1; n <= 3; ++n) {
        const key = await lit();
        assert.ok(key, "note " + n + ": no key lit");
        await press("Keyboard/" + key);
        await until(async () => (await step()) === n + 1, "note " + (n + 1) + " after " + key);
      }
      assert.deepEqual(tab.problems, []);
    });

    test("after one visit the app starts with the server gone", LIMIT, async () => {
      const copy = path.join(SCRATCH, "engines-" + name);
      fs.rmSync(copy, { recursive: true, force: true });
      fs.cpSync(SITE, copy, { recursive: true });
      const own = await serve(copy);
      try {
        await tab.goto(own.url);
        await started(tab);
        await until(() => tab.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null),
                    "the offline worker in control", 30000);
      } finally {
        await own.stop();
      }
      await tab.reload();
      // The stall the first load may meet (above) is met here too, now and then: said, and the
      // page loaded once more, still with no server; a second stall fails, saying how far it got.
      let s = await started(tab).catch((e) => {
        console.log("# " + name + " offline: the load stalled (" + e.message + "); loading it again");
        return null;
      });
      if (!s) {
        await tab.reload();
        s = await started(tab);
      }
      let heard = await hear(tab, () => tap(tab, "E3"));
      console.log("# " + name + " offline: first frame " + ms(s.first_frame_ms) + ", heard " + JSON.stringify(heard.keys) +
                  ", the sound awake within " + heard.wokeMs + " ms of the touch");
      // What this case holds is the app working with no server; the first touch's own sound is
      // the "a tap is heard" case's. Should the waking touch go unheard here (seen with
      // WebKitGTK on a busy machine before the tail was timed in the sound's own clock): said,
      // and a second touch must be heard.
      if (heard.keys.length === 0) {
        heard = await hear(tab, () => tap(tab, "E3"));
        console.log("# " + name + " offline: the waking touch was not heard; a second touch: heard " +
                    JSON.stringify(heard.keys));
      }
      assert.deepEqual(heard.keys, ["E3"]);
    });
  });
}
