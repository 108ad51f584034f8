// The web page in Debian's chromium and firefox-esr, headless, side by side:
// the opening, the play with real key presses, help, the shell prompt, the
// score table kept across a reload, and the same end state as the headless
// program for one key script. The page alone in its folder, and what it
// says when it is opened from a file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { has, nextFrames, panel } from "./controls.mjs";
import {
  belowZero,
  binary,
  browsers,
  headlessState,
  launch,
  openReady,
  readScreen,
  serve,
  sourceDir,
  waitForScreen,
  watchConsole,
  webDir,
} from "./support.mjs";

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

// Pixels of a colour within a box of the picture.
function count(screen, colour, x0, y0, x1, y1) {
  let n = 0;
  for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) if (screen.pixel(x, y) === colour) ++n;
  return n;
}
const kWhite = 0xffffff;
const kGreen = 0x00aa00;

async function tap(page, code) {
  await page.keyboard.down(code);
  await page.keyboard.up(code);
}

// One whole game in the browser `kind`, its steps as subtests of `t`.
async function playGame(t, kind) {
  const browser = await launch(kind);
  const page = await browser.browser.newPage();
  const errors = watchConsole(page);
  // A fixed seed and time of day: the same starfield in every run, so that
  // a star drawn over the panel (which the screen reader reads through)
  // cannot come and go from run to run.
  await openReady(page, `${server.url}?seed=1701&clock=21:30:00`);
  // Nothing runs before the gesture.
  assert.equal(await page.evaluate(() => Module.web.frames), 0);
  // Players below zero: the game's name goes to the top whatever it scores.
  await page.evaluate((records) => FS.writeFile("/scores/scores.dat", records), belowZero);

  await t.test("a key starts the title, with its sound", async () => {
    await page.keyboard.press("Enter");
    await waitForScreen(page, has("M A R L O V E X  Version 1.5"), "title");
  });

  await t.test("the instructions follow while the theme plays", async () => {
    const before = await page.evaluate(() => ({ ...Module.web.audio }));
    await waitForScreen(page, has("The CTRL Key is for the PHASERS."), "instructions");
    const during = await page.evaluate(() => ({ ...Module.web.audio }));
    assert.ok(during.frames > before.frames, "no audio frames while the theme plays");
    assert.ok(during.sounding > before.sounding, "the audio frames are all silent");
  });

  let play;
  await t.test("after the demonstration a key leads to the play screen with both ships and the panel", async () => {
    await waitForScreen(page, has("Hit Any Key to Continue..."), "the end of the demonstration", 90000);
    await tap(page, " ");
    // The level start prints the panel before it draws the ships, and a
    // screenshot may catch a star or a spark over a letter of the panel: the
    // screen is read again until the whole panel reads and both ships are on
    // it (the player's white one on the left, the enemy's green one on the
    // right).
    const panelReads = (s) => s.width === 640 && panel(s).phasers === 100 && /SHIELD/.test(panel(s).row);
    const shipsDrawn = (s) =>
      count(s, kWhite, 0, 40, 320, 400) > 200 && count(s, kGreen, 320, 40, 640, 400) > 200;
    const explain = (s) =>
      `panel: ${JSON.stringify(panel(s))}, white on the left: ${count(s, kWhite, 0, 40, 320, 400)}, ` +
      `green on the right: ${count(s, kGreen, 320, 40, 640, 400)}, picture ${s.width} x ${s.height}`;
    play = await waitForScreen(
      page,
      (s) => panelReads(s) && shipsDrawn(s),
      "the play screen with both ships and the panel",
      60000,
      explain,
    );
  });

  // The enemy's attacks switch the weapons off while they last: the keys go
  // on until a shot gets through.
  await t.test("left Ctrl fires the phasers: their power drops", async () => {
    let fired = false, last = panel(play);
    for (let i = 0; i < 200 && !fired; ++i) {
      await tap(page, "ControlLeft");
      await nextFrames(page, 8);
      const now = panel(await readScreen(page));
      fired = now.phasers < last.phasers && now.phasers > last.phasers - 2;
      last = now;
    }
    assert.ok(fired, `phaser power never dropped by a shot: ${last.row}`);
  });

  await t.test("F1 shows the help page, and two keys return to the fight", async () => {
    await tap(page, "F1");
    await waitForScreen(page, has("The CTRL Key is for the PHASERS."), "help page");
    await tap(page, "Enter");
    await tap(page, "Enter");
    await waitForScreen(page, (s) => panel(s).phasers !== undefined && !has("PHASERS.")(s), "the fight again");
  });

  await t.test("F2 shows the box and the browser's line, and EXIT returns", async () => {
    await tap(page, "F2");
    const box = await waitForScreen(page, has("> "), "the shell's prompt");
    assert.ok(box.text.includes("Type EXIT to Return to MARLOVEX"), box.text);
    assert.ok(box.text.includes("No command shell in the browser."), box.text);
    await page.keyboard.type("dir");
    await tap(page, "Enter");
    await waitForScreen(page, (s) => s.text.split("No command shell in the browser.").length === 3, "the answer to a command");
    await page.keyboard.type("eXiT");
    await tap(page, "Enter");
    await waitForScreen(page, (s) => panel(s).phasers !== undefined, "the fight after the shell");
  });

  await t.test("Esc, y and a name put the name in the table, kept by the browser", async () => {
    await tap(page, "Escape");
    await waitForScreen(page, has("Are You Sure?"), "the quit question");
    await tap(page, "KeyY");
    await waitForScreen(page, has("YOUR NAME:"), "the name entry");
    await page.keyboard.type("webtest1");
    const table = await waitForScreen(page, has("HIGH SCORES!!"), "the high score table");
    assert.match(table.text, /WEBTEST1 +[\d,]+/);
    assert.doesNotMatch(table.text, /PILOT5/);
    // Kept by the browser while the table is still on the screen.
    await page.waitForFunction(() => Module.web.persisted > 0);
    await tap(page, " ");
    await page.waitForFunction(() => Module.web.closing === true);
    // The closing screen is silent: the browser's audio is put to rest (a
    // browser that gives no sound never ran it).
    await page.waitForFunction(() => Module.web.audio.contextState === "suspended");
    await tap(page, " ");
    await page.waitForFunction(() => Module.web.ended !== null);
    assert.equal(await page.evaluate(() => document.getElementById("again").hidden), false);
  });

  await t.test("Play again starts a new game from its title", async () => {
    const resting = await page.evaluate(() => ({ ...Module.web.audio }));
    await page.click("#again");
    await waitForScreen(page, has("M A R L O V E X  Version 1.5"), "the title of the new game");
    // The theme wakes the browser's audio and its buffers are played.
    await page.waitForFunction((n) => Module.web.audio.sounding > n, {}, resting.sounding);
    const note = await page.$eval("#note", (e) => e.textContent);
    if (kind === "chromium") {
      await page.waitForFunction((n) => Module.web.audio.started > n, {}, resting.started);
      assert.equal((await page.evaluate(() => Module.web.audio)).contextState, "running");
      assert.doesNotMatch(note, /no sound/);
    } else if ((await page.evaluate(() => Module.web.audio)).contextState !== "running") {
      // Headless Firefox has no audio device: the page says so.
      assert.match(note, /gives the page no sound/);
    }
    assert.equal(await page.evaluate(() => document.getElementById("again").hidden), true);
  });

  await t.test("after a reload the table still holds the name", async () => {
    await openReady(page, server.url);
    const stored = await page.evaluate(() => new TextDecoder().decode(FS.readFile("/scores/scores.dat")));
    assert.match(stored, /"webtest1"/i);
  });

  assert.deepEqual(errors, [], "the page's console has errors");
  await browser.close();
}

