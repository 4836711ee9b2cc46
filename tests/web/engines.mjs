// The three browser engines a family's devices run, each from Debian's packages, behind one
// small interface so the same cases run in all of them:
//   chromium  Debian's chromium through playwright-core, real touch events over CDP
//   firefox   Debian's firefox-esr through puppeteer-core over WebDriver BiDi, real touches
//   webkit    WebKitGTK's MiniBrowser (webkit2gtk-driver's WebKitWebDriver) under Xvfb, over
//             classic WebDriver: its touch actions arrive as the mouse, so two fingers at
//             once are pointer events made in the page, after a real touch woke the sound.
// Firefox and WebKit play through a sound server: PulseAudio with a null sink, started here
// when none runs. Every engine keeps its own autoplay rule: the first touch wakes the sound.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { chromiumPath, launch as launchChromium, openPhone } from "./harness.mjs";

// A phone held sideways, in CSS pixels.
const WIDTH = 800, HEIGHT = 360;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function found(command) {
  return spawnSync("sh", ["-c", "command -v " + command], { encoding: "utf8" }).stdout.trim();
}

// ---- the sound server Firefox and WebKit play into
let pulse = null;
export async function soundServer() {
  if (pulse) return pulse;
  const runtime = fs.mkdtempSync(path.join(os.tmpdir(), "lk-pulse-"));
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime, PULSE_RUNTIME_PATH: path.join(runtime, "pulse") };
  const args = ["--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr", "--log-level=error",
                "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=littlekeys_null",
                "--load=module-always-sink"];
  const child = spawn("pulseaudio", args, { env, stdio: ["ignore", "ignore", "pipe"] });
  let said = "";
  child.stderr.on("data", (d) => (said += d));
  const socket = path.join(runtime, "pulse", "native");
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i) {
    if (child.exitCode !== null) break;
    await sleep(50);
  }
  if (!fs.existsSync(socket)) throw new Error("pulseaudio did not start: " + said);
  // Its folder goes once the server has gone: a server still ending writes into it.
  const exited = new Promise((resolve) => child.once("exit", resolve));
  pulse = {
    env,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill();
        await Promise.race([exited, sleep(5000)]);
      }
      fs.rmSync(runtime, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
    },
  };
  return pulse;
}
export async function stopSoundServer() {
  if (pulse) await pulse.stop();
  pulse = null;
}

