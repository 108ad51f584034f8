// The page's side of the web host: the canvas, the keyboard, Web Audio, the
// score table in the browser's storage, and the page around the game (the
// start card, full screen, "Play again", the scores download). The program
// calls the functions of Module.web; nothing here knows the game.
(function () {
  "use strict";
  var web = (Module.web = {});
  var params = new URLSearchParams(location.search);
  var byId = function (id) { return document.getElementById(id); };
  var view = byId("view"), canvas = byId("screen"), card = byId("card");
  var again = byId("again"), status = byId("status");

  // Test parameters: ?seed=N&clock=HH:MM:SS&script=URL&until=MS&speed=N
  // &difficulty=NAME&mute=1&dump-state=1 are the program's options of the
  // same names; pace=N runs machine time N times as fast as real time
  // (silently).
  web.pace = Number(params.get("pace")) > 0 ? Number(params.get("pace")) : 1;
  web.saveDirectory = "/scores";
  var args = [];
  ["seed", "clock", "until", "speed"].forEach(function (name) {
    if (params.has(name)) args.push("--" + name, params.get(name));
  });
  if (params.get("mute") === "1") args.push("--mute");
  if (params.get("test-card") === "1") args.push("--test-card");
  if (params.get("dump-state") === "1") args.push("--dump-state", "/state.json");

  // The difficulty: the URL's, or the one chosen on the card last time (the
  // page's storage keeps it), or normal. A speed by number in the URL is
  // the PC itself, and the card offers no other.
  var choice = byId("difficulty"), prompt = byId("prompt");
  var kChoiceKey = "marlovex.difficulty";
  var remembered = null;
  try {
    remembered = localStorage.getItem(kChoiceKey);
  } catch (error) {
    remembered = null;  // storage refused (a private window): normal each time
  }
  [params.get("difficulty"), remembered].some(function (name) {
    if (!name || !choice.querySelector('option[value="' + CSS.escape(name) + '"]')) return false;
    choice.value = name;
    return true;
  });
  if (params.has("speed")) byId("pc").hidden = true;
  choice.addEventListener("change", function () {
    try {
      localStorage.setItem(kChoiceKey, choice.value);
    } catch (error) {
      // not kept: the choice holds for this visit
    }
  });
  // Choosing is not starting.
  byId("pc").addEventListener("click", function (event) { event.stopPropagation(); });
  function programArguments() {
    var all = args.slice();
    if (!params.has("speed")) all.push("--difficulty", choice.value);
    return all;
  }

  // Figures the tests and the benchmarks read.
  web.frames = 0;
  web.firstFrameAt = null;
  web.persisted = 0;
  web.ended = null;
  web.audio = { frames: 0, sounding: 0, late: 0, started: 0, contextState: "none" };

  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.error(text); };

  function say(text) {
    status.textContent = text;
  }

  // ---- start-up: the score table from the browser's storage, the script ----
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(web.saveDirectory);
    FS.mount(IDBFS, {}, web.saveDirectory);
    addRunDependency("scores");
    FS.syncfs(true, function (error) {
      if (error) say("The browser keeps no scores here: " + error);
      removeRunDependency("scores");
    });
    if (params.has("script")) {
      addRunDependency("script");
      fetch(params.get("script"))
        .then(function (r) {
          if (!r.ok) throw new Error("HTTP " + r.status);
          return r.text();
        })
        .then(function (text) {
          FS.writeFile("/script.txt", text);
          args.push("--script", "/script.txt");
          removeRunDependency("script");
        })
        .catch(function (error) {
          say("Cannot load the key script " + params.get("script") + ": " + error.message);
          console.error("marlovex: cannot load the key script: " + error.message);
        });
    }
  });

  var ready = false, running = false;
  Module.onRuntimeInitialized = function () {
    ready = true;
    web.readyAt = performance.now();
    prompt.textContent = "Click or press a key to start";
  };

  // Browsers start sound only after a gesture: that gesture starts the
  // program, at machine time 0, so the theme is heard from its first note.
  var context = null;
  function start(event) {
    if (!ready || running) return;
    if (event) event.preventDefault();
    card.hidden = true;
    again.hidden = true;
    running = true;
    web.ended = null;
    if (!context) {
      try {
        context = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
      } catch (error) {
        context = null;
      }
    }
    if (context) {
      context.resume();
      web.audio.contextState = context.state;
    }
    web.startedAt = performance.now();
    web.args = programArguments();
    Module.callMain(web.args.slice());
  }
  card.addEventListener("click", start);
  again.addEventListener("click", function (event) {
    again.blur();
    start(event);
  });

  // ---- the keyboard ----
  var keyIndex = new Map();
  var events = [];
  web.setKeys = function (codes) {
    keyIndex.clear();
    codes.forEach(function (code, i) { keyIndex.set(code, i); });
  };
  function locks(event) {
    if (!event.getModifierState) return 0;
    return (event.getModifierState("CapsLock") ? 1 : 0) | (event.getModifierState("NumLock") ? 2 : 0);
  }
  function key(event, down) {
    if (!running) {
      if (event.target === choice) return;  // the keys choose in the list
      // The first start is a key or a click; "Play again" is a click.
      if (down && !event.repeat && !card.hidden && event.code !== "F12") start(event);
      return;
    }
    if (event.code === "F11") {
      event.preventDefault();
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    var i = keyIndex.get(event.code);
    if (i === undefined) return;
    // Every key of the PC is the game's: F1, Alt, Backspace, Space and the
    // arrows do nothing in the browser meanwhile.
    event.preventDefault();
    if (event.repeat) return;  // the PC makes its own repeat
    events.push([i, down ? 1 : 0, event.timeStamp, locks(event)]);
    wakeNow();
  }
  window.addEventListener("keydown", function (e) { key(e, true); }, true);
  window.addEventListener("keyup", function (e) { key(e, false); }, true);
  // Losing the keyboard lets go of every key.
  function lost() {
    if (running) {
      events.push([-1, 0, performance.now(), 0]);
      wakeNow();
    }
  }
  window.addEventListener("blur", lost);
  document.addEventListener("visibilitychange", function () { if (document.hidden) lost(); });
  // The program sleeps until its time or the next key event: a key wakes it
  // at once.
  var wake = null;
  web.sleeps = 0;
  web.lastSleep = null;  // {at, ms}: the program's last sleep, for a test that looks at a stall
  web.sleep = function (ms, wakeUp) {
    web.sleeps++;
    web.lastSleep = { at: performance.now(), ms: ms };
    restAudio();
    var timer = 0;
    var done = function () {
      if (wake !== done) return;
      wake = null;
      clearTimeout(timer);
      wakeUp();
    };
    wake = done;
    if (events.length > 0) {
      setTimeout(done, 0);
      return;
    }
    timer = setTimeout(done, ms);
  };
  function wakeNow() {
    if (wake) wake();
  }
  web.takeEvent = function (out) {
    if (events.length === 0) return 0;
    var e = events.shift();
    out[0] = e[0]; out[1] = e[1]; out[2] = e[2]; out[3] = e[3];
    return 1;
  };
  web.keyDelivered = function (realMs) { web.lastKeyDelivered = realMs; };

  // ---- the screen ----
  var picture = document.createElement("canvas");
  var pictureContext = null, image = null, image32 = null;
  var screenContext = canvas.getContext("2d", { alpha: false });
  var resized = true;
  new ResizeObserver(function () {
    resized = true;
    wakeNow();  // a program sleeping in silence redraws at once
  }).observe(view);
  web.viewSize = function () {
    var ratio = window.devicePixelRatio || 1;
    return [Math.round(view.clientWidth * ratio), Math.round(view.clientHeight * ratio)];
  };
  web.takeResized = function () {
    var r = resized;
    resized = false;
    return r ? 1 : 0;
  };
  var placed = "";
  var painted = true;
  web.mayPresent = function () {
    web.presentHeld = !painted;
    return painted ? 1 : 0;
  };
  // rgb: the picture as 0xRRGGBB words; rows [first, first + count) changed;
  // place: x, y, width, height in the view, and the whole multiples.
  web.present = function (rgb, width, height, first, count, place) {
    if (picture.width !== width || picture.height !== height || !image) {
      picture.width = width;
      picture.height = height;
      pictureContext = picture.getContext("2d", { alpha: false });
      image = pictureContext.createImageData(width, height);
      image32 = new Uint32Array(image.data.buffer);
      first = 0;
      count = height;
    }
    for (var i = first * width, end = (first + count) * width; i < end; ++i) {
      var v = rgb[i];
      image32[i] = 0xff000000 | ((v & 0xff) << 16) | (v & 0xff00) | ((v >>> 16) & 0xff);
    }
    pictureContext.putImageData(image, 0, 0, 0, first, width, count);
    // The whole multiples are made here, sharp; the browser's smooth scaling
    // fits them to the place.
    var sx = place[4], sy = place[5];
    if (canvas.width !== width * sx || canvas.height !== height * sy) {
      canvas.width = width * sx;
      canvas.height = height * sy;
      first = 0;
      count = height;
    }
    var ratio = window.devicePixelRatio || 1;
    var where = [place[0], place[1], place[2], place[3]].join(",");
    if (where !== placed) {
      placed = where;
      canvas.style.left = place[0] / ratio + "px";
      canvas.style.top = place[1] / ratio + "px";
      canvas.style.width = place[2] / ratio + "px";
      canvas.style.height = place[3] / ratio + "px";
    }
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, 0, first, width, count, 0, first * sy, width * sx, count * sy);
    // One drawing a displayed frame: the next waits for the browser to have
    // shown this one.
    painted = false;
    requestAnimationFrame(function () { painted = true; });
    web.pictureSize = [width, height];
    web.frames++;
    web.lastPresent = performance.now();
    if (web.firstFrameAt === null) web.firstFrameAt = web.lastPresent;
  };

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (view.requestFullscreen) {
      view.requestFullscreen().catch(function () {});
    }
  }
  byId("fullscreen").addEventListener("click", function (event) {
    event.currentTarget.blur();
    toggleFullscreen();
  });

  // ---- the speaker ----
  // A running AudioContext keeps the browser's audio service busy even when
  // nothing plays, so after kRestAfterMs of silence it is suspended, and the
  // next tone resumes it. A buffer that comes while the context is asleep
  // waits for it, and is then started at the real time it was due: only if
  // waking took longer than the host's delay does it start late.
  var kRestAfterMs = 1000;
  var nextStart = 0;          // context time at which the last buffer ends
  var soundEndsAt = 0;        // performance.now() at which the last buffer ends
  var resting = false, waking = false, waiting = [];
  web.audio.suspends = 0;
  web.audio.wakeMs = 0;       // the longest wait for a resume, for the benchmark
  function schedule(samples, due) {
    var n = samples.length;
    var at = context.currentTime + Math.max(due - performance.now(), 0) / 1000;
    if (due < performance.now()) at = -1;
    if (nextStart >= context.currentTime && Math.abs(at - nextStart) < 0.05) at = nextStart;
    if (at < context.currentTime) {
      at = context.currentTime + 0.005;
      web.audio.late++;
    }
    web.audio.latency = (context.baseLatency || 0) + (context.outputLatency || 0);
    var buffer = context.createBuffer(1, n, 48000);
    var channel = buffer.getChannelData(0);
    for (var j = 0; j < n; ++j) channel[j] = samples[j] / 32768;
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(at);
    web.audio.started++;
    nextStart = at + n / 48000;
    soundEndsAt = Math.max(soundEndsAt, performance.now() + (nextStart - context.currentTime) * 1000);
  }
  function wakeAudio() {
    if (waking) return;
    waking = true;
    var asked = performance.now();
    context.resume().then(function () {
      web.audio.wakeMs = Math.max(web.audio.wakeMs, performance.now() - asked);
      waking = false;
      resting = false;
      web.audio.contextState = context.state;
      var queued = waiting;
      waiting = [];
      queued.forEach(function (q) { schedule(q[0], q[1]); });
    });
  }
  // Called at each of the program's sleeps: a context silent for long enough
  // is put to rest.
  function restAudio() {
    if (!context || resting || waking || context.state !== "running") return;
    if (performance.now() - soundEndsAt < kRestAfterMs) return;
    resting = true;
    web.audio.suspends++;
    context.suspend().then(function () { web.audio.contextState = context.state; });
  }
  // samples: 16-bit mono at 48 kHz, whose first sample is due delayMs from
  // now. Buffers that follow each other closely are played end to end.
  web.audioPush = function (samples, delayMs) {
    var n = samples.length;
    web.audio.frames += n;
    for (var i = 0; i < n; ++i) {
      if (samples[i] > 256 || samples[i] < -256) web.audio.sounding++;
    }
    if (!context) return;
    web.audio.contextState = context.state;
    // The delay counts from the moment the browser takes the buffer; its own
    // output latency comes on top.
    var due = performance.now() + delayMs;
    soundEndsAt = Math.max(soundEndsAt, due + n / 48);
    if (resting || waking || context.state !== "running") {
      // The subarray is a view of the program's memory: keep a copy.
      waiting.push([Int16Array.from(samples), due]);
      wakeAudio();
      return;
    }
    schedule(samples, due);
  };

  // ---- the score table ----
  // Whatever changed in the score directory goes to the browser's storage:
  // the host looks once a second, and at the program's end.
  var savedStamp = -1;
  web.persistIfChanged = function () {
    var stamp = 0;
    FS.readdir(web.saveDirectory).forEach(function (name) {
      if (name === "." || name === "..") return;
      var st = FS.stat(web.saveDirectory + "/" + name);
      stamp = Math.max(stamp, st.mtime.getTime() + st.size);
    });
    if (savedStamp === -1) savedStamp = stamp;
    if (stamp !== savedStamp) {
      savedStamp = stamp;
      web.persist();
    }
  };
  web.persist = function () {
    FS.syncfs(false, function (error) {
      if (error) {
        console.error("marlovex: the browser did not keep the scores: " + error);
      } else {
        web.persisted++;
      }
    });
  };
  byId("download").addEventListener("click", function (event) {
    event.preventDefault();
    event.currentTarget.blur();
    var path = web.saveDirectory + "/scores.dat";
    if (!ready || !FS.analyzePath(path).exists) {
      say("No scores yet: they are kept after the first game.");
      return;
    }
    var blob = new Blob([FS.readFile(path)], { type: "application/octet-stream" });
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "scores.dat";
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  });

  // ---- the end ----
  web.finalFrame = function () { web.closing = true; };
  web.programEnded = function (code) {
    running = false;
    web.closing = false;
    if (params.get("dump-state") === "1" && FS.analyzePath("/state.json").exists)
      web.state = FS.readFile("/state.json", { encoding: "utf8" });
    web.ended = { status: code };
    again.hidden = false;
  };
  web.fail = function (message) {
    say("MARLOVEX cannot start: " + message);
  };
})();
