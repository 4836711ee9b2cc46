// The app's mixer in the page's audio: mixer.wasm (platform/audio/mixer.cpp as a standalone
// module) fed with the clips and commands the app sends, posting back the voices' reports.
//
// Loaded two ways: by audioWorklet.addModule, where it registers the processor
// "littlekeys-mixer"; or as a plain script in the page where there is no AudioWorklet, where
// audio.js drives the same PageMixer from a ScriptProcessorNode.
//
// Messages in, in the order the app sent them:
//   {clip: id, frames, channels, rate, samples: Int16Array}   once per clip, before any
//                                                            command that names it
//   {commands: Float64Array}   8 numbers a command: type, voice, seq, clip id, position,
//                              volume, loop, sync voice
// Messages out: a Uint32Array of (voice, high, low) triples, the packed reports that changed
// in one quantum, at most one a quantum and none when nothing changed.
"use strict";

(function () {
  const kStride = 8;

  class PageMixer {
    // `module` a compiled mixer.wasm (or its bytes), `rate` the context's rate.
    constructor(module, rate) {
      if (!(module instanceof WebAssembly.Module)) module = new WebAssembly.Module(module);
      const instance = new WebAssembly.Instance(module, imports(module));
      this.x = instance.exports;
      if (this.x._initialize) this.x._initialize();
      if (!this.x.lkm_create(rate)) throw new Error("mixer.wasm: no memory for the mixer");
      this.maxBlock = this.x.lkm_max_block();
      this.voices = this.x.lkm_voices();
      this.pending = []; // command batches the mixer's queue had no room for yet, in order
      this.views = null;
      this.missing = 0; // clips this side could not store
    }

    // The module's memory grows when clips arrive, which detaches every view of it.
    memory() {
      const buffer = this.x.memory.buffer;
      if (!this.views || this.views.buffer !== buffer) {
        this.views = {
          buffer,
          left: new Float32Array(buffer, this.x.lkm_left(), this.maxBlock),
          right: new Float32Array(buffer, this.x.lkm_right(), this.maxBlock),
          changed: new Uint32Array(buffer, this.x.lkm_changed(), 3 * this.voices),
        };
      }
      return this.views;
    }

    take(message) {
      if (message.commands) {
        this.pending.push({ commands: message.commands, at: 0 });
        this.feed();
      } else if (message.clip) {
        this.clip(message.clip, message.frames, message.channels, message.rate, message.samples);
      }
    }

    clip(id, frames, channels, rate, samples) {
      const at = this.x.lkm_clip_alloc(id, frames, channels, rate);
      if (!at) {
        // Its commands play as no clip: the voice reports not playing, so no key hangs.
        ++this.missing;
        return;
      }
      new Int16Array(this.x.memory.buffer, at, frames * channels).set(samples.subarray(0, frames * channels));
      this.views = null;
    }

    // Queues what the mixer has room for, keeping the rest in order for after the next mix.
    feed() {
      while (this.pending.length) {
        const batch = this.pending[0];
        const c = batch.commands;
        for (; batch.at + kStride <= c.length; batch.at += kStride) {
          const i = batch.at;
          if (!this.x.lkm_command(c[i], c[i + 1], c[i + 2], c[i + 3], c[i + 4], c[i + 5], c[i + 6], c[i + 7]))
            return;
        }
        this.pending.shift();
      }
    }

    // Mixes left.length frames (any number; in blocks the module takes) into left and right
    // (right may be null: a mono output gets the left channel). Returns the changed reports,
    // or null.
    mix(left, right) {
      let reports = null;
      for (let done = 0; done < left.length; ) {
        const n = Math.min(this.maxBlock, left.length - done);
        this.feed();
        const changed = this.x.lkm_mix(n);
        const v = this.memory();
        left.set(v.left.subarray(0, n), done);
        if (right) right.set(v.right.subarray(0, n), done);
        if (changed) reports = merge(reports, v.changed.slice(0, 3 * changed));
        done += n;
      }
      return reports;
    }
  }

  // The module asks only to be told when its memory grows (views are checked anyway). Any
  // other import another toolchain adds gets a stub that fails loudly if it is ever called.
  function imports(module) {
    const table = {};
    for (const i of WebAssembly.Module.imports(module)) {
      if (i.kind !== "function") continue;
      table[i.module] = table[i.module] || {};
      table[i.module][i.name] =
        i.name === "emscripten_notify_memory_growth"
          ? () => {}
          : () => {
              throw new Error("mixer.wasm called " + i.module + "." + i.name);
            };
    }
    return table;
  }

  // The later report of a voice wins.
  function merge(a, b) {
    if (!a) return b;
    const latest = new Map();
    for (const r of [a, b]) for (let i = 0; i + 2 < r.length; i += 3) latest.set(r[i], [r[i + 1], r[i + 2]]);
    const out = new Uint32Array(3 * latest.size);
    let k = 0;
    for (const [voice, [hi, lo]] of latest) {
      out[k++] = voice;
      out[k++] = hi;
      out[k++] = lo;
    }
    return out;
  }

  globalThis.PageMixer = PageMixer;

  if (typeof AudioWorkletProcessor === "undefined") return;

  class PageMixerProcessor extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const o = (options && options.processorOptions) || {};
      // A failure here reaches the page as processorerror, which falls back to the main thread.
      this.mixer = new PageMixer(o.module || o.bytes, sampleRate);
      this.port.onmessage = (e) => this.mixer.take(e.data);
      // Only now does the page send: what it held until then goes to a mixer that exists.
      this.port.postMessage({ ready: true });
    }

    process(inputs, outputs) {
      const out = outputs[0];
      if (!out || !out.length) return true;
      const reports = this.mixer.mix(out[0], out.length > 1 ? out[1] : null);
      if (reports) this.port.postMessage(reports, [reports.buffer]);
      return true;
    }
  }

  registerProcessor("littlekeys-mixer", PageMixerProcessor);
})();
