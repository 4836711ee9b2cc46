// The page's sound: the AudioContext, the mixer in an AudioWorklet (mixer_worklet.js running
// mixer.wasm), and the way between it and the app's module (platform/backends/web/web_audio.cpp).
// Loaded before the app, so the worklet loads while the app's module downloads.
//
// Implements: a context at the device's own rate with the interactive latency hint, resumed
// by the first touch, click or key (capture listeners, so the touch that resumes it also
// sounds its key); quiet while the page is hidden and back when it is shown; one page of the
// app sounding at a time (the one last touched or shown: the others go quiet, through a
// BroadcastChannel); messages held in order until the mixer runs and the context plays, notes
// that waited longer than a moment for it dropped; reports handed back to the
// app; a ScriptProcessorNode driving the same mixer on the main thread where there is no
// AudioWorklet or it fails to load. Does not: play anything without Web Audio (the app then
// runs silent), or carry a mixer's clips over if the worklet fails after it has started.
//
// Test hook: globalThis.PageAudioOptions, set before this script, may give
// {sampleRate: N} (a context at that rate) and {fallback: true} (skip the worklet).
"use strict";

(function () {
  const options = globalThis.PageAudioOptions || {};
  const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
  const here = (document.currentScript && document.currentScript.src) || location.href;
  const url = (name) => new URL(name, here).href;

  const audio = {
    context: null,
    // Every sound of the app leaves through this node on its way to the destination.
    output: null,
    // "worklet", "fallback" or "none" once the mixer runs (or cannot); null before.
    path: null,
    // Why the mixer could not run, naming the file, when one failed to load; null otherwise.
    failure: null,
    // Resolves with `path`.
    ready: null,

    // The rate the app's clips are made for: the context's, else the one this device's context
    // had at the last visit, else 48 kHz; 0 without Web Audio. The start does not wait for a
    // context (making one holds the page up to 60 ms): the page makes it after its first
    // frame. Where the context's rate is another (a first visit on a 44.1 kHz device, a new
    // headset), the mixer converts the clips as it mixes.
    rate() {
      if (audio.context) return audio.context.sampleRate;
      return remembered() || (Context ? 48000 : 0);
    },

    // Makes the context if there is none yet.
    start() {
      create();
    },

    latency() {
      const c = audio.context;
      const seconds = (v) => (typeof v === "number" && isFinite(v) ? v : null);
      return { base: c ? seconds(c.baseLatency) : null, output: c ? seconds(c.outputLatency) : null };
    },

    // The app's side: `fn(Uint32Array)` takes (voice, high, low) report triples; null detaches.
    attach(fn) {
      reportSink = fn;
    },

    // A clip's 16-bit samples (a copy this side may transfer), before its first command.
    clip(id, samples, frames, channels, rate) {
      send({ clip: id, frames, channels, rate, samples }, [samples.buffer]);
    },

    // A batch of commands, 8 numbers each (see mixer_worklet.js).
    commands(data) {
      send({ commands: data }, [data.buffer]);
    },
  };

  let reportSink = null;
  let sink = null; // (message, transfer) => void, once the mixer runs
  let held = []; // messages sent before then, in order
  let settle = null;
  audio.ready = new Promise((resolve) => (settle = resolve));

  // Messages wait, in order, until the mixer runs and the context plays: a note the app played
  // while the sound slept (before the first gesture, a slide's earlier keys, behind another
  // tab) must not burst out late when it wakes. At the wake, a note (a play that does not
  // loop) more than a moment old becomes a stop of its voice under the same sequence number,
  // so the app's player sees it end, unless it is what the waking touch sounds now; loops,
  // stops and volumes go as they were sent.
  const STALE_MS = 150;
  let landedAt = -Infinity; // the page time of the latest finger, click or key down
  let sleptAt = 0;          // when the sound last stopped after running (0: it never ran yet)
  function send(message, transfer) {
    if (sink && audio.context && audio.context.state === "running" && held.length === 0) sink(message, transfer);
    else if (audio.path !== "none") held.push([message, transfer, performance.now()]);
  }
  function flush() {
    if (!sink || !audio.context || audio.context.state !== "running") return;
    const now = performance.now();
    const before = held;
    held = [];
    // The touch that woke the sound may have been held long or slid: the notes it sounds now
    // (its last, with any other finger's that landed with it) still play.
    const isNote = (c, i) => c[i] === 0 && !c[i + 6]; // a play (type 0) that does not loop (field 6)
    let lastNote = -Infinity;
    if (landedAt >= sleptAt)
      for (const [m, , at] of before)
        if (m.commands && at >= landedAt - 20)
          for (let i = 0; i + 8 <= m.commands.length; i += 8) if (isNote(m.commands, i)) lastNote = at;
    for (const [m, t, at] of before) {
      const waking = lastNote > -Infinity && at >= lastNote - 30;
      if (m.commands && !waking && now - at > STALE_MS) {
        const c = m.commands;
        for (let i = 0; i + 8 <= c.length; i += 8)
          if (isNote(c, i)) c[i] = 1; // a stop of its voice, under the play's sequence number
      }
      sink(m, t);
    }
  }

  function deliver(reports) {
    if (reportSink) reportSink(reports);
  }

  function running(path, to) {
    audio.path = path;
    sink = to;
    flush();
    settle(path);
  }

  function create() {
    if (audio.context || audio.path === "none") return;
    const settings = { latencyHint: "interactive" };
    if (options.sampleRate) settings.sampleRate = options.sampleRate;
    let context = null;
    try {
      if (Context) context = new Context(settings);
    } catch (e) {
      console.warn("Little Keys: no sound (" + (e && e.message) + ")");
    }
    if (!context) {
      audio.path = "none";
      held = [];
      settle("none");
      return;
    }
    audio.context = context;
    try {
      localStorage.setItem(RATE_KEY, String(context.sampleRate));
    } catch (_) { /* no storage: the next start guesses 48 kHz again */ }
    audio.output = context.createGain();
    audio.output.connect(context.destination);
    // Browsers start a context suspended until a gesture; the app's own handler for the same
    // event runs after these, so its key's commands reach a context already resuming.
    // A touch lets a page start its sound only when the finger lifts (pointerup, touchend) in
    // WebKit and Firefox; a click or a key as it goes down. Each is tried: the first that the
    // browser honours wakes it.
    const wake = () => {
      if (context.state !== "running" && context.state !== "closed") context.resume().catch(() => {});
      takeTheSound();
    };
    for (const type of ["pointerdown", "pointerup", "touchend", "keydown", "mousedown", "click"])
      window.addEventListener(type, wake, { capture: true, passive: true });
    for (const type of ["pointerdown", "keydown", "mousedown"])
      window.addEventListener(type, () => (landedAt = performance.now()), { capture: true, passive: true });
    // Hidden, the page goes quiet (a loop must not play on behind another tab); shown again,
    // it sounds again if it did before, and takes the sound from any other page of the app.
    let woken = false;
    context.addEventListener("statechange", () => {
      if (context.state === "running") {
        woken = true;
        flush();
      } else if (woken) {
        // A context made suspended may say so only after the touch that wakes it (WebKit, on
        // a busy machine): that touch is still the waking one.
        sleptAt = performance.now();
      }
    });
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) {
        if (context.state === "running") context.suspend().catch(() => {});
      } else if (woken) {
        context.resume().catch(() => {});
        takeTheSound();
      }
    });
    if (globalThis.BroadcastChannel) {
      channel = new BroadcastChannel("littlekeys sound " + new URL("./", here).pathname);
      channel.onmessage = (e) => {
        if (e.data && e.data.sounding && e.data.sounding !== me && context.state === "running")
          context.suspend().catch(() => {});
      };
    }
    start(context);
  }

  // This page sounds now: any other page of the app goes quiet.
  let channel = null;
  const me = Math.random().toString(36).slice(2) + Date.now().toString(36);
  function takeTheSound() {
    if (channel) channel.postMessage({ sounding: me });
  }

  // One fetch and compile of mixer.wasm, for whichever path runs it. Compiled from bytes rather
  // than streamed, so a static host that serves .wasm with another type still works.
  let compiled = null;
  function mixerModule() {
    if (!compiled)
      compiled = fetch(url("mixer.wasm"))
        .then((r) => {
          if (!r.ok) throw new Error("mixer.wasm: HTTP " + r.status);
          return r.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes).then((module) => ({ module, bytes }),
                                                          (e) => { throw new Error("mixer.wasm: " + e.message); }));
    return compiled;
  }

  async function start(context) {
    if (!options.fallback && context.audioWorklet) {
      try {
        const [wasm] = await Promise.all([mixerModule(), context.audioWorklet.addModule(url("mixer_worklet.js"))]);
        await worklet(context, wasm);
        return;
      } catch (e) {
        console.warn("Little Keys: no audio worklet (" + (e && e.message) + "); mixing on the page instead");
      }
    }
    try {
      await fallback(context);
    } catch (e) {
      // A file of the sound did not load (a 404, a cut file): the page says so and offers to
      // try again, rather than a silent piano.
      audio.failure = (e && e.message) || String(e);
      console.error("littlekeys: no sound: " + audio.failure);
      audio.path = "none";
      held = [];
      settle("none");
    }
  }

  function worklet(context, wasm) {
    return new Promise((resolve, reject) => {
      const make = (processorOptions) =>
        new AudioWorkletNode(context, "littlekeys-mixer", {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [2],
          processorOptions,
        });
      let node;
      try {
        node = make({ module: wasm.module });
      } catch (e) {
        // A browser that cannot pass a compiled module to the worklet gets the bytes.
        node = make({ bytes: wasm.bytes.slice(0) });
      }
      let started = false;
      node.onprocessorerror = () => {
        node.disconnect();
        if (!started) reject(new Error("the mixer did not start in the worklet"));
        else console.warn("Little Keys: the audio worklet failed");
      };
      node.port.onmessage = (e) => {
        if (e.data && e.data.ready) {
          started = true;
          node.connect(audio.output);
          audio.node = node;
          running("worklet", (m, t) => node.port.postMessage(m, t));
          resolve();
        } else {
          deliver(e.data);
        }
      };
    });
  }

  // The same mixer on the main thread, driven by a ScriptProcessorNode: it plays later and
  // stutters when the page is busy, but it plays.
  async function fallback(context) {
    if (!globalThis.PageMixer)
      await new Promise((resolve, reject) => {
        const s = document.createElement("script");
        s.src = url("mixer_worklet.js");
        s.onload = resolve;
        s.onerror = () => reject(new Error("cannot load mixer_worklet.js"));
        document.head.appendChild(s);
      });
    const { module } = await mixerModule();
    const mixer = new globalThis.PageMixer(module, context.sampleRate);
    const node = context.createScriptProcessor(512, 0, 2);
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer;
      const reports = mixer.mix(out.getChannelData(0), out.numberOfChannels > 1 ? out.getChannelData(1) : null);
      if (reports) deliver(reports);
    };
    node.connect(audio.output);
    audio.node = node;
    running("fallback", (m) => mixer.take(m));
  }

  const RATE_KEY = "littlekeys.audio-rate";
  function remembered() {
    if (!Context) return 0;
    if (options.sampleRate) return options.sampleRate;
    try {
      const r = Number(localStorage.getItem(RATE_KEY));
      return Number.isInteger(r) && r >= 8000 && r <= 192000 ? r : 0;
    } catch (_) {
      return 0;
    }
  }

  globalThis.PageAudio = audio;
  // The page makes the context after its first frame; a gesture before then makes it at once.
  for (const type of ["pointerdown", "keydown", "mousedown"])
    window.addEventListener(type, create, { capture: true, passive: true, once: true });
})();
