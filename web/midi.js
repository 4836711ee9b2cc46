// MIDI keyboards play the keys where the browser has Web MIDI: every input's note-ons go to
// the app's module the moment they arrive (lk_web_note, which folds other octaves in and taps
// the key as a finger does), and inputs plugged in later are taken too. Without Web MIDI, or
// when the page may not use it, one line on the console says so and nothing else happens.
//
// Web MIDI is asked for only when the app wants it (a grown-up turned "MIDI keyboard" on in
// their corner, kept in the settings): asking shows the browser's prompt over the page, where
// a child would tap it. The app says so through lkMidiWanted(on); off stops listening.
//
// Loaded after the module's script and before the page's (app.js): it wraps the module's
// factory, so it learns the module when it has started, whoever starts it.
"use strict";

(function () {
  const create = globalThis.createLittleKeys;
  if (typeof create !== "function") return;

  let module = null, wanted = false, asked = false, access = null;

  function noMidi(why) {
    console.info("littlekeys: no MIDI: " + why + "; the keys play by touch and keyboard");
  }

  function onMessage(e) {
    const d = e.data;
    // Note-ons of any channel; a velocity of 0 is a note-off, which the module passes over.
    if (wanted && d && d.length >= 3 && (d[0] & 0xf0) === 0x90)
      module._lk_web_note(d[1], d[2], e.timeStamp);
  }

  const taken = new Set();
  function take() {
    if (!access || !wanted) return;
    for (const input of access.inputs.values()) {
      if (taken.has(input.id) && input.onmidimessage === onMessage) continue;
      taken.add(input.id);
      // Setting the handler opens the port.
      input.onmidimessage = onMessage;
      console.info("littlekeys: MIDI: playing from " + (input.name || input.id));
    }
  }

  function letGo() {
    if (!access) return;
    for (const input of access.inputs.values())
      if (input.onmidimessage === onMessage) input.onmidimessage = null;
    taken.clear();
  }

  function ask() {
    if (asked || !module || typeof module._lk_web_note !== "function") return;
    asked = true;
    if (!navigator.requestMIDIAccess) {
      noMidi(window.isSecureContext ? "this browser has no Web MIDI" : "Web MIDI needs a secure page (https)");
      return;
    }
    let request;
    try {
      request = navigator.requestMIDIAccess({ sysex: false });
    } catch (e) {
      noMidi("access refused (" + ((e && e.message) || e) + ")");
      return;
    }
    Promise.resolve(request).then(
      (a) => {
        access = a;
        access.addEventListener("statechange", take);
        take();
      },
      (e) => noMidi("access refused (" + ((e && e.message) || e) + ")"));
  }

  globalThis.lkMidiWanted = function (on) {
    wanted = !!on;
    if (!wanted) letGo();
    else if (access) take();
    else ask();
  };

  globalThis.createLittleKeys = function (...args) {
    return create.apply(this, args).then((m) => {
      module = m;
      if (wanted) ask();
      return m;
    });
  };
})();
