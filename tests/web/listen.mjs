// Hearing which keys sounded: an AnalyserNode on the app's output in the page records, every
// few milliseconds, how strongly each key's harmonic series is present; here those records
// become the notes that started, in order.
//
// Keys ring on after a finger moves on, so a slide is a chord that grows. A note is found by
// its onset: the key whose harmonics rose the most over the last ~100 ms, not the loudest.

// Harmonics summed per key: enough that the resolved upper ones outweigh the low ones that a
// neighbouring semitone shares a bin with.
const HARMONICS = 10;
// How far back a key's rise is measured from.
const RISE_MS = 100;

// Runs in the page: starts recording. `keysHz` the keys' fundamentals, low to high.
export function startListening({ keysHz, harmonics }) {
  const audio = window.littlekeys && window.littlekeys.audio;
  if (!audio || !audio.output) throw new Error("window.littlekeys.audio.output is missing");
  const output = audio.output;
  const ctx = output.context;
  const state = window.__lkListen || (window.__lkListen = {});
  if (state.timer) clearInterval(state.timer);
  if (!state.analyser || state.analyser.context !== ctx) {
    state.analyser = ctx.createAnalyser();
    state.analyser.fftSize = 8192;
    state.analyser.smoothingTimeConstant = 0;
    output.connect(state.analyser);
  }
  if (!state.wave || state.wave.context !== ctx) {
    state.wave = ctx.createAnalyser();
    state.wave.fftSize = 256;
    output.connect(state.wave);
  }
  const an = state.analyser;
  const samples = new Float32Array(state.wave.fftSize);
  const bins = new Float32Array(an.frequencyBinCount);
  const binHz = ctx.sampleRate / an.fftSize;
  const power = (b) => {
    const i = Math.floor(b), f = b - i;
    if (i + 1 >= bins.length) return 0;
    return (1 - f) * 10 ** (bins[i] / 10) + f * 10 ** (bins[i + 1] / 10);
  };
  state.frames = [];
  // The page time of the first sample the mixer rendered after a quiet start (null if the
  // start was not quiet): the analyser holds the latest samples rendered.
  state.firstSound = undefined;
  state.timer = setInterval(() => {
    if (state.firstSound === undefined || state.firstSound === false) {
      const now = performance.now();
      state.wave.getFloatTimeDomainData(samples);
      const i = samples.findIndex((x) => Math.abs(x) > 0.003);
      if (state.firstSound === undefined) state.firstSound = i < 0 ? false : null;
      else if (i >= 0) state.firstSound = now - ((samples.length - i) / ctx.sampleRate) * 1000;
    }
    an.getFloatFrequencyData(bins);
    let peak = -Infinity;
    for (const v of bins) if (v > peak) peak = v;
    const scores = keysHz.map((f) => {
      let s = 0;
      for (let h = 1; h <= harmonics; ++h) s += power((h * f) / binHz);
      return s;
    });
    state.frames.push({ t: performance.now(), peak, scores });
  }, 8);
  return { rate: ctx.sampleRate, state: ctx.state };
}

// Runs in the page: stops recording and hands the frames over.
export function stopListening() {
  const state = window.__lkListen;
  if (!state || !state.timer) return { frames: [], firstSound: null };
  clearInterval(state.timer);
  state.timer = null;
  return { frames: state.frames, firstSound: typeof state.firstSound === "number" ? state.firstSound : null };
}

// The keys (indices into keysHz) whose onsets the frames show, in order, each with the page
// time of the first frame that heard it. `since`: the page time the case began at; the frames
// before it are the baseline (without it, the first riseMs of frames are; a busy page may
// take longer than that to make its first record).
export function onsets(frames, { riseMs = RISE_MS, quietDb = -75, minRise = 0.03, ghostMs = 150, flickerMs = 30, since = null } = {}) {
  let loudest = 0;
  for (const f of frames) for (const s of f.scores) loudest = Math.max(loudest, s);
  const found = [];
  let current = null;
  for (let i = 0; i < frames.length; ++i) {
    const f = frames[i];
    // The first frames are the baseline: what rang before the case began.
    if (since !== null ? f.t < since : f.t - frames[0].t < riseMs) continue;
    if (f.peak < quietDb) {
      current = null;
      continue;
    }
    // Each key's rise over the most it had in the window before this frame. A busy page can
    // leave a gap longer than the window between two records: the record before the gap still
    // counts, or every key ringing on would seem to rise from nothing.
    let best = -1, bestRise = minRise * loudest;
    for (let k = 0; k < f.scores.length; ++k) {
      let before = 0;
      for (let j = i - 1; j >= 0 && (j === i - 1 || f.t - frames[j].t <= riseMs); --j) before = Math.max(before, frames[j].scores[k]);
      if (f.scores[k] - before > bestRise) {
        bestRise = f.scores[k] - before;
        best = k;
      }
    }
    if (best >= 0 && best !== current) {
      found.push({ key: best, t: f.t });
      current = best;
    }
  }
  // A note's first moments are broad in the spectrum: a neighbour may lead for a frame or two
  // before the note itself does. The key an octave below shares every other harmonic, so it
  // rises just after the real one.
  const real = found.filter((e, i) => !found.slice(0, i).some((o) =>
    Math.abs(o.key - e.key) === 12 && e.t - o.t <= ghostMs));
  return real.filter((e, i) => !(i + 1 < real.length && real[i + 1].t - e.t < flickerMs));
}

export { HARMONICS, RISE_MS };