test("a game in the page, from the start card to the score table after a reload", { concurrency: true }, async (t) => {
  await Promise.all(browsers.map((kind) => t.test(kind, (u) => playGame(u, kind))));
});

test("the card offers the difficulties, remembers the choice and takes difficulty= from the URL", async (t) => {
  // The names the program knows, from its own help.
  const help = execFileSync(binary, ["--help"], { encoding: "utf8" });
  const names = help.match(/^ {24}([a-z]+) +--speed \d+:/gm).map((line) => line.trim().split(/\s+/)[0]);
  const chromium = await launch("chromium");
  const page = await chromium.browser.newPage();
  const errors = watchConsole(page);
  const offered = () =>
    page.evaluate(() => ({
      values: [...document.querySelectorAll("#card select option")].map((o) => o.value),
      chosen: document.querySelector("#card select").value,
      shown: !document.getElementById("pc").hidden,
    }));

  await t.test("every difficulty of the program, normal first chosen", async () => {
    await openReady(page, `${server.url}?mute=1`);
    await page.evaluate(() => localStorage.clear());
    await openReady(page, `${server.url}?mute=1`);
    assert.deepEqual(await offered(), { values: names, chosen: "normal", shown: true });
  });

  await t.test("choosing starts no game, and the choice is there after a reload", async () => {
    await page.click("#card select");
    await page.keyboard.press("ArrowDown");
    await page.select("#card select", "hard");
    assert.equal(await page.evaluate(() => Module.web.frames), 0, "choosing started the game");
    await openReady(page, `${server.url}?mute=1`);
    assert.equal((await offered()).chosen, "hard");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => Module.web.frames > 0);
    assert.deepEqual((await page.evaluate(() => Module.web.args)).slice(-2), ["--difficulty", "hard"]);
  });

  await t.test("difficulty= in the URL wins; speed= is the PC itself", async () => {
    await openReady(page, `${server.url}?mute=1&difficulty=expert`);
    assert.equal((await offered()).chosen, "expert");
    await openReady(page, `${server.url}?mute=1&speed=90`);
    assert.equal((await offered()).shown, false);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => Module.web.frames > 0);
    assert.ok(!(await page.evaluate(() => Module.web.args)).includes("--difficulty"));
  });
  // The next page plays at normal again.
  await page.evaluate(() => localStorage.clear());
  assert.deepEqual(errors, []);
  await chromium.close();
});

