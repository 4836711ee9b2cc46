// The audio worklet's mix cost with 40 voices sounding, as a share of its 128-frame render
// quantum: mixer.wasm driven through web/mixer_worklet.js's PageMixer (commands in,
// planar mix out, changed reports gathered), at 48 kHz (clips at the context's rate) and
// 44.1 kHz (every voice resampled). First in node, then, when Chromium and playwright-core are
// there, inside a real AudioWorklet in headless Chromium. Prints figures, asserts nothing.
//
// Usage: node bench/web/mixer_quantum.mjs <mixer.wasm> [--rounds N] [--quanta N] [--no-browser]
//   playwright-core is looked for in tests/web/node_modules, then $LK_PLAYWRIGHT_DIR;
//   Chromium at $LK_CHROMIUM or /usr/bin/chromium.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

import { kQuantum, kVoices, measure, median } from "./workload.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const rates = [48000, 44100];

const args = process.argv.slice(2);
const wasmPath = args.find((a, i) => !a.startsWith("--") && !(i > 0 && args[i - 1].match(/^--(rounds|quanta)$/)));
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const rounds = option("--rounds", 7);
const quanta = option("--quanta", 20000);
if (!wasmPath || !fs.existsSync(wasmPath)) {
  console.error("usage: node bench/web/mixer_quantum.mjs <mixer.wasm> [--rounds N] [--quanta N] [--no-browser]");
  process.exit(2);
}
const bytes = fs.readFileSync(wasmPath);
const workletFile = path.join(root, "web/mixer_worklet.js");

function line(where, rate, result) {
  const us = median(result.figures);
  const budget = (1e6 * kQuantum) / rate;
  const spread = `${Math.min(...result.figures).toFixed(1)}..${Math.max(...result.figures).toFixed(1)}`;
  console.log(
    `${where.padEnd(24)} ${String(rate).padStart(5)} Hz  ${us.toFixed(1).padStart(6)} us a quantum ` +
      `(rounds ${spread})  ${((100 * us) / budget).toFixed(2).padStart(5)} % of ${budget.toFixed(0)} us` +
      `  voices sounding ${result.sounding}/${kVoices}`,
  );
}

console.log(`mixer.wasm ${bytes.length} bytes; ${rounds} rounds of ${quanta} quanta, median; target at most 10 %`);

// node: the same class the worklet runs, from the same file.
await import(pathToFileURL(workletFile).href);
const module = new WebAssembly.Module(bytes);
for (const rate of rates) line("node " + process.version, rate, measure(new globalThis.PageMixer(module, rate), () => performance.now(), { rounds, quanta }));

if (args.includes("--no-browser")) process.exit(0);

function findPlaywright() {
  for (const dir of [path.join(root, "tests/web"), process.env.LK_PLAYWRIGHT_DIR].filter(Boolean)) {
    try {
      return createRequire(path.join(dir, "package.json"))("playwright-core");
    } catch {}
  }
  return null;
}
const playwright = findPlaywright();
const chromiumPath = process.env.LK_CHROMIUM || "/usr/bin/chromium";
if (!playwright || !fs.existsSync(chromiumPath)) {
  console.log("AudioWorklet: skipped (needs playwright-core in tests/web/node_modules and Chromium at " + chromiumPath + ")");
  process.exit(0);
}

// The page and its scripts, served on 127.0.0.1 (a secure context, as AudioWorklet wants).
const files = {
  "/": { type: "text/html", body: "<!doctype html><title>mixer quantum</title>" },
  "/mixer_worklet.js": { type: "text/javascript", body: fs.readFileSync(workletFile) },
  "/quantum_processor.mjs": { type: "text/javascript", body: fs.readFileSync(path.join(here, "quantum_processor.mjs")) },
  "/workload.mjs": { type: "text/javascript", body: fs.readFileSync(path.join(here, "workload.mjs")) },
  "/mixer.wasm": { type: "application/wasm", body: bytes },
};
const server = http.createServer((req, res) => {
  const f = files[new URL(req.url, "http://x").pathname];
  res.writeHead(f ? 200 : 404, { "content-type": f ? f.type : "text/plain" });
  res.end(f ? f.body : "");
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "lk-quantum-"));
const browser = await playwright.chromium.launchPersistentContext(profile, {
  executablePath: chromiumPath,
  headless: true,
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage();
  await page.goto(origin + "/");
  const version = browser.browser() ? browser.browser().version() : "";
  for (const rate of rates) {
    const result = await page.evaluate(
      async ({ rate, rounds, quanta }) => {
        const ctx = new AudioContext({ sampleRate: rate, latencyHint: "interactive" });
        await ctx.audioWorklet.addModule("/mixer_worklet.js");
        await ctx.audioWorklet.addModule("/quantum_processor.mjs");
        const module = await WebAssembly.compile(await (await fetch("/mixer.wasm")).arrayBuffer());
        const node = new AudioWorkletNode(ctx, "lk-quantum-bench", {
          numberOfInputs: 0,
          outputChannelCount: [2],
          processorOptions: { module, rounds, quanta },
        });
        node.connect(ctx.destination);
        await ctx.resume();
        const r = await new Promise((resolve) => {
          node.port.onmessage = (e) => resolve(e.data);
          node.port.postMessage("run");
        });
        await ctx.close();
        return r;
      },
      { rate, rounds, quanta },
    );
    line(`AudioWorklet (${result.clock})`, rate, result);
  }
  console.log("Chromium " + version);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
