// The listener's onset rule on made-up records: what it calls a new note decides what every
// browser test "hears".
import { test } from "node:test";
import assert from "node:assert/strict";
import { onsets, RISE_MS } from "./listen.mjs";

// Records every `stepMs` from `from` to `to`; `scores(t)` gives the keys' strengths at t.
const records = (from, to, stepMs, scores) => {
  const out = [];
  for (let t = from; t < to; t += stepMs) out.push({ t, peak: -20, scores: scores(t) });
  return out;
};
// Key 0 starts at 200 ms, key 1 (a softer note) at 600 ms; both ring on, slowly fading.
const twoNotes = (t) => [t >= 200 ? 1 - (t - 200) / 4000 : 0, t >= 600 ? 0.6 - (t - 600) / 4000 : 0];

test("notes that ring on are heard once each, however the records are spaced", () => {
  const cases = [
    { name: "steady records", frames: records(0, 1200, 10, twoNotes) },
    // A busy page: no record for longer than the rise window, twice, while both ring.
    { name: "records with gaps", frames: [...records(0, 700, 10, twoNotes), ...records(700 + 3 * RISE_MS, 1000, 10, twoNotes),
                                          ...records(1000 + 2 * RISE_MS, 1400, 10, twoNotes)] },
  ];
  for (const c of cases) assert.deepEqual(onsets(c.frames).map((o) => o.key), [0, 1], c.name);
});

test("a note that began before a busy page's first record is heard, once the case's start is known", () => {
  // The first record comes 300 ms late, after key 0 has started: without the case's start it
  // would be taken for what rang before.
  const late = records(500, 1200, 10, twoNotes);
  assert.deepEqual(onsets(late, { since: 150 }).map((o) => o.key), [0, 1]);
  assert.deepEqual(onsets(late).map((o) => o.key), [1], "the old rule, for comparison");
});
