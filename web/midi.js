// MIDI keyboards play the keys where the browser has Web MIDI: every input's note-ons go to
// the app's module the moment they arrive (lk_web_note, which folds other octaves in and taps
// the key as a finger does), and inputs plugged in later are taken too. Without Web MIDI, or
// when the page may not use it, one line on the console says so and nothing else happens.
//
// Loaded after the module's script and before the page's (app.js): it wraps the module's
// factory, so it learns the module when it has started, whoever starts it.
"use strict";

(function () {
  const create = globalThis.createLittleKeys;
  if (typeof create !== "function") return;

  function noMidi(why) {
    console.info("littlekeys: no MIDI: " + why + "; the keys play by touch and keyboard");
  }

  function listen(module, access) {
    function onMessage(e) {
      const d = e.data;
      // Note-ons of any channel; a velocity of 0 is a note-off, which the module passes over.
      if (d && d.length >= 3 && (d[0] & 0xf0) === 0x90)
        module._lk_web_note(d[1], d[2], e.timeStamp);
    }
    const taken = new Set();
    function take() {
      for (const input of access.inputs.values()) {
        if (taken.has(input.id) && input.onmidimessage === onMessage) continue;
        taken.add(input.id);
        // Setting the handler opens the port.
        input.onmidimessage = onMessage;
        console.info("littlekeys: MIDI: playing from " + (input.name || input.id));
      }
    }
    take();
    access.addEventListener("statechange", take);
  }

  function start(module) {
    if (typeof module._lk_web_note !== "function") return;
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
      (access) => listen(module, access),
      (e) => noMidi("access refused (" + ((e && e.message) || e) + ")"));
  }

  globalThis.createLittleKeys = function (...args) {
    return create.apply(this, args).then((module) => {
      start(module);
      return module;
    });
  };
})();
