// MIDI keyboards in the browser (web/midi.js): a page whose Web MIDI is a stand-in that the
// test plugs keyboards into and plays, so it runs where no MIDI system is. Also the pages
// that have no Web MIDI or are refused it, and that the page asks for none (no prompt over the
// keys) until a grown-up turns "MIDI keyboard" on in their corner. Run with scripts/test_web
// (or node --test).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { SITE, frames, get, launch, openPhone, serve, shot, start, tap } from "./harness.mjs";

let browser;
let server;

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, "midi.js")), SITE + " holds no midi.js: build the site (scripts/run --web --no-serve)");
  browser = await launch();
  server = await serve(SITE);
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
});

// Web MIDI as the page sees it, held by the test: `mode` "devices" (keyboards to plug in),
// "refused" (the user said no) or "absent" (a browser without it).
function standInMidi(mode) {
  const proto = Object.getPrototypeOf(navigator);
  if (mode === "absent") {
    delete proto.requestMIDIAccess;
    return;
  }
  const inputs = new Map();
  const onchange = [];
  const access = {
    inputs,
    outputs: new Map(),
    sysexEnabled: false,
    addEventListener(type, fn) { if (type === "statechange") onchange.push(fn); },
    removeEventListener() {},
  };
  window.standIn = {
    asked: [],
    plug(id, name) {
      const port = { id, name, type: "input", state: "connected", onmidimessage: null };
      inputs.set(id, port);
      for (const fn of onchange) fn({ port });
    },
    // False when the page is not listening to that keyboard.
    send(id, bytes) {
      const port = inputs.get(id);
      if (!port || typeof port.onmidimessage !== "function") return false;
      port.onmidimessage({ data: new Uint8Array(bytes), timeStamp: performance.now() });
      return true;
    },
  };
  Object.defineProperty(proto, "requestMIDIAccess", {
    configurable: true,
    value(options) {
      window.standIn.asked.push(options || null);
      if (mode === "refused") return Promise.reject(new DOMException("Permission denied", "NotAllowedError"));
      return Promise.resolve(access);
    },
  });
  window.standIn.plug("kb-1", "Stand-in Keyboard");
}

// Into the grown-ups' corner as a grown-up does, with touches: the padlock held, the digits
// the gate asks tapped on its keypad.
async function openCorner(p) {
  await tap(p.page, p.cdp, "TopBar/ParentButton", 1700);
  await frames(p.page, 2);
  const asked = await get(p.page, "@ParentGate", "ParentGate.asked");
  assert.equal(asked.length, 3, "the gate opened on the held padlock");
  for (const d of asked) {
    await tap(p.page, p.cdp, "ParentGate/Card/Digit" + d);
    await frames(p.page, 1);
  }
  assert.equal(await get(p.page, "#ParentCorner", "Object.active"), true);
}

async function page(t, mode, { midiOn = true } = {}) {
  const p = await openPhone(browser);
  t.after(() => p.context.close());
  p.info = [];
  p.page.on("console", (m) => { if (m.type() === "info") p.info.push(m.text()); });
  await p.context.addInitScript(standInMidi, mode);
  await start(p.page, server.url);
  await frames(p.page, 2);
  if (midiOn) {
    await openCorner(p);
    await tap(p.page, p.cdp, "ParentCorner/Card/MidiChoice");
    await frames(p.page, 2);
    await tap(p.page, p.cdp, "ParentCorner/CloseButton");
    await frames(p.page, 2);
  }
  return p;
}

const starts = (p, key) => get(p.page, "#" + key, "AudioPlayer.starts");
const send = (p, id, bytes) => p.page.evaluate(([i, b]) => window.standIn.send(i, b), [id, bytes]);
const noMidiLines = (p) => p.info.filter((l) => l.startsWith("littlekeys: no MIDI: "));

