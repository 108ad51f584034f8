// A gamepad in the page. Browsers offer no virtual gamepad, so the pad is a
// made one: navigator.getGamepads() gives it, with the standard layout, and
// the test moves its buttons and stick as a hand would. Everything after
// that is the page's own: its reading of the pads, the window's layout and
// the page's map parameter. In Chromium and Firefox.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { fighting, has, panel, readPanel, readScreen, repeatUntil, shipRow, waitForScreen } from "./controls.mjs";
import { browsers, launch, openReady, serve, watchConsole } from "./support.mjs";

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

// Pads the page finds on its first look, before any of its own script runs.
function plugIn(pads) {
  window.testPads = pads.map((p, index) => ({
    id: p.id,
    index,
    connected: true,
    mapping: p.mapping,
    timestamp: 0,
    axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
  }));
  navigator.getGamepads = () => window.testPads.slice();
}

// The standard layout's buttons by the page's names.
const kButton = { PadA: 0, PadB: 1, PadX: 2, PadY: 3, PadLT: 6, PadStart: 9, PadBack: 8, PadUp: 12 };

async function button(page, name, value, pad = 0) {
  await page.evaluate(
    (i, v, p) => {
      const b = window.testPads[p].buttons[i];
      b.value = v;
      b.pressed = v > 0.5;
      window.testPads[p].timestamp++;
    },
    kButton[name],
    value,
    pad,
  );
}
async function stick(page, y) {
  await page.evaluate((v) => {
    window.testPads[0].axes[1] = v;
    window.testPads[0].timestamp++;
  }, y);
}
// Pressed and let go, each seen by the page's reading of the pads.
async function press(page, name) {
  const reads = await page.evaluate(() => Module.web.gamepad.reads);
  await button(page, name, 1);
  await page.waitForFunction((n) => Module.web.gamepad.reads > n + 1, {}, reads);
  await button(page, name, 0);
  await page.waitForFunction((n) => Module.web.gamepad.reads > n + 3, {}, reads);
}
// A weapon's button hammered, as a player fires: the game takes every second
// press, and none while the enemy attacks, which early in the first level
// leaves it a moment of every 300 ms. Presses a few frames apart, for more
// than one such round, meet those moments; single presses seconds apart (one
// to each look at the screen) may miss them for a whole game.
async function hammer(page, name) {
  for (let i = 0; i < 10; ++i) await press(page, name);
}

for (const kind of browsers) {
  test(`${kind}: a game played with a gamepad in the window's layout and a mapped button`, async (t) => {
    const browser = await launch(kind);
    t.after(() => browser.close());
    const page = await browser.browser.newPage();
    const errors = watchConsole(page);
    await page.evaluateOnNewDocument(plugIn, [
      { id: "Test pad (standard layout)", mapping: "standard" },
      { id: "Odd stick", mapping: "" },
    ]);
    // Y gives the photons here instead of the power transfer. The game starts
    // at the first level, at the reference machine's pace: the fight lasts.
    // A headless browser on a busy machine may take the focus from the page
    // for a moment; the game would pause then, and A and B (Ctrl and Alt,
    // shift keys) do not end a PC's pause. Pausing is the hidden tab's test.
    await openReady(
      page,
      `${server.url}?seed=1701&clock=21:30:00&skip-opening=1&no-pause-on-focus-loss=1&map=PadY%3DLAlt`,
    );

    await t.test("a pad without the standard layout is named and left out", async () => {
      await page.waitForFunction(() => Module.web.gamepad.pads === 2);
      assert.match(await page.$eval("#status", (e) => e.textContent), /Odd stick.*no standard layout/);
    });

    await t.test("A on the start card starts the game", async () => {
      await press(page, "PadA");
      await waitForScreen(page, has("Get Ready Captain!"), "the level's box");
    });

    await t.test("the level's box gives way to the fight", async () => {
      await waitForScreen(page, fighting, "the play screen", 60000);
    });

    await t.test("A fires the phasers", async () => {
      const from = (await readPanel(page)).phasers;
      await repeatUntil(page, () => hammer(page, "PadA"), (s) => panel(s).phasers < from, "a phaser shot", 30);
    });

    await t.test("the stick pushed up moves the ship up", async () => {
      const from = shipRow(await readScreen(page));
      await stick(page, -0.9);
      try {
        await waitForScreen(page, (s) => shipRow(s) < from - 10, "the ship moved up", 30000, (s) => `row ${shipRow(s)} from ${from}`);
      } finally {
        await stick(page, 0);
      }
    });

    await t.test("the stick counts past half its travel and lets go within a third", async () => {
      // Each position, and what the page holds once it has read it.
      const steps = [
        [0, []],
        [-0.45, []],
        [-0.6, ["PadStickUp"]],
        [-0.4, ["PadStickUp"]],
        [-0.3, []],
        [0.45, []],
        [0.55, ["PadStickDown"]],
        [0, []],
      ];
      for (const [y, held] of steps) {
        await stick(page, y);
        const reads = await page.evaluate(() => Module.web.gamepad.reads);
        await page.waitForFunction((n) => Module.web.gamepad.reads > n + 1, {}, reads);
        assert.deepEqual(await page.evaluate(() => Module.web.gamepad.held), held, `the stick at ${y}`);
      }
    });

    await t.test("Y, mapped to left Alt, fires a photon torpedo", async () => {
      const { photons: from, row } = await readPanel(page);
      assert.ok(from > 0, `no photons to fire: ${row}`);
      await repeatUntil(page, () => hammer(page, "PadY"), (s) => panel(s).photons < from, "a photon fired", 30);
    });

    await t.test("Back is F1, X passes its pages, Start is Esc", async () => {
      await repeatUntil(page, () => press(page, "PadBack"), has("The CTRL Key is for the PHASERS."), "help page");
      await repeatUntil(page, () => press(page, "PadX"), (s) => fighting(s) && !has("PHASERS.")(s), "the fight again");
      await repeatUntil(page, () => press(page, "PadStart"), has("Are You Sure?"), "the quit question");
    });

    assert.deepEqual(errors, [], "the page's console has errors");
    await page.close();
  });

  test(`${kind}: a pad plugged in while the page runs, and read only while one is there`, async (t) => {
    const browser = await launch(kind);
    t.after(() => browser.close());
    const page = await browser.browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.testPads = [];
      navigator.getGamepads = () => window.testPads.slice();
    });
    await openReady(page, server.url);
    assert.equal(await page.evaluate(() => Module.web.gamepad.reads), 0, "the page reads pads that are not there");
    await page.evaluate(plugIn, [{ id: "Late pad", mapping: "standard" }]);
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
    await page.waitForFunction(() => Module.web.gamepad.pads === 1);
    await page.evaluate(() => {
      window.testPads = [];
    });
    await page.waitForFunction(() => Module.web.gamepad.pads === 0);
    const reads = await page.evaluate(() => Module.web.gamepad.reads);
    // A displayed frame or two later the page still has not read again.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await page.evaluate(() => Module.web.gamepad.reads), reads);
    await page.close();
  });
}
