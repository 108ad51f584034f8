// The page's side of the web host: the canvas, the keyboard, Web Audio, the
// score table in the browser's storage, and the page around the game (the
// start card, full screen, "Play again", the scores download, the layout
// that gives the picture its room). The program calls the functions of
// Module.web; nothing here knows the game.
(function () {
  "use strict";
  var web = (Module.web = {});
  var params = new URLSearchParams(location.search);
  var byId = function (id) { return document.getElementById(id); };
  var view = byId("view"), canvas = byId("screen"), card = byId("card");
  var again = byId("again"), status = byId("status"), note = byId("note");

  // Test parameters: ?seed=N&clock=HH:MM:SS&script=URL&until=MS&speed=N
  // &difficulty=NAME&mute=1&dump-state=1&skip-opening=1&no-shell=1
  // &no-pause-on-focus-loss=1 are the program's options of the same names;
  // pace=N runs machine time N times as fast as real time (silently). The
  // player's own: map=HOST=PC, as often as wanted, is the program's --map.
  web.pace = Number(params.get("pace")) > 0 ? Number(params.get("pace")) : 1;
  web.saveDirectory = "/scores";
  var args = [];
  ["seed", "clock", "until", "speed"].forEach(function (name) {
    if (params.has(name)) args.push("--" + name, params.get(name));
  });
  if (params.get("mute") === "1") args.push("--mute");
  if (params.get("no-pause-on-focus-loss") === "1") args.push("--no-pause-on-focus-loss");
  if (params.get("skip-opening") === "1") args.push("--skip-opening");
  if (params.get("no-shell") === "1") args.push("--no-shell");
  params.getAll("map").forEach(function (mapping) { args.push("--map", mapping); });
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
  web.audio = { frames: 0, sounding: 0, late: 0, dropped: 0, started: 0, waiting: 0, playing: 0, contextState: "none" };
  web.paused = false;
  web.generation = 0;  // how far the machine's screen has changed

  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.error(text); };

  function say(text) {
    status.textContent = text;
  }
  web.say = say;
  // What the page tells while the game runs, beside its errors: a pause, a
  // browser that gives no sound.
  var notes = {};
  function tell(what, text) {
    if (text) notes[what] = text;
    else delete notes[what];
    note.textContent = Object.keys(notes).map(function (k) { return notes[k]; }).join(" ");
  }

  // Most browsers let a page opened from a file fetch nothing beside it.
  var fromFile = location.protocol === "file:";
  function notLoaded(what) {
    if (ready) return;
    prompt.textContent = fromFile
      ? "This page cannot run from a file here: serve this folder over HTTP (make web-serve)."
      : "MARLOVEX could not load: " + what;
  }
  Module.onAbort = notLoaded;
  window.addEventListener("error", function (event) { notLoaded(event.message); });
  window.addEventListener("unhandledrejection", function (event) { notLoaded(String(event.reason)); });

  // ---- start-up: the score table from the browser's storage, the script ----
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(web.saveDirectory);
    addRunDependency("scores");
    loadAll(function (error, tables) {
      if (error) say("The browser keeps no scores here: " + error);
      else Object.keys(tables).forEach(function (name) { putTable(name, tables[name]); });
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
    checkTables();
  };

  // Browsers start sound only after a gesture: that gesture starts the
  // program, at machine time 0, so the theme is heard from its first note.
  var context = null;
  function start(event) {
    if (!ready || running) return;
    if (event) event.preventDefault();
    card.hidden = true;
    again.hidden = true;
    damaged.hidden = true;
    tell("table", "");
    running = true;
    document.body.classList.add("running");
    layout();
    web.ended = null;
    // A silent game (muted, or faster than real time) needs no audio.
    var silent = params.get("mute") === "1" || web.pace !== 1;
    if (!context && !silent) {
      try {
        context = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
      } catch (error) {
        context = null;
      }
    }
    if (context) wakeAudio();
    web.startedAt = performance.now();
    resumedAt = web.startedAt;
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
      if (down && !event.repeat && !card.hidden && event.code !== "F12" && !damaged.contains(event.target))
        start(event);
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
    events.push([i, down ? 1 : 0, event.timeStamp, locks(event), web.fromKeyboard]);
    wakeNow();
  }
  // The page's other inputs, by the names the program gave (web_touch.js,
  // web_gamepad.js): a press while no game runs starts one, as a key does.
  web.fromKeyboard = 0;
  web.fromScreen = 1;
  web.fromPad = 2;
  web.press = function (name, down, source) {
    if (!running) {
      if (down && (!card.hidden || !again.hidden)) start();
      return;
    }
    var i = keyIndex.get(name);
    if (i === undefined) return;
    events.push([i, down ? 1 : 0, performance.now(), 0, source]);
    wakeNow();
  };
  web.running = function () { return running; };
  window.addEventListener("keydown", function (e) { key(e, true); }, true);
  window.addEventListener("keyup", function (e) { key(e, false); }, true);
  // Losing the keyboard lets go of every key, and the game waits for the
  // player as the desktop window's does (the host pauses it); a hidden tab
  // also falls silent.
  function lost() {
    if (running) {
      events.push([-1, 0, performance.now(), 0, 0]);
      wakeNow();
    }
  }
  window.addEventListener("blur", lost);
  document.addEventListener("visibilitychange", function () {
    if (!document.hidden) return;
    lost();
    silence();
  });
  web.setPaused = function (paused) {
    web.paused = paused;
    tell("paused", paused ? "Paused: a key plays on." : "");
  };
  // The program sleeps until its time or the next key event: a key wakes it
  // at once.
  var wake = null;
  web.sleeps = 0;
  web.lastSleep = null;  // {at, ms}: the program's last sleep, for a test that looks at a stall
  // The time the program ran between its sleeps, and how much later than
  // asked the browser woke it, for the benchmark.
  web.busyMs = 0;
  web.oversleptMs = 0;
  var resumedAt = null;
  web.sleep = function (ms, wakeUp) {
    var at = performance.now();
    web.sleeps++;
    web.lastSleep = { at: at, ms: ms };
    if (resumedAt !== null) web.busyMs += at - resumedAt;
    restAudio();
    var timer = 0;
    var done = function () {
      if (wake !== done) return;
      wake = null;
      clearTimeout(timer);
      resumedAt = performance.now();
      if (resumedAt > at + ms) web.oversleptMs += resumedAt - at - ms;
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
    out[0] = e[0]; out[1] = e[1]; out[2] = e[2]; out[3] = e[3]; out[4] = e[4];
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
  window.addEventListener("resize", function () { layout(); });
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
  // place: x, y, width, height in the view, the whole multiples, and whether
  // the browser fits those to the place smoothly (else they are the place).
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
    // Whole multiples are the browser's to make as it puts the canvas on the
    // screen, sharp: the canvas holds the picture as it is. A smooth fit is
    // shrunk by the browser from whole multiples made here, so that no edge
    // is more than a pixel soft.
    var whole = !place[6];
    var sx = whole ? 1 : place[4], sy = whole ? 1 : place[5];
    if (canvas.width !== width * sx || canvas.height !== height * sy) {
      canvas.width = width * sx;
      canvas.height = height * sy;
      first = 0;
      count = height;
    }
    var ratio = window.devicePixelRatio || 1;
    var where = [place[0], place[1], place[2], place[3], place[6]].join(",");
    if (where !== placed) {
      placed = where;
      canvas.style.left = place[0] / ratio + "px";
      canvas.style.top = place[1] / ratio + "px";
      canvas.style.width = place[2] / ratio + "px";
      canvas.style.height = place[3] / ratio + "px";
      canvas.style.imageRendering = whole ? "pixelated" : "auto";
    }
    if (whole) {
      screenContext.putImageData(image, 0, 0, 0, first, width, count);
    } else {
      pictureContext.putImageData(image, 0, 0, 0, first, width, count);
      screenContext.imageSmoothingEnabled = false;
      screenContext.drawImage(picture, 0, first, width, count, 0, first * sy, width * sx, count * sy);
    }
    // One drawing a displayed frame: the next waits for the browser to have
    // shown this one.
    painted = false;
    requestAnimationFrame(function () { painted = true; });
    web.pictureSize = [width, height];
    web.frames++;
    web.lastPresent = performance.now();
    if (web.firstFrameAt === null) web.firstFrameAt = web.lastPresent;
  };

  // ---- the page around the picture ----
  // The header and the footer give way where they would keep the picture
  // from the size the whole window gives it (its largest whole multiple, or
  // the fit of a window smaller than it): first the line of keys goes, then,
  // while a game runs, the header, and the footer lies over the view.
  function scaleIn(width, height) {
    var ratio = window.devicePixelRatio || 1;
    var s = Math.min((width * ratio) / 640, (height * ratio) / 480);
    return s >= 1 ? Math.floor(s) : s;
  }
  function layout() {
    var body = document.body;
    var wanted = scaleIn(window.innerWidth, window.innerHeight);
    for (var step = 0; step <= 2; ++step) {
      body.classList.toggle("compact", step >= 1);
      body.classList.toggle("bare", step >= 2);
      if (scaleIn(view.clientWidth, view.clientHeight) >= wanted - 1e-9) break;
    }
  }
  layout();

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
  // next tone resumes it. Buffers that come while the context is not running
  // wait for it, but only until their time: sound that could not play is
  // lost, not delayed, so the list stays short and the program never waits
  // on it (a browser whose audio never runs, as a headless one without an
  // audio device, plays the game in silence). A buffer started after its
  // time plays from where it should be by then.
  var kRestAfterMs = 1000;
  // A browser that has not run the context this long after asking gives
  // the page no sound.
  var kNoSoundAfterMs = 2000;
  var nextStart = 0;          // context time at which the last buffer ends
  var soundEndsAt = 0;        // performance.now() at which the last buffer ends
  var resting = false, waking = false, waiting = [], playing = [];
  web.audio.suspends = 0;
  web.audio.wakeMs = 0;       // the longest wait for a resume, for the benchmark
  web.audio.mostWaiting = 0;  // the most samples that ever waited at once
  function schedule(samples, due) {
    var now = performance.now();
    var n = samples.length;
    var late = (now - due) / 1000;  // seconds past its time
    if (late >= n / 48000) {
      web.audio.dropped++;
      return;
    }
    var at = context.currentTime + Math.max(-late, 0);
    var offset = 0;
    if (late > 0) {
      offset = late;
      web.audio.late++;
    } else if (nextStart >= context.currentTime && Math.abs(at - nextStart) < 0.05) {
      at = nextStart;  // end to end: no gap, no click between two buffers
    }
    web.audio.latency = (context.baseLatency || 0) + (context.outputLatency || 0);
    var buffer = context.createBuffer(1, n, 48000);
    var channel = buffer.getChannelData(0);
    for (var j = 0; j < n; ++j) channel[j] = samples[j] / 32768;
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(at, offset);
    playing.push(source);
    web.audio.playing = playing.length;
    source.onended = function () {
      var i = playing.indexOf(source);
      if (i >= 0) playing.splice(i, 1);
      web.audio.playing = playing.length;
    };
    web.audio.started++;
    nextStart = at + n / 48000 - offset;
    soundEndsAt = Math.max(soundEndsAt, now + (nextStart - context.currentTime) * 1000);
  }
  // Only what can still play waits.
  function dropPast() {
    var now = performance.now();
    var kept = [], samples = 0;
    waiting.forEach(function (q) {
      if (q[1] + q[0].length / 48 > now) {
        kept.push(q);
        samples += q[0].length;
      } else {
        web.audio.dropped++;
      }
    });
    waiting = kept;
    web.audio.waiting = samples;
  }
  function wakeAudio() {
    if (waking) return;
    waking = true;
    var asked = performance.now();
    var quiet = setTimeout(function () {
      if (waking) tell("sound", "This browser gives the page no sound: the game plays on in silence.");
    }, kNoSoundAfterMs);
    context.resume().then(function () {
      clearTimeout(quiet);
      tell("sound", "");
      web.audio.wakeMs = Math.max(web.audio.wakeMs, performance.now() - asked);
      waking = false;
      resting = false;
      web.audio.contextState = context.state;
      dropPast();
      var queued = waiting;
      waiting = [];
      web.audio.waiting = 0;
      queued.forEach(function (q) { schedule(q[0], q[1]); });
    });
  }
  // Called at each of the program's sleeps: a context silent for long enough
  // is put to rest.
  // Not before the first sound: the first wake of a context can take longer
  // than the speaker's delay, and the theme's first notes would be lost.
  var soundedYet = false;
  function restAudio() {
    if (!context || !soundedYet || resting || waking || context.state !== "running") return;
    if (performance.now() - soundEndsAt < kRestAfterMs) return;
    suspendContext();
  }
  function suspendContext() {
    resting = true;
    web.audio.suspends++;
    context.suspend().then(function () { web.audio.contextState = context.state; });
  }
  // A hidden tab is silent at once: what plays stops, what waits goes.
  function silence() {
    web.audio.dropped += waiting.length;
    waiting = [];
    web.audio.waiting = 0;
    playing.forEach(function (source) { source.stop(); });
    playing = [];
    web.audio.playing = 0;
    nextStart = 0;
    soundEndsAt = 0;
    if (context && !resting && !waking && context.state === "running") suspendContext();
  }
  // samples: 16-bit mono at 48 kHz, whose first sample is due delayMs from
  // now. Buffers that follow each other closely are played end to end.
  web.audioPush = function (samples, delayMs) {
    var n = samples.length;
    web.audio.frames += n;
    for (var i = 0; i < n; ++i) {
      if (samples[i] > 256 || samples[i] < -256) web.audio.sounding++;
    }
    if (!context || document.hidden) return;
    web.audio.contextState = context.state;
    // The delay counts from the moment the browser takes the buffer; its own
    // output latency comes on top.
    var due = performance.now() + delayMs;
    soundEndsAt = Math.max(soundEndsAt, due + n / 48);
    soundedYet = true;
    if (resting || waking || context.state !== "running") {
      // The subarray is a view of the program's memory: keep a copy.
      dropPast();
      waiting.push([Int16Array.from(samples), due]);
      web.audio.waiting += n;
      web.audio.mostWaiting = Math.max(web.audio.mostWaiting, web.audio.waiting);
      wakeAudio();
      return;
    }
    schedule(samples, due);
  };

  // ---- the score tables ----
  // Each difficulty has a table of its own (scores.dat at normal, as the game
  // always named it, scores-NAME.dat at another). The tables are kept in the
  // browser's storage (IndexedDB), one record each, laid out as the page has
  // always kept its table: the database "/scores", its store "FILE_DATA",
  // the key "/scores/NAME", the value {timestamp, mode, contents}. Every tab
  // of the page shares them, as games in one directory share their table:
  // the game reads its table again and adds its entry under the browser's
  // lock (navigator.locks, which a page served over plain HTTP from another
  // machine does not have: there the table is read again without it).
  var kDatabase = "/scores", kStore = "FILE_DATA", kLockName = "marlovex scores";
  var kTable = "scores.dat";
  var database = null;
  function keyOf(name) {
    return web.saveDirectory + "/" + name;
  }
  function openDatabase(then) {
    if (database) return then(null, database);
    var request;
    try {
      request = indexedDB.open(kDatabase, 21);
    } catch (error) {
      return then(error);
    }
    request.onupgradeneeded = function () {
      var db = request.result;
      var files = db.objectStoreNames.contains(kStore)
        ? request.transaction.objectStore(kStore)
        : db.createObjectStore(kStore);
      if (!files.indexNames.contains("timestamp")) files.createIndex("timestamp", "timestamp", { unique: false });
    };
    request.onsuccess = function () {
      database = request.result;
      then(null, database);
    };
    failed(request, then);
  }
  function failed(request, then) {
    request.onerror = function (event) {
      event.preventDefault();
      then(request.error);
    };
  }
  // then(error, {name: bytes}): every stored table.
  function loadAll(then) {
    openDatabase(function (error, db) {
      if (error) return then(error);
      var files = db.transaction(kStore, "readonly").objectStore(kStore);
      var keys = files.getAllKeys(), values = files.getAll();
      failed(keys, then);
      failed(values, then);
      values.onsuccess = function () {
        var tables = {};
        keys.result.forEach(function (key, i) {
          var entry = values.result[i];
          var name = String(key).slice(web.saveDirectory.length + 1);
          if (String(key).indexOf(web.saveDirectory + "/") === 0 && name.indexOf("/") < 0 && entry && entry.contents)
            tables[name] = new Uint8Array(entry.contents);
        });
        then(null, tables);
      };
    });
  }
  // then(error, bytes): the stored table `name`, null when there is none.
  function loadStored(name, then) {
    openDatabase(function (error, db) {
      if (error) return then(error);
      var request = db.transaction(kStore, "readonly").objectStore(kStore).get(keyOf(name));
      failed(request, then);
      request.onsuccess = function () {
        var entry = request.result;
        then(null, entry && entry.contents ? new Uint8Array(entry.contents) : null);
      };
    });
  }
  // Stores the table `name` (bytes null: removes it); then(error) once kept.
  function store(name, bytes, then) {
    openDatabase(function (error, db) {
      if (error) return then(error);
      var transaction = db.transaction(kStore, "readwrite");
      var files = transaction.objectStore(kStore);
      if (bytes) files.put({ timestamp: new Date(), mode: 33188, contents: bytes }, keyOf(name));
      else files.delete(keyOf(name));
      transaction.oncomplete = function () { then(null); };
      transaction.onabort = function () { then(transaction.error || new Error("aborted")); };
    });
  }
  // The table `name` in the program's score directory, or none (null).
  function readTable(name) {
    return FS.analyzePath(keyOf(name)).exists ? FS.readFile(keyOf(name)) : null;
  }
  function putTable(name, bytes) {
    if (bytes) FS.writeFile(keyOf(name), bytes);
    else if (FS.analyzePath(keyOf(name)).exists) FS.unlink(keyOf(name));
  }
  function tableNames() {
    return FS.readdir(web.saveDirectory).filter(function (name) {
      return /^scores.*\.dat$/.test(name) && FS.isFile(FS.stat(keyOf(name)).mode);
    }).sort();
  }
  // Runs `task(done)` holding the storage's lock until it calls done().
  function withLock(task) {
    if (!navigator.locks) return task(function () {});
    navigator.locks.request(kLockName, function () {
      return new Promise(function (done) { task(done); });
    });
  }

  // The game's rewrite of its table: the stored table, as another tab may
  // have left it, is brought in before the game reads it again...
  var letGo = null;
  web.takeScores = function (name, wakeUp) {
    withLock(function (done) {
      letGo = done;
      loadStored(name, function (error, bytes) {
        if (error) console.error("marlovex: cannot read the stored scores: " + error);
        else putTable(name, bytes);
        wakeUp();
      });
    });
  };
  // ... and the table it wrote is kept before the lock is let go.
  web.giveScores = function (name) {
    var done = letGo || function () {};
    letGo = null;
    store(name, readTable(name), function (error) {
      if (error) {
        say("The browser did not keep the scores: " + error);
        console.error("marlovex: the browser did not keep the scores: " + error);
      } else {
        web.persisted++;
      }
      done();
    });
  };

  function download(name, bytes) {
    var blob = new Blob([bytes], { type: "application/octet-stream" });
    var link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
  }
  // The normal PC's table, or the first there is.
  byId("download").addEventListener("click", function (event) {
    event.preventDefault();
    event.currentTarget.blur();
    var names = ready ? tableNames() : [];
    var name = names.indexOf(kTable) >= 0 ? kTable : names[0];
    if (!name) {
      say("No scores yet: they are kept after the first game.");
      return;
    }
    download(name, readTable(name));
  });

  // A stored table the game cannot read would end a game on its error
  // screen: the start card says so first, and offers the table as a file
  // and a new table in its place.
  var damaged = byId("damaged");
  var damagedNames = [];
  web.tableError = 0;
  function tableError(bytes) {
    var at = Module._malloc(Math.max(bytes.length, 1));
    HEAPU8.set(bytes, at);
    var number = Module._web_score_table_error(at, bytes.length);
    Module._free(at);
    return number;
  }
  function checkTables() {
    var found = [];
    tableNames().forEach(function (name) {
      var number = tableError(readTable(name));
      if (number !== 0) found.push({ name: name, number: number });
    });
    damagedNames = found.map(function (f) { return f.name; });
    web.tableError = found.length > 0 ? found[0].number : 0;
    damaged.hidden = found.length === 0;
    if (found.length === 0) return;
    var which = found.map(function (f) {
      return (f.name === kTable ? "" : f.name + " ") + "(error " + f.number + ")";
    });
    byId("damaged-text").textContent =
      "The high score table this browser keeps is damaged " + which.join(", ") +
      ": the game would end on its error screen. Download it to look at it, or start a new table.";
  }
  byId("download-damaged").addEventListener("click", function (event) {
    event.stopPropagation();
    damagedNames.forEach(function (name) {
      var bytes = readTable(name);
      if (bytes) download(name, bytes);
    });
  });
  byId("new-table").addEventListener("click", function (event) {
    event.stopPropagation();
    event.currentTarget.blur();
    var names = damagedNames.slice();
    withLock(function (done) {
      var left = names.length, problem = null;
      var next = function () {
        if (--left > 0) return;
        done();
        if (problem) {
          say("The browser did not forget the damaged table: " + problem);
          return;
        }
        names.forEach(function (name) { putTable(name, null); });
        checkTables();
        say("");
        tell("table", "A new table: the next game starts it.");
      };
      names.forEach(function (name) {
        store(name, null, function (error) {
          problem = problem || error;
          next();
        });
      });
      if (names.length === 0) done();
    });
  });

  // ---- the end ----
  web.finalFrame = function () { web.closing = true; };
  web.programEnded = function (code) {
    running = false;
    web.closing = false;
    document.body.classList.remove("running");
    tell("paused", "");
    layout();
    if (params.get("dump-state") === "1" && FS.analyzePath("/state.json").exists)
      web.state = FS.readFile("/state.json", { encoding: "utf8" });
    web.ended = { status: code };
    again.hidden = false;
    checkTables();
  };
  web.fail = function (message) {
    say("MARLOVEX cannot start: " + message);
  };
})();