test("a key script gives the same end state in the page as headless", async (t) => {
  assert.ok(fs.existsSync(binary), `no program ${binary} (make build-test)`);
  // Through the opening to the fight, some fire and moves, and a look at the
  // state in the middle of it.
  const script = [
    "40000 tap Space",
    "41000 down Left",
    "41600 up Left",
    "42000 tap LCtrl",
    "42400 tap LCtrl",
    "43000 tap LAlt",
    "43500 down Right",
    "44200 up Right",
    "45000 tap LCtrl",
    "46000 tap Space",
    "",
  ].join("\n");
  const until = 50000;
  const scriptFile = path.join(fs.mkdtempSync(path.join(process.env.TMPDIR ?? "/tmp", "marlovex-script-")), "keys.txt");
  fs.writeFileSync(scriptFile, script);
  const expected = headlessState(binary, ["--seed", "7", "--clock", "12:00:00", "--script", scriptFile, "--until", String(until)]);

  server.extra.set("keys.txt", script);
  for (const kind of browsers) {
    await t.test(kind, async () => {
      const browser = await launch(kind);
      try {
        const page = await browser.browser.newPage();
        const errors = watchConsole(page);
        await openReady(page, `${server.url}?seed=7&clock=12:00:00&script=/test/keys.txt&until=${until}&dump-state=1&pace=10`);
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => Module.web.ended !== null, { timeout: 120000 });
        const state = await page.evaluate(() => Module.web.state);
        assert.equal(state, expected);
        assert.match(state, /"exitReason": "until"/);
        assert.deepEqual(errors, []);
      } finally {
        await browser.close();
      }
    });
  }
});

test("the page's folder holds the page alone, and names nothing of this machine", () => {
  const names = fs.readdirSync(webDir);
  for (const name of ["index.html", "marlovex.js", "marlovex.wasm", "marlovex.data"]) assert.ok(names.includes(name), name);
  for (const name of names) {
    const file = path.join(webDir, name);
    assert.ok(fs.statSync(file).isFile(), `${name} is not a file of the page`);
    assert.doesNotMatch(name, /^(CMake|Makefile$|cmake_install|compile_commands|consolefonts$)|\.o$/, name);
    const body = fs.readFileSync(file).toString("latin1");
    assert.ok(!body.includes(path.dirname(webDir)), `${name} names the build tree ${path.dirname(webDir)}`);
    assert.ok(!body.includes(sourceDir), `${name} names the source tree ${sourceDir}`);
  }
});

test("opened from a file, the page plays or says to serve its folder over HTTP", async () => {
  for (const kind of browsers) {
    const browser = await launch(kind);
    try {
      const page = await browser.browser.newPage();
      await page.goto(`file://${path.join(webDir, "index.html")}`);
      await page.waitForFunction(() => document.getElementById("card").textContent !== "Loading…");
      const said = await page.$eval("#card", (e) => e.textContent);
      // Chromium fetches nothing beside a file; Firefox takes the files of
      // its folder.
      if (kind === "chromium") assert.match(said, /serve this folder over HTTP \(make web-serve\)/);
      else assert.match(said, /serve this folder over HTTP|Click or press a key to start/);
    } finally {
      await browser.close();
    }
  }
});
