// The worklet's workload, the same as bench/mixer_bench.cpp's: 40 looping voices of distinct
// decaying tones (48 kHz mono, 0.5 to 2 s) at varied volumes, and every 2048 frames three
// restarts and a volume change. Shared by the node run and the run inside an AudioWorklet.
export const kVoices = 40;
export const kQuantum = 128;
const kClipRate = 48000;
const kRestartEvery = 16; // quanta: 2048 frames, as the desktop bench's 8 blocks of 256
const kClipPeak = 0.03; // of full scale: 40 voices together stay clear of the limiter

// Commands as audio.js sends them: type, voice, seq, clip, position, volume, loop, sync voice.
const PLAY = 0, VOLUME = 3;

export function makeClips() {
  const clips = [];
  for (let i = 0; i < kVoices; ++i) {
    const freq = 110 * 2 ** (i / 12);
    const seconds = 0.5 + (1.5 * ((i * 23) % kVoices)) / (kVoices - 1);
    const frames = Math.round(seconds * kClipRate);
    const s = new Int16Array(frames);
    for (let f = 0; f < frames; ++f) {
      const t = f / kClipRate;
      const env = Math.min(1, t / 0.005) * Math.exp((-3 * t) / seconds);
      const w = 2 * Math.PI * freq * t;
      const tone = (Math.sin(w) + 0.5 * Math.sin(2 * w) + 0.25 * Math.sin(3 * w)) / 1.75;
      s[f] = Math.round(32767 * kClipPeak * env * tone);
    }
    clips.push({ clip: i + 1, frames, channels: 1, rate: kClipRate, samples: s });
  }
  return clips;
}

const initialVolume = (v) => (38 + ((v * 17) % 91)) / 128;

// Drives one PageMixer (web/mixer_worklet.js) through the workload.
export class Workload {
  constructor(mixer) {
    this.mixer = mixer;
    this.seq = new Array(kVoices).fill(0);
    this.volume = Array.from({ length: kVoices }, (_, v) => initialVolume(v));
    this.quantum = 0;
    this.left = new Float32Array(kQuantum);
    this.right = new Float32Array(kQuantum);
    this.playing = new Map();
    for (const c of makeClips()) mixer.take(c);
    const start = [];
    for (let v = 0; v < kVoices; ++v) start.push(this.play(v));
    mixer.take({ commands: Float64Array.from(start.flat()) });
  }

  play(v) {
    return [PLAY, v, ++this.seq[v], v + 1, 0, this.volume[v], 1, -1];
  }

  // The commands due before a quantum, as one batch the way the page sends them.
  before(q) {
    if (q === 0 || q % kRestartEvery !== 0) return null;
    const e = q / kRestartEvery;
    const c = [];
    for (let j = 0; j < 3; ++j) c.push(this.play((e * 7 + j * 13 + 3) % kVoices));
    const v = (e * 11 + 5) % kVoices;
    this.volume[v] = (38 + ((e * 29) % 91)) / 128;
    c.push([VOLUME, v, ++this.seq[v], 0, 0, this.volume[v], 0, -1]);
    return Float64Array.from(c.flat());
  }

  // What the processor does for a quantum: take due commands, mix, gather the reports.
  step() {
    const due = this.before(this.quantum++);
    if (due) this.mixer.take({ commands: due });
    const reports = this.mixer.mix(this.left, this.right);
    if (reports) for (let i = 0; i + 2 < reports.length; i += 3) this.playing.set(reports[i], (reports[i + 1] & 1) === 1);
    return reports;
  }

  sounding() {
    let n = 0;
    for (const p of this.playing.values()) n += p ? 1 : 0;
    return n;
  }
}

// Microseconds a quantum, one figure a round (after a warm-up), by the clock `now` (ms).
export function measure(mixer, now, { rounds = 7, quanta = 4000 } = {}) {
  const w = new Workload(mixer);
  for (let i = 0; i < 1000; ++i) w.step();
  const figures = [];
  for (let r = 0; r < rounds; ++r) {
    const t0 = now();
    for (let i = 0; i < quanta; ++i) w.step();
    figures.push(((now() - t0) * 1000) / quanta);
  }
  return { figures, sounding: w.sounding() };
}

export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}