describe("MIDI", () => {
  test("the page asks for MIDI only once a grown-up turns it on, and again at the next start", async (t) => {
    const p = await page(t, "devices", { midiOn: false });
    for (const key of ["Keyboard/C3", "TopBar/Changing", "Keyboard/E4", "TopBar/ParentButton"]) {
      await tap(p.page, p.cdp, key);
      await frames(p.page, 2);
    }
    assert.deepEqual(await p.page.evaluate(() => window.standIn.asked), [], "no prompt before a grown-up asks");
    assert.equal(await send(p, "kb-1", [0x90, 60, 100]), false);
    await openCorner(p);
    assert.equal(await get(p.page, "ParentCorner/Card/MidiChoice/Label", "Text.text"), "No");
    await tap(p.page, p.cdp, "ParentCorner/Card/MidiChoice");
    await frames(p.page, 2);
    assert.equal(await get(p.page, "ParentCorner/Card/MidiChoice/Label", "Text.text"), "Yes");
    assert.deepEqual(await p.page.evaluate(() => window.standIn.asked), [{ sysex: false }]);
    console.log("# shot " + (await shot(p.page, "parents_corner_midi.png")));
    // A note lands on its key as a finger does: with the corner closed.
    await tap(p.page, p.cdp, "ParentCorner/CloseButton");
    await frames(p.page, 2);
    assert.ok(await send(p, "kb-1", [0x90, 60, 100]));
    assert.equal(await starts(p, "C4"), 1);
    // Kept in the page's storage: the next start listens at once.
    await start(p.page, server.url);
    await frames(p.page, 2);
    assert.deepEqual(await p.page.evaluate(() => window.standIn.asked), [{ sysex: false }]);
    assert.ok(await send(p, "kb-1", [0x90, 62, 100]), "listening again after a reload");
    // Off again: the keyboards go quiet.
    await openCorner(p);
    await tap(p.page, p.cdp, "ParentCorner/Card/MidiChoice");
    await frames(p.page, 2);
    assert.equal(await send(p, "kb-1", [0x90, 64, 100]), false);
    assert.deepEqual(p.problems, [], "the page reported problems");
  });

  test("note-ons of every keyboard play their keys, other octaves folded in; note-offs play nothing", async (t) => {
    const p = await page(t, "devices");
    assert.deepEqual(await p.page.evaluate(() => window.standIn.asked), [{ sysex: false }]);
    assert.ok(await send(p, "kb-1", [0x90, 60, 100]), "the page listens to the keyboard it found");
    assert.equal(await starts(p, "C4"), 1);
    await send(p, "kb-1", [0x9f, 72, 1]);   // C5, channel 16, softest: C4 again
    await send(p, "kb-1", [0x90, 35, 64]);  // B1: B3
    assert.equal(await starts(p, "C4"), 2);
    assert.equal(await starts(p, "B3"), 1);
    await send(p, "kb-1", [0x90, 62, 0]);   // a note-off as a note-on at velocity 0
    await send(p, "kb-1", [0x80, 62, 64]);  // a note-off
    await send(p, "kb-1", [0xb0, 64, 127]); // the sustain pedal
    assert.equal(await starts(p, "D4"), 0);
    // A keyboard plugged in while the page runs.
    await p.page.evaluate(() => window.standIn.plug("kb-2", "Second Keyboard"));
    assert.ok(await send(p, "kb-2", [0x91, 48, 90]), "the page listens to a keyboard plugged in later");
    assert.equal(await starts(p, "C3"), 1);
    assert.deepEqual(p.info.filter((l) => l.startsWith("littlekeys: MIDI: ")),
                     ["littlekeys: MIDI: playing from Stand-in Keyboard", "littlekeys: MIDI: playing from Second Keyboard"]);
    assert.deepEqual(noMidiLines(p), []);
    assert.deepEqual(p.problems, [], "the page reported problems");
  });

  for (const [mode, why] of [["absent", /no Web MIDI/], ["refused", /access refused/]]) {
    test("a page with Web MIDI " + mode + " says so once and plays by touch", async (t) => {
      const p = await page(t, mode);
      await tap(p.page, p.cdp, "Keyboard/E4");
      await frames(p.page, 3);
      assert.equal(await starts(p, "E4"), 1);
      const lines = noMidiLines(p);
      assert.equal(lines.length, 1, JSON.stringify(p.info));
      assert.match(lines[0], why);
      assert.deepEqual(p.problems, [], "the page reported problems");
    });
  }
});
