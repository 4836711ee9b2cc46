// The page: starts the app's module, runs a frame at each animation frame, paints the
// module's paint stream on the canvas, hands every pointer and key event to the module the
// moment it arrives, and offers a bridge (window.littlekeys) to tests and tools.
(function () {
  "use strict";

  const canvas = document.getElementById("screen");
  const ctx = canvas.getContext("2d", { alpha: false });
  const message = document.getElementById("message");
  const FONT = "lk-text";
  // Clip decoding after each frame, leaving the rest of it free: longer while no finger has
  // touched for a moment, short while one plays.
  const IDLE_BUDGET_MS = 12, BUSY_BUDGET_MS = 4, BUSY_MS = 500;
  let lastInput = -Infinity;

  let M = null;              // the module, once it runs
  let started = false;
  let firstFrameMs = null;   // on the page's clock, from navigation
  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  const frameWaiters = [];   // [frames left, resolve]
  const texts = new Map();   // text id -> string, for the module's current text generation
  let textGeneration = -1;

  // The picture shown until the first frame: its bar follows the app's download.
  const loading = document.getElementById("loading");
  const loadingBar = loading ? loading.querySelector(".fill") : null;
  function progress(status) {
    const m = /\((\d+)\/(\d+)\)/.exec(status || "");
    if (m && loadingBar && Number(m[2]) > 0)
      loadingBar.style.width = Math.max(4, Math.min(100, (100 * Number(m[1])) / Number(m[2]))) + "%";
  }
  function loaded() {
    if (loading) loading.style.display = "none";
  }

  // A message over the page; with `retry`, a big round arrow to try again (a reload), for a
  // load that failed part-way (a file cut off, the network gone).
  function show(text, retry = false) {
    loaded();
    message.textContent = "";
    // The loading picture again, greyed: the piano is not coming this time.
    const picture = loading && loading.querySelector("svg");
    if (picture) {
      const grey = picture.cloneNode(true);
      grey.setAttribute("class", "stopped");
      grey.setAttribute("aria-hidden", "true");
      message.appendChild(grey);
    }
    const words = document.createElement("p");
    words.textContent = text;
    message.appendChild(words);
    if (retry) {
      const again = document.createElement("button");
      again.id = "again";
      again.textContent = "\u21bb Try again";
      again.addEventListener("click", () => location.reload());
      message.appendChild(again);
    }
    message.style.display = "flex";
  }
  // Before the app runs, a script's error is a load that failed (the console names the file).
  window.addEventListener("error", (e) => {
    if (!started) show("Little Keys could not load everything it needs.", true);
  });

  // ---- canvas size: the whole window, in device pixels
  function resize() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      // Until the app paints, the paper the scenes are painted on, not an opaque canvas's black.
      if (firstFrameMs === null) {
        ctx.fillStyle = "#fcf2db";
        ctx.fillRect(0, 0, w, h);
      }
    }
  }
  window.addEventListener("resize", resize);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", resize);

  // ---- painting
  function rgba(b, i) {
    return "rgba(" + Math.round(b[i] * 255) + "," + Math.round(b[i + 1] * 255) + "," +
      Math.round(b[i + 2] * 255) + "," + b[i + 3] + ")";
  }

  function textOf(id) {
    let t = texts.get(id);
    if (t === undefined) {
      t = M.UTF8ToString(M._lk_web_text(id));
      texts.set(id, t);
    }
    return t;
  }

  function paint(count) {
    const b = new Float32Array(M.HEAPF32.buffer, M._lk_web_paint_data(), count);
    if (count > 0 && b[0] !== textGeneration) {
      textGeneration = b[0];
      texts.clear();
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    let i = 1;
    while (i < count) {
      const op = b[i++];
      if (op === 1) {          // rect
        ctx.fillStyle = rgba(b, i);
        ctx.fillRect(b[i + 4], b[i + 5], b[i + 6], b[i + 7]);
        i += 8;
      } else if (op === 2) {   // fill
        ctx.fillStyle = rgba(b, i);
        const n = b[i + 4];
        let k = i + 5;
        ctx.beginPath();
        ctx.moveTo(b[k], b[k + 1]);
        for (let p = 1; p < n; ++p) ctx.lineTo(b[k + 2 * p], b[k + 2 * p + 1]);
        ctx.closePath();
        ctx.fill();
        i = k + 2 * n;
      } else if (op === 3) {   // clip
        ctx.save();
        ctx.beginPath();
        ctx.rect(b[i], b[i + 1], b[i + 2], b[i + 3]);
        ctx.clip();
        i += 4;
      } else if (op === 4) {   // unclip
        ctx.restore();
      } else if (op === 5) {   // text
        const t = textOf(b[i + 4]);
        const px = Math.max(1, Math.round(b[i + 5]));
        const x = b[i + 6], y = b[i + 7], w = b[i + 8], h = b[i + 9];
        ctx.font = px + "px " + FONT + ", sans-serif";
        ctx.fillStyle = rgba(b, i);
        const width = ctx.measureText(t).width;
        if (width > w && width > 0) {
          // Too wide for its rectangle: shrink to fit, keeping the centre.
          const k = w / width;
          ctx.save();
          ctx.translate(x + w / 2, y + h / 2);
          ctx.scale(k, k);
          ctx.fillText(t, 0, 0);
          ctx.restore();
        } else {
          ctx.fillText(t, x + w / 2, y + h / 2);
        }
        i += 10;
      } else {
        break;  // a stream this page does not know: stop rather than paint garbage
      }
    }
  }

  // ---- the loop
  function tick(now) {
    resize();
    const count = M._lk_web_frame(now, canvas.width, canvas.height);
    paint(count);
    if (firstFrameMs === null) {
      firstFrameMs = performance.now();
      loaded();
      resolveReady();
      // The sound, if it is not made yet; the rest of the clips, then the offline copy: the
      // worker then takes every file from the browser's cache instead of downloading it again.
      const sound = globalThis.PageAudio;
      if (sound) {
        sound.start();
        sound.ready.then((path) => {
          if (path === "none" && sound.failure) show("Little Keys could not load its sound.", true);
        });
      }
      fetchLater().then(keepOffline);
    }
    for (let w = frameWaiters.length - 1; w >= 0; --w) {
      if (--frameWaiters[w][0] <= 0) {
        frameWaiters[w][1]();
        frameWaiters.splice(w, 1);
      }
    }
    if (rearm) {
      rearm = false;
      guardBack();
    }
    requestAnimationFrame(tick);
    // Clips decode after the frame is handed to the browser, so they never delay it.
    setTimeout(idle, 0);
  }

  function idle() {
    if (M) M._lk_web_idle(down.size > 0 || performance.now() - lastInput < BUSY_MS ? BUSY_BUDGET_MS : IDLE_BUDGET_MS);
  }

  // ---- the clips heard only once chosen (the other instruments, the loops, the demos) come
  // after the first frame, in one file in the order a child meets them; each is handed to
  // the app as soon as its last byte is in. A download that fails or is cut short is tried
  // again, from the first clip still missing.
  async function fetchLater() {
    let list;
    try {
      list = JSON.parse(new TextDecoder().decode(M.FS.readFile("/data/later.json")));
    } catch (e) {
      console.error("littlekeys: /data/later.json (the list of later clips) is unreadable:", e);
      return false;
    }
    const clips = list.clips;
    let next = 0;  // the first clip not yet in
    for (let attempt = 0; next < clips.length; ++attempt) {
      if (attempt > 0) await new Promise((r) => setTimeout(r, 1000 * Math.min(30, 2 ** attempt)));
      try {
        const response = await fetch(list.file);
        if (!response.ok) throw new Error("HTTP " + response.status);
        const bytes = new Uint8Array(list.bytes);
        const reader = response.body.getReader();
        let have = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          if (have + value.length > bytes.length) throw new Error("longer than the build made it");
          bytes.set(value, have);
          have += value.length;
          for (; next < clips.length && clips[next].at + clips[next].size <= have; ++next) arrive(clips[next], bytes);
        }
        if (next < clips.length) throw new Error("cut short at " + have + " of " + list.bytes + " bytes");
      } catch (e) {
        const last = attempt >= 5;
        console.error("littlekeys: " + list.file + ": " + (e && e.message ? e.message : e) +
                      (last ? "; " + (clips.length - next) + " clips stay silent" : "; trying again"));
        if (last) return false;
      }
    }
    return true;
  }
  function arrive(clip, bytes) {
    const path = "/data/assets/" + clip.name;
    M.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
    M.FS.writeFile(path, bytes.subarray(clip.at, clip.at + clip.size));
    withText(clip.name, (at) => M._lk_web_arrived(at));
  }
  // Calls fn with a copy of `text` in the module's memory.
  function withText(text, fn) {
    const n = M.lengthBytesUTF8(text) + 1;
    const at = M._malloc(n);
    M.stringToUTF8(text, at, n);
    try {
      return fn(at);
    } finally {
      M._free(at);
    }
  }

  // ---- input: every pointer is a finger, positions in canvas pixels
  const down = new Set();
  function position(e) {
    const r = canvas.getBoundingClientRect();
    return [(e.clientX - r.left) * canvas.width / Math.max(1, r.width),
            (e.clientY - r.top) * canvas.height / Math.max(1, r.height)];
  }
  function pointer(phase, e) {
    if (!M) return;
    lastInput = performance.now();
    const [x, y] = position(e);
    M._lk_web_pointer(phase, e.pointerId, x, y, e.timeStamp);
  }
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType === "mouse" && e.button !== 0) return;
    // For the mouse only (no text selection, no focus moves): Firefox merges two touches that
    // land together into one pointerdown when it is prevented. Touches scroll and zoom nothing
    // anyway (touch-action: none, and touchstart is prevented).
    if (e.pointerType === "mouse") e.preventDefault();
    canvas.focus({ preventScroll: true });
    down.add(e.pointerId);
    // A touch's pointer is captured by the canvas anyway; the mouse's too, so a drag that
    // leaves the window still ends.
    try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* already gone */ }
    pointer(0, e);
    goFullScreen(e);
    guardBack();
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!down.has(e.pointerId)) return;
    e.preventDefault();
    const events = e.getCoalescedEvents ? e.getCoalescedEvents() : [];
    if (events.length > 1) {
      for (const c of events) pointer(1, c);
    } else {
      pointer(1, e);
    }
  });
  function lift(phase) {
    return (e) => {
      if (!down.delete(e.pointerId)) return;
      e.preventDefault();
      pointer(phase, e);
    };
  }
  canvas.addEventListener("pointerup", lift(2));
  canvas.addEventListener("pointercancel", lift(3));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  for (const type of ["touchstart", "touchmove", "touchend", "gesturestart"])
    canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });

  // The keys of the app's key map by the character they carry in the US layout.
  function keyCharacter(code) {
    if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3) + 32;
    if (code === "Semicolon") return 59;
    return 0;
  }
  function key(isDown) {
    return (e) => {
      if (!M || e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
      const back = e.key === "Escape" || e.key === "GoBack" || e.key === "BrowserBack";
      const character = back ? 0 : keyCharacter(e.code);
      if (!back && !character) return;
      e.preventDefault();
      M._lk_web_key(isDown ? 1 : 0, back ? 1 : 0, character, e.timeStamp);
    };
  }
  // Another page of the app stored new settings: this one takes them up.
  window.addEventListener("storage", (e) => {
    if (M && (e.key === null || e.key === "littlekeys.settings")) M._lk_web_settings_changed();
  });
  window.addEventListener("keydown", key(true));
  window.addEventListener("keyup", key(false));
  function endFingers() {
    down.clear();
    if (M) M._lk_web_blur();
  }
  window.addEventListener("blur", endFingers);
  document.addEventListener("visibilitychange", () => { if (document.hidden) endFingers(); });

  // ---- the device's Back: on a phone it goes back in the page's history (the button or the
  // gesture), which would leave the app whatever is open. An entry of our own, put in place at
  // a touch (a browser honours entries a user's gesture came after), turns it into the app's
  // back key: it closes what is open, and the entry is put back after the frame that saw it.
  // Only when the app leaves (from the bare screen, where a grown-up chose that) does the page
  // go back for real.
  let guarded = false, rearm = false, leaving = false;
  function guardBack() {
    if (guarded || leaving) return;
    guarded = true;
    history.pushState({ littlekeys: "back" }, "");
  }
  window.addEventListener("popstate", (e) => {
    if (!guarded || !M || leaving) return;
    guarded = false;
    M._lk_web_key(1, 1, 0, e.timeStamp);
    M._lk_web_key(0, 1, 0, e.timeStamp);
    rearm = true;
  });
  globalThis.lkLeave = function () {
    leaving = true;
    history.go(guarded ? -2 : -1);
  };

  // On a phone the app fills the screen, in landscape, from the first touch on (a page may
  // only ask for either during a gesture). An installed app starts that way by its manifest.
  let askedFullScreen = false;
  function goFullScreen(e) {
    if (askedFullScreen || e.pointerType !== "touch") return;
    askedFullScreen = true;
    const standalone = window.matchMedia("(display-mode: fullscreen), (display-mode: standalone)").matches;
    const el = document.documentElement;
    if (standalone || !el.requestFullscreen || document.fullscreenElement) return;
    el.requestFullscreen({ navigationUI: "hide" })
      .then(() => screen.orientation && screen.orientation.lock ? screen.orientation.lock("landscape") : null)
      .catch(() => { /* refused: the page stays as it is */ });
  }

  // ---- the bridge for tests and tools
  function reply(ptr) { return M ? M.UTF8ToString(ptr) : ""; }
  window.littlekeys = {
    ready,
    // One driver command (get, tap, click, select, slide, key, call, load, set, expect):
    // the lines it printed.
    command(line) {
      return M ? withText(line, (at) => reply(M._lk_web_command(at))) : "";
    },
    // An object's rectangle in CSS pixels of the page, or null.
    rect(path) {
      if (!M) return null;
      const r = JSON.parse(withText(path, (at) => reply(M._lk_web_rect(at))));
      if (!r) return null;
      const b = canvas.getBoundingClientRect();
      const kx = b.width / canvas.width, ky = b.height / canvas.height;
      return { x: b.left + r.x * kx, y: b.top + r.y * ky, w: r.w * kx, h: r.h * ky };
    },
    // Milliseconds from navigation to the first painted frame and to every clip decoded
    // (null until then).
    startup() {
      const ready = M ? M._lk_web_clips_ready_ms() : -1;
      return {
        first_frame_ms: firstFrameMs,
        clips_ready_ms: ready >= 0 ? ready + M._lk_web_start_mark_ms() : null,
      };
    },
    // The lines the app wrote since the last call: log, scene, url, ad, quit.
    log() { return M ? reply(M._lk_web_lines()) : ""; },
    frames(n) { return new Promise((resolve) => frameWaiters.push([Math.max(1, n | 0), resolve])); },
    get audio() {
      const a = globalThis.PageAudio;
      return a ? { context: a.context, output: a.output, latency: () => a.latency() } : null;
    },
  };

  // ---- start
  // iPhone and iPad: the app's sound plays as music does, also with the ringer switched off.
  try {
    if (navigator.audioSession) navigator.audioSession.type = "playback";
  } catch (_) { /* an engine without it, or one that refuses: the default session */ }
  // The offline worker, once every file has come (fetchLater): the files are then in the
  // browser's cache, which the worker takes them from rather than downloading them again.
  function keepOffline() {
    if ("serviceWorker" in navigator && window.isSecureContext)
      navigator.serviceWorker.register("sw.js").catch((e) => console.warn("littlekeys: offline copy unavailable:", e));
  }
  // What the build needs of the engine, asked before its big files are fetched: WebAssembly
  // with its own exceptions (Safari and iOS 15.2 on, every current Chromium and Firefox). A
  // module of one function that catches an exception of its one tag validates only there.
  function canRun() {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.validate !== "function") return false;
    const probe = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0,
      1, 4, 1, 0x60, 0, 0,          // types: () -> ()
      3, 2, 1, 0,                   // one function of that type
      13, 3, 1, 0, 0,               // one exception tag of that type
      10, 9, 1, 7, 0, 0x06, 0x40, 0x07, 0, 0x0b, 0x0b]);  // try ... catch 0 ... end
    try {
      return WebAssembly.validate(probe);
    } catch (_) {
      return false;
    }
  }
  resize();
  if (!canRun()) {
    console.error("littlekeys: this browser cannot run the app (it needs WebAssembly with exceptions: " +
                  "Safari or iOS 15.2 or later, or a current Chrome or Firefox)");
    show("Little Keys needs a newer browser: Safari or iOS 15.2 or later, or a current Chrome or Firefox.");
    return;
  }
  createLittleKeys({
    canvas,
    setStatus: progress,
    lkFatal: (text) => { console.error(text); show(text); },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  }).then(async (module) => {
    if (started) return;
    started = true;
    // The shipped font, read from the app's data: every text is drawn with it.
    try {
      const bytes = module.FS.readFile("/data/assets/fonts/LittleKeysSans-Regular.ttf");
      const face = new FontFace(FONT, bytes);
      document.fonts.add(face);
      face.load().catch(() => {});
    } catch (e) {
      console.warn("littlekeys: the font is missing; text falls back to the browser's", e);
    }
    M = module;
    requestAnimationFrame(tick);
  }, (e) => {
    console.error(e);
    show("Little Keys could not start: " + e, true);
  });
})();
