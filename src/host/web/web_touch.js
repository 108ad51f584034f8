// The page's controls for a touch screen: buttons beside the picture (below
// it when the screen stands upright) for the ship, the weapons and the hot
// keys, each held for as long as a finger is on it, several at once; a tap
// on the picture is the Enter key, which passes every "Hit Any Key" and
// leaves the fight alone; and the phone's own keyboard for the name, the
// "Are You Sure?" and the F2 prompt. Each button sends the PC key it stands
// for (the phasers are left Ctrl), past the player's key map: the button
// says what it does. Shown on a device whose pointer is a finger, and on any
// other from its first touch.
(function () {
  "use strict";
  var web = Module.web;
  var view = document.getElementById("view");

  // [the KeyboardEvent.code of the PC key, label, what it does, group]
  var kButtons = [
    ["ArrowLeft", "\u25B2", "ship up", "move"],
    ["ArrowRight", "\u25BC", "ship down", "move"],
    ["ControlLeft", "Phasers", "phasers (held, they fire again and again)", "fire"],
    ["AltLeft", "Photon", "photon torpedo", "fire"],
    ["Space", "Beam", "containment beam", "fire"],
    ["PageDown", "Power", "phaser power to the shields", "fire"],
    ["Pause", "Pause", "pause until the next key", "keys"],
    ["Escape", "Esc", "quit", "keys"],
    ["F1", "F1", "instructions", "keys"],
  ];

  var kStyle =
    "#stage { flex: 1; min-height: 0; display: grid; gap: 8px; padding-bottom: 6px;" +
    "  grid-template-columns: 1fr 1fr; grid-template-rows: minmax(0, 1fr) auto auto;" +
    "  grid-template-areas: 'view view' 'move fire' 'keys keys'; }" +
    "#stage > #view { grid-area: view; min-height: 0; touch-action: none; }" +
    ".touch { display: grid; gap: 8px; padding: 0 8px; touch-action: none; user-select: none;" +
    "  -webkit-user-select: none; -webkit-touch-callout: none; }" +
    ".touch button { min-width: 56px; min-height: 52px; font-size: 17px; border-radius: 12px;" +
    "  background: #1d2626; color: #5ff; border: 1px solid #466; touch-action: none; }" +
    ".touch button.held { background: #2a6b6b; color: #fff; }" +
    ".touch-move { grid-area: move; grid-template-rows: 1fr 1fr; }" +
    ".touch-move button { font-size: 26px; }" +
    ".touch-fire { grid-area: fire; grid-template-columns: 1fr 1fr; }" +
    ".touch-keys { grid-area: keys; grid-template-columns: repeat(4, 1fr); }" +
    ".touch-keys button { min-height: 40px; font-size: 15px; }" +
    "#typing { position: fixed; left: 0; bottom: 0; width: 1px; height: 1px; opacity: 0;" +
    "  border: 0; padding: 0; font-size: 16px; }" +
    "@media (orientation: landscape) {" +
    "  #stage { grid-template-columns: auto minmax(0, 1fr) auto; grid-template-rows: minmax(0, 1fr) auto;" +
    "    grid-template-areas: 'move view fire' 'keys view fire'; }" +
    "  .touch-move { min-width: 88px; } .touch-keys { grid-template-columns: 1fr 1fr; }" +
    "  .touch-fire { grid-template-columns: 1fr; min-width: 96px; }" +
    // A small window's footer floats at the bottom right: the weapons stop
    // above it.
    "  body.bare.running .touch-fire { margin-bottom: 40px; } }";

  var shown = false;
  var pads = [];
  web.touch = { shown: false, taps: 0 };

  // ---- the buttons ----
  function hold(button, down) {
    var held = button.holders || 0;
    button.holders = down ? held + 1 : Math.max(held - 1, 0);
    if (down ? held !== 0 : held !== 1) return;  // another finger has it already, or still
    button.classList.toggle("held", down);
    web.press(button.dataset.code, down, web.fromScreen);
  }
  function buttonAt(x, y) {
    var found = document.elementFromPoint(x, y);
    var button = found && found.closest ? found.closest("button[data-code]") : null;
    return button && pads.indexOf(button.parentNode) >= 0 ? button : null;
  }
  // Each finger holds the button it is on; sliding onto another button lets
  // go of the first, as a thumb rocks from up to down.
  var fingers = new Map();
  function fingerDown(id, button) {
    if (!button) return;
    fingers.set(id, button);
    hold(button, true);
  }
  function fingerMoved(id, button) {
    var before = fingers.get(id);
    if (before === button) return;
    if (before) hold(before, false);
    if (button) {
      fingers.set(id, button);
      hold(button, true);
    } else {
      fingers.delete(id);
    }
  }
  function fingerUp(id) {
    var before = fingers.get(id);
    if (!before) return;
    fingers.delete(id);
    hold(before, false);
  }
  function padTouches(pad) {
    var each = function (event, step) {
      event.preventDefault();  // no scrolling, no zoom, no mouse events after
      for (var i = 0; i < event.changedTouches.length; ++i) step(event.changedTouches[i]);
    };
    pad.addEventListener("touchstart", function (event) {
      each(event, function (t) {
        var button = t.target.closest ? t.target.closest("button") : null;
        if (button && button.id === "keyboard") return;
        fingerDown(t.identifier, buttonAt(t.clientX, t.clientY));
      });
    }, { passive: false });
    pad.addEventListener("touchmove", function (event) {
      each(event, function (t) {
        if (fingers.has(t.identifier)) fingerMoved(t.identifier, buttonAt(t.clientX, t.clientY));
      });
    }, { passive: false });
    var end = function (event) {
      each(event, function (t) {
        var button = t.target.closest ? t.target.closest("button") : null;
        if (event.type === "touchend" && button && button.id === "keyboard") toggleTyping();
        fingerUp(t.identifier);
      });
    };
    pad.addEventListener("touchend", end, { passive: false });
    pad.addEventListener("touchcancel", end, { passive: false });
    // A mouse on a touch screen's buttons is one more finger.
    pad.addEventListener("mousedown", function (event) {
      event.preventDefault();
      fingerDown("mouse", buttonAt(event.clientX, event.clientY));
    });
    pad.addEventListener("contextmenu", function (event) { event.preventDefault(); });
  }
  window.addEventListener("mouseup", function () { fingerUp("mouse"); });
  // The page lost the keyboard and the game every key: the buttons too.
  function letGo() {
    fingers.forEach(function (button) { button.holders = 0; button.classList.remove("held"); });
    fingers.clear();
  }
  window.addEventListener("blur", letGo);

  // ---- a tap on the picture ----
  view.addEventListener("touchstart", function (event) {
    if (!web.running() || (event.target.closest && event.target.closest("button"))) return;
    event.preventDefault();
    web.touch.taps++;
    tap("Enter");
  }, { passive: false });

  // ---- the phone's keyboard ----
  // A hidden text field takes what the phone's keyboard types; each
  // character becomes the PC keys that type it on the US keyboard the game
  // knows (Shift held for the upper case). The field keeps a few characters
  // of its own before the caret, so that Backspace always has something to
  // delete, and what it holds is compared with what it held: a keyboard that
  // composes words or corrects them sends the difference, Backspaces first.
  var typing = document.createElement("input");
  typing.id = "typing";
  typing.type = "text";
  typing.setAttribute("aria-label", "the PC's keyboard");
  ["autocomplete", "autocorrect", "autocapitalize"].forEach(function (a) { typing.setAttribute(a, "off"); });
  typing.setAttribute("spellcheck", "false");
  typing.setAttribute("enterkeyhint", "enter");
  var kKept = "########";
  var last = kKept;
  var kShifted = { ")": "0", "!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7", "*": "8", "(": "9",
    "_": "-", "+": "=", "{": "[", "}": "]", "|": "\\", ":": ";", "\"": "'", "~": "`", "<": ",", ">": ".", "?": "/" };
  var kCodes = { "-": "Minus", "=": "Equal", "[": "BracketLeft", "]": "BracketRight", "\\": "Backslash",
    ";": "Semicolon", "'": "Quote", "`": "Backquote", ",": "Comma", ".": "Period", "/": "Slash", " ": "Space",
    "\n": "Enter" };
  // What phones put in place of the plain quotes.
  var kPlain = { "\u2018": "'", "\u2019": "'", "\u201C": "\"", "\u201D": "\"", "\u00A0": " " };
  function keysFor(ch) {
    ch = kPlain[ch] || ch;
    var shift = false;
    if (kShifted[ch]) {
      shift = true;
      ch = kShifted[ch];
    } else if (ch >= "A" && ch <= "Z") {
      shift = true;
      ch = ch.toLowerCase();
    }
    var code = null;
    if (ch >= "a" && ch <= "z") code = "Key" + ch.toUpperCase();
    else if (ch >= "0" && ch <= "9") code = "Digit" + ch;
    else code = kCodes[ch] || null;
    return code ? { code: code, shift: shift } : null;
  }
  function tap(code) {
    web.press(code, true, web.fromScreen);
    web.press(code, false, web.fromScreen);
  }
  function type(text) {
    Array.from(text).forEach(function (ch) {
      var keys = keysFor(ch);
      if (!keys) {
        web.say("The PC's keyboard has no \u201C" + ch + "\u201D.");
        return;
      }
      if (keys.shift) web.press("ShiftLeft", true, web.fromScreen);
      tap(keys.code);
      if (keys.shift) web.press("ShiftLeft", false, web.fromScreen);
    });
  }
  function keep() {
    typing.value = kKept;
    last = kKept;
    typing.setSelectionRange(kKept.length, kKept.length);
  }
  typing.addEventListener("input", function (event) {
    var now = typing.value;
    var same = 0;
    while (same < now.length && same < last.length && now[same] === last[same]) ++same;
    for (var gone = last.length - same; gone > 0; --gone) tap("Backspace");
    type(now.slice(same));
    last = now;
    if (!event.isComposing) keep();
  });
  typing.addEventListener("compositionend", keep);
  // Enter closes no composition and adds no character: it is the key.
  typing.addEventListener("keydown", function (event) {
    if (event.key === "Enter" && event.code === "" && !event.isComposing) {
      event.preventDefault();
      tap("Enter");
    }
  });
  function toggleTyping() {
    if (document.activeElement === typing) {
      typing.blur();
    } else {
      keep();
      typing.focus();
    }
  }

  // ---- putting them on the page ----
  function show() {
    if (shown) return;
    shown = true;
    web.touch.shown = true;
    var style = document.createElement("style");
    style.textContent = kStyle;
    document.head.appendChild(style);
    var stage = document.createElement("div");
    stage.id = "stage";
    view.parentNode.insertBefore(stage, view);
    stage.appendChild(view);
    var groups = {};
    ["move", "fire", "keys"].forEach(function (name) {
      var pad = document.createElement("div");
      pad.className = "touch touch-" + name;
      pad.setAttribute("role", "group");
      groups[name] = pad;
      pads.push(pad);
      stage.appendChild(pad);
      padTouches(pad);
    });
    kButtons.forEach(function (b) {
      var button = document.createElement("button");
      button.type = "button";
      button.dataset.code = b[0];
      button.textContent = b[1];
      button.title = b[2];
      button.setAttribute("aria-label", b[2]);
      button.tabIndex = -1;
      groups[b[3]].appendChild(button);
    });
    var keyboard = document.createElement("button");
    keyboard.type = "button";
    keyboard.id = "keyboard";
    keyboard.textContent = "\u2328 Keys";
    keyboard.title = "the phone's keyboard: the name, y or n, the F2 prompt";
    keyboard.setAttribute("aria-label", keyboard.title);
    keyboard.tabIndex = -1;
    keyboard.addEventListener("click", toggleTyping);
    groups.keys.appendChild(keyboard);
    document.body.appendChild(typing);
    // The page makes room for the picture again, with the buttons in.
    window.dispatchEvent(new Event("resize"));
  }
  var coarse = window.matchMedia && window.matchMedia("(pointer: coarse)").matches;
  if (coarse && navigator.maxTouchPoints > 0) show();
  window.addEventListener("touchstart", show, { capture: true, passive: true });
})();
