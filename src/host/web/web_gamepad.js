// Gamepads in the page, as the window has them: the Gamepad API's standard
// layout is SDL's game controller, so each button and stick direction is the
// pad control of the same name ("PadA", "PadStickUp" ...), and the program
// turns it into a PC key through the player's map (the window's default
// layout, or the page's map parameters). The browser sends no events for
// buttons: the pads are read once a displayed frame, and only while one is
// plugged in. Several pads play as one: a control is held while any pad
// holds it.
(function () {
  "use strict";
  var web = Module.web;
  // For the tests: the pads plugged in, the reads, the pads left out, and
  // the controls the program was last told are held.
  web.gamepad = { pads: 0, reads: 0, ignored: [], held: [] };
  if (!navigator.getGamepads) return;

  // The standard layout's buttons, in its order.
  var kButtons = ["PadA", "PadB", "PadX", "PadY", "PadLB", "PadRB", "PadLT", "PadRT", "PadBack",
    "PadStart", "PadLeftStick", "PadRightStick", "PadUp", "PadDown", "PadLeft", "PadRight", "PadGuide"];
  // A stick or trigger counts as pushed past half its travel, and as let go
  // again once back within a third, as in the window: a worn stick's drift
  // stays in the dead zone, and nothing flutters at the edge.
  var kPress = 0.5, kRelease = 1 / 3;
  var kTriggers = { PadLT: true, PadRT: true };

  var held = {};     // what the program was told is held
  var perPad = {};   // each pad's own state, for its dead zones
  var reading = false;

  function travelled(was, travel) {
    return was ? travel >= kRelease : travel >= kPress;
  }
  function readPad(pad, now) {
    var state = perPad[pad.index] || (perPad[pad.index] = {});
    var set = function (name, on) {
      state[name] = on;
      if (on) now[name] = true;
    };
    pad.buttons.forEach(function (button, i) {
      var name = kButtons[i];
      if (!name) return;
      set(name, kTriggers[name] ? travelled(state[name], button.value) : button.pressed);
    });
    var x = pad.axes[0] || 0, y = pad.axes[1] || 0;
    set("PadStickLeft", travelled(state.PadStickLeft, -x));
    set("PadStickRight", travelled(state.PadStickRight, x));
    set("PadStickUp", travelled(state.PadStickUp, -y));
    set("PadStickDown", travelled(state.PadStickDown, y));
  }
  function read() {
    web.gamepad.reads++;
    var now = {}, plugged = 0;
    var pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || pad.connected === false) continue;
      plugged++;
      if (pad.mapping !== "standard") {
        // Without the standard layout the browser does not say which
        // button is which.
        if (web.gamepad.ignored.indexOf(pad.id) < 0) {
          web.gamepad.ignored.push(pad.id);
          web.say("The gamepad \u201C" + pad.id + "\u201D has no standard layout in this browser: it is not used.");
        }
        continue;
      }
      readPad(pad, now);
    }
    web.gamepad.pads = plugged;
    var changed = false, name;
    for (name in now) {
      if (held[name]) continue;
      held[name] = changed = true;
      web.press(name, true, web.fromPad);
    }
    for (name in held) {
      if (now[name]) continue;
      delete held[name];
      changed = true;
      web.press(name, false, web.fromPad);
    }
    if (changed) web.gamepad.held = Object.keys(held).sort();
    if (plugged > 0) {
      requestAnimationFrame(read);
    } else {
      reading = false;
      perPad = {};
    }
  }
  function plugged() {
    if (reading) return;
    reading = true;
    requestAnimationFrame(read);
  }
  window.addEventListener("gamepadconnected", plugged);
  // When the page lost the keyboard the program let go of every key: a
  // control still held when the page is back presses again.
  window.addEventListener("focus", function () {
    held = {};
    web.gamepad.held = [];
  });
  // A pad the browser knew before this page ran.
  var known = navigator.getGamepads();
  for (var i = 0; known && i < known.length; ++i) if (known[i]) plugged();
})();