// ---- Chromium
async function chromium() {
  const browser = await launchChromium();
  return {
    name: "chromium",
    version: "Chromium " + browser.version(),
    async open(url) {
      const p = await openPhone(browser, { offlineAllowed: true });
      await p.page.goto(url);
      const touch = (type, points) => p.cdp.send("Input.dispatchTouchEvent", {
        type,
        touchPoints: points.map((q) => ({ x: q.x, y: q.y, id: q.id, radiusX: 4, radiusY: 4, force: 1 })),
      });
      return {
        problems: p.problems,
        evaluate: (fn, arg) => p.page.evaluate(fn, arg),
        reload: () => p.page.reload(),
        goto: (to) => p.page.goto(to),
        setOffline: (on) => p.context.setOffline(on),
        async fingers(down, holdMs) {
          await touch("touchStart", down.map((q, i) => ({ ...q, id: i + 1 })));
          await sleep(holdMs);
          await touch("touchEnd", []);
        },
        async slide(points, restMs) {
          await touch("touchStart", [{ ...points[0], id: 1 }]);
          await sleep(restMs);
          for (let i = 1; i < points.length; ++i) {
            for (let s = 1; s <= 6; ++s) {
              const a = points[i - 1], b = points[i];
              await touch("touchMove", [{ x: a.x + ((b.x - a.x) * s) / 6, y: a.y + ((b.y - a.y) * s) / 6, id: 1 }]);
              await sleep(8);
            }
            await sleep(restMs);
          }
          await touch("touchEnd", []);
        },
        close: () => p.context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// ---- Firefox over WebDriver BiDi
async function firefox() {
  const { default: puppeteer } = await import("puppeteer-core");
  const server = await soundServer();
  const executablePath = process.env.LK_FIREFOX || found("firefox-esr") || found("firefox");
  if (!executablePath) throw new Error("no firefox: install Debian's firefox-esr");
  const browser = await puppeteer.launch({
    browser: "firefox", executablePath, headless: true, protocol: "webDriverBiDi",
    env: server.env, args: ["--width=" + WIDTH, "--height=" + HEIGHT],
  });
  const version = await browser.version();
  return {
    name: "firefox",
    version: version.replace(/^firefox\//, "Firefox "),
    async open(url) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const problems = [];
      page.on("console", (m) => { if (m.type() === "error") problems.push("console error: " + m.text()); });
      page.on("pageerror", (e) => problems.push("page error: " + (e.stack || e)));
      await page.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
      await page.goto(url);
      // One performActions: each finger a source of its own, so fingers that land in one
      // tick land together.
      const act = (sources) => page.mainFrame().browsingContext.performActions(sources.map((actions, i) => ({
        type: "pointer", id: "finger" + i, parameters: { pointerType: "touch" }, actions,
      })));
      const at = (q) => ({ type: "pointerMove", x: Math.round(q.x), y: Math.round(q.y), duration: 0 });
      return {
        problems,
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        reload: () => page.reload(),
        goto: (to) => page.goto(to),
        setOffline: (on) => page.setOfflineMode(on),
        fingers: (down, holdMs) => act(down.map((q) => [at(q), { type: "pointerDown", button: 0 },
          { type: "pause", duration: holdMs }, { type: "pointerUp", button: 0 }])),
        slide(points, restMs) {
          const moves = [at(points[0]), { type: "pointerDown", button: 0 }, { type: "pause", duration: restMs }];
          for (let i = 1; i < points.length; ++i)
            moves.push({ ...at(points[i]), duration: 50 }, { type: "pause", duration: restMs });
          moves.push({ type: "pointerUp", button: 0 });
          return act([moves]);
        },
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// ---- WebKitGTK over classic WebDriver, under Xvfb
function startXvfb() {
  if (process.env.DISPLAY) return { display: process.env.DISPLAY, stop() {} };
  for (let n = 90; n < 140; ++n) {
    if (fs.existsSync("/tmp/.X11-unix/X" + n) || fs.existsSync("/tmp/.X" + n + "-lock")) continue;
    const child = spawn("Xvfb", [":" + n, "-screen", "0", "1280x800x24", "-nolisten", "tcp"], { stdio: "ignore" });
    return { display: ":" + n, stop: () => child.kill(), child };
  }
  throw new Error("no free X display for Xvfb");
}

function miniBrowser() {
  for (const dir of ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"])
    for (const api of ["webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"]) {
      const p = path.join(dir, api, "MiniBrowser");
      if (fs.existsSync(p)) return p;
    }
  throw new Error("no MiniBrowser: install Debian's webkit2gtk-driver");
}

async function webkit() {
  const server = await soundServer();
  const x = startXvfb();
  for (let i = 0; i < 50 && x.child && !fs.existsSync("/tmp/.X11-unix/X" + x.display.slice(1)); ++i) await sleep(100);
  const port = 20000 + Math.floor(Math.random() * 20000);
  const driver = spawn("WebKitWebDriver", ["--port=" + port, "--host=127.0.0.1"],
                       { env: { ...server.env, DISPLAY: x.display }, stdio: ["ignore", "pipe", "pipe"] });
  // The browser's console, which MiniBrowser writes to its standard output.
  let consoleText = "";
  driver.stdout.on("data", (d) => (consoleText += d));
  driver.stderr.on("data", (d) => (consoleText += d));
  const base = "http://127.0.0.1:" + port;
  async function wd(method, where, body) {
    const r = await fetch(base + where, { method, headers: { "content-type": "application/json" },
                                         body: body === undefined ? undefined : JSON.stringify(body) });
    const j = await r.json();
    if (j.value && j.value.error) throw new Error("WebDriver " + where + ": " + j.value.error + ": " + j.value.message);
    return j.value;
  }
  for (let i = 0; ; ++i) {
    try {
      await wd("GET", "/status");
      break;
    } catch (e) {
      if (i > 50) throw new Error("WebKitWebDriver did not start: " + e.message + consoleText);
      await sleep(100);
    }
  }
  const session = await wd("POST", "/session", { capabilities: { alwaysMatch: {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": { binary: miniBrowser(), args: ["--automation", "--enable-write-console-messages-to-stdout=true"] },
  } } });
  const sid = "/session/" + session.sessionId;
  const exec = (fn, arg) => wd("POST", sid + "/execute/async", {
    script: "const done = arguments[1]; Promise.resolve((" + fn + ")(arguments[0])).then((v) => done({ v: v === undefined ? null : v }), " +
            "(e) => done({ error: String(e && e.stack || e) }));",
    args: [arg === undefined ? null : arg],
  }).then((r) => {
    if (r && r.error) throw new Error("in the page: " + r.error);
    return r ? r.v : r;
  });
  // The page's canvas is placed under the window's own bars: CSS pixels of the viewport are
  // what pointer actions with the viewport origin take.
  await wd("POST", sid + "/window/rect", { width: WIDTH, height: HEIGHT + 62 });
  return {
    name: "webkit",
    version: "WebKitGTK " + session.capabilities.browserVersion,
    async open(url) {
      const seen = consoleText.length;
      await wd("POST", sid + "/url", { url });
      const pointer = (actions) => wd("POST", sid + "/actions", { actions: [{
        type: "pointer", id: "finger", parameters: { pointerType: "touch" }, actions,
      }] }).then(() => wd("DELETE", sid + "/actions"));
      const at = (q, duration = 0) => ({ type: "pointerMove", x: Math.round(q.x), y: Math.round(q.y), duration, origin: "viewport" });
      return {
        get problems() {
          return consoleText.slice(seen).split("\n").filter((l) => /CONSOLE .*ERROR/.test(l));
        },
        evaluate: exec,
        reload: () => wd("POST", sid + "/refresh", {}),
        goto: (to) => wd("POST", sid + "/url", { url: to }),
        async fingers(down, holdMs) {
          if (down.length === 1)
            return pointer([at(down[0]), { type: "pointerDown", button: 0 }, { type: "pause", duration: holdMs },
                            { type: "pointerUp", button: 0 }]);
          // Its WebDriver has one mouse for all fingers: several land together as the
          // touch screen's pointer events would.
          const fire = (phase, points) => exec(({ phase, points }) => {
            const canvas = document.getElementById("screen");
            points.forEach((q, i) => canvas.dispatchEvent(new PointerEvent(phase, {
              pointerId: 100 + i, pointerType: "touch", isPrimary: i === 0, clientX: q.x, clientY: q.y,
              bubbles: true, cancelable: true, composed: true, button: 0, buttons: phase === "pointerup" ? 0 : 1,
            })));
          }, { phase, points });
          await fire("pointerdown", down);
          await sleep(holdMs);
          await fire("pointerup", down);
        },
        slide(points, restMs) {
          const moves = [at(points[0]), { type: "pointerDown", button: 0 }, { type: "pause", duration: restMs }];
          for (let i = 1; i < points.length; ++i) moves.push(at(points[i], 50), { type: "pause", duration: restMs });
          moves.push({ type: "pointerUp", button: 0 });
          return pointer(moves);
        },
        close: async () => {},
      };
    },
    async close() {
      try { await wd("DELETE", sid); } catch (_) { /* already gone */ }
      driver.kill();
      x.stop();
    },
  };
}

export const ENGINES = { chromium, firefox, webkit };

// The engines this machine can run, by name (LK_WEB_ENGINES=chromium,firefox picks some).
export function enginesWanted() {
  const all = Object.keys(ENGINES);
  const asked = (process.env.LK_WEB_ENGINES || all.join(",")).split(",").map((s) => s.trim()).filter(Boolean);
  for (const n of asked) if (!ENGINES[n]) throw new Error("LK_WEB_ENGINES: no engine named " + n + " (" + all.join(", ") + ")");
  return asked;
}

export { chromiumPath };
