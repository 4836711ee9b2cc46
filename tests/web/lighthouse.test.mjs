// Lighthouse (from npm, run with Debian's chromium) on the site as built: its accessibility,
// best-practice and search scores, printed with every audit that did not pass. Run by
// scripts/test_web.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import * as chromeLauncher from "chrome-launcher";
import lighthouse from "lighthouse";

import { SITE, chromiumPath, serve } from "./harness.mjs";

const CATEGORIES = ["accessibility", "best-practices", "seo"];
let hosted;
before(async () => (hosted = await serve(SITE)));
after(async () => hosted && hosted.stop());

test("Lighthouse scores the page at least 95 in accessibility, best practices and search", { timeout: 180000 }, async () => {
  const chrome = await chromeLauncher.launch({
    chromePath: chromiumPath(),
    chromeFlags: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
  });
  let result;
  try {
    result = await lighthouse(hosted.url, { port: chrome.port, onlyCategories: CATEGORIES, output: "json", logLevel: "error" });
  } finally {
    await chrome.kill();
  }
  const { lhr } = result;
  const lines = [];
  for (const name of CATEGORIES) {
    const c = lhr.categories[name];
    const failing = c.auditRefs.filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
      .map((r) => r.id + " (" + lhr.audits[r.id].title + ")");
    lines.push(name + " " + Math.round(c.score * 100) + (failing.length ? ", not passed: " + failing.join("; ") : ""));
  }
  console.log("# Lighthouse " + lhr.lighthouseVersion + " on " + lhr.environment.hostUserAgent.match(/Chrome\/[\d.]+/)[0] +
              ": " + lines.join("; "));
  if (lhr.runWarnings.length) console.log("# Lighthouse warnings: " + JSON.stringify(lhr.runWarnings));
  for (const name of CATEGORIES) assert.ok(lhr.categories[name].score >= 0.95, lines.join("\n"));
});
