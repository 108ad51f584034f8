// The page on a phone's touch screen (Chromium's touch emulation, fingers
// through its DevTools protocol): the controls beside the picture, a tap
// through the opening, moving while firing with two fingers, the hot keys,
// and the name typed on the phone's own keyboard; and no controls where
// there is no touch.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  Fingers,
  boxOf,
  centre,
  fighting,
  has,
  nextFrames,
  panel,
  readPanel,
  readScreen,
  repeatUntil,
  shipRow,
  waitForScreen,
} from "./controls.mjs";
import { belowZero, launch, openReady, serve, watchConsole } from "./support.mjs";

let server, chromium;
before(async () => {
  server = await serve();
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

// A phone of `width` x `height` CSS pixels, two device pixels to a CSS
// pixel: on the 390-wide phone the picture is whole and sharp there (640
// device pixels), so the test reads the game's screen off it.
async function phone(width, height) {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const session = await page.createCDPSession();
  await session.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  return { page, session, fingers: new Fingers(session) };
}

const inside = (inner, outer) =>
  inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;

test("a game on a phone's touch screen, from the start card to the score table", async (t) => {
  const { page, session, fingers } = await phone(390, 844);
  const errors = watchConsole(page);
  // A fixed game, twice as fast as real time: the opening takes half its
  // minute.
  await openReady(page, `${server.url}?seed=1701&clock=21:30:00&pace=2`);
  await page.evaluate((records) => FS.writeFile("/scores/scores.dat", records), belowZero);

  const tapUntil = (at, test, what) => repeatUntil(page, () => fingers.tap(at.x, at.y), test, what);

  await t.test("the controls are on the page before any touch, below the picture, none over it", async () => {
    assert.equal(await page.evaluate(() => Module.web.touch.shown), true);
    const view = await boxOf(page, "#view");
    const labels = await page.$$eval(".touch button", (all) => all.map((b) => b.textContent));
    for (const label of ["\u25B2", "\u25BC", "Phasers", "Photon", "Beam", "Power", "Pause", "Esc", "F1"])
      assert.ok(labels.includes(label), `no button ${label}: ${labels}`);
    const buttons = await page.$$eval(".touch button", (all) =>
      all.map((b) => {
        const r = b.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      }),
    );
    for (const b of buttons) {
      assert.ok(apart(b, view), `a button over the picture: ${JSON.stringify(b)} and ${JSON.stringify(view)}`);
      assert.ok(b.top >= view.bottom, "upright, the buttons are below the picture");
      assert.ok(b.right <= 390.5 && b.bottom <= 844.5, `a button off the screen: ${JSON.stringify(b)}`);
      assert.ok(b.right - b.left >= 44 && b.bottom - b.top >= 40, `a button too small for a finger: ${JSON.stringify(b)}`);
    }
  });

  await t.test("a tap on the card starts the game", async () => {
    const card = await centre(page, "#prompt");
    await fingers.tap(card.x, card.y);
    await waitForScreen(page, has("M A R L O V E X  Version 1.5"), "title");
  });

  await t.test("the picture stays in its place above the controls", async () => {
    const picture = await boxOf(page, "#screen");
    const view = await boxOf(page, "#view");
    assert.ok(inside(picture, view), `the picture ${JSON.stringify(picture)} is outside its place ${JSON.stringify(view)}`);
    assert.ok(picture.width >= 300, `the picture is only ${picture.width} wide`);
    const footer = await boxOf(page, "footer");
    for (const button of await page.$$(".touch button")) {
      const b = await button.boundingBox();
      assert.ok(apart({ left: b.x, top: b.y, right: b.x + b.width, bottom: b.y + b.height }, footer),
        `the footer ${JSON.stringify(footer)} covers a button`);
    }
  });

  await t.test("a tap on the picture passes the demonstration's key prompt", async () => {
    await waitForScreen(page, has("Hit Any Key to Continue..."), "the end of the demonstration", 60000);
    const picture = await centre(page, "#screen");
    await fingers.tap(picture.x, picture.y);
    // The level's box waits for its seconds or a key; a tap ends it too.
    await waitForScreen(page, has("Get Ready Captain!"), "the level's box");
    await fingers.tap(picture.x, picture.y);
    await waitForScreen(page, fighting, "the play screen");
  });

  await t.test("F1 shows the help, a tap returns; Pause holds the game until a tap", async () => {
    const f1 = await centre(page, 'button[data-code="F1"]');
    const picture = await centre(page, "#screen");
    // F1 is lost while the enemy attacks (its key trap is off then), as on
    // the old PC: it is touched until the help shows.
    await tapUntil(f1, has("The CTRL Key is for the PHASERS."), "help page");
    await fingers.tap(picture.x, picture.y);
    await fingers.tap(picture.x, picture.y);
    await waitForScreen(page, (s) => fighting(s) && !has("PHASERS.")(s), "the fight again");
    const pause = await centre(page, 'button[data-code="Pause"]');
    await fingers.tap(pause.x, pause.y);
    await page.waitForFunction(() => Module.web.paused === true);
    await fingers.tap(picture.x, picture.y);
    await page.waitForFunction(() => Module.web.paused === false);
    await waitForScreen(page, fighting, "the fight after the pause");
  });

  await t.test("two fingers: one holds the ship's up button, the other fires the phasers", async () => {
    const start = { phasers: (await readPanel(page)).phasers };
    const before = await readScreen(page);
    start.row = shipRow(before);
    const up = await centre(page, 'button[data-code="ArrowLeft"]');
    const fire = await centre(page, 'button[data-code="ControlLeft"]');
    // The up button held, the PC repeats the arrow; each touch of the
    // phasers is a press of Ctrl (the game fires on every second one, and
    // not while the enemy attacks), while the other finger stays down.
    await fingers.press(2, up.x, up.y);
    let now = before, fired = false, moved = false;
    try {
      for (let i = 0; i < 200 && !(fired && moved); ++i) {
        await fingers.press(1, fire.x, fire.y);
        if (i === 0)
          assert.deepEqual(await page.$$eval(".touch button.held", (all) => all.map((b) => b.dataset.code).sort()), [
            "ArrowLeft",
            "ControlLeft",
          ]);
        await nextFrames(page, 2);
        await fingers.lift(1);
        await nextFrames(page, 4);
        now = await readScreen(page);
        fired ||= panel(now).phasers < start.phasers;
        moved ||= shipRow(now) < start.row - 10;
      }
    } finally {
      await fingers.lift(2);
    }
    assert.ok(fired, `the phasers never fired: ${panel(now).row}`);
    assert.ok(moved, `the ship stayed at row ${shipRow(now)} (from ${start.row})`);
    assert.deepEqual(await page.$$eval(".touch button.held", (all) => all.length), 0);
  });

  await t.test("a finger sliding from up to down moves the ship down", async () => {
    const up = await centre(page, 'button[data-code="ArrowLeft"]');
    const down = await centre(page, 'button[data-code="ArrowRight"]');
    const from = shipRow(await readScreen(page));
    await fingers.press(3, up.x, up.y);
    await fingers.move(3, down.x, down.y);
    assert.deepEqual(await page.$$eval(".touch button.held", (all) => all.map((b) => b.dataset.code)), ["ArrowRight"]);
    try {
      await waitForScreen(page, (s) => shipRow(s) > from + 10, "the ship moved down", 30000, (s) => `row ${shipRow(s)} from ${from}`);
    } finally {
      await fingers.lift(3);
    }
  });

  await t.test("Esc, then y and a name on the phone's keyboard, into the table", async () => {
    const esc = await centre(page, 'button[data-code="Escape"]');
    await tapUntil(esc, has("Are You Sure?"), "the quit question");
    const keyboard = await centre(page, "#keyboard");
    await fingers.tap(keyboard.x, keyboard.y);
    assert.equal(await page.evaluate(() => document.activeElement.id), "typing", "the phone's keyboard did not come up");
    // What a phone's keyboard sends: text put in the field, no key codes.
    await session.send("Input.insertText", { text: "y" });
    await waitForScreen(page, has("YOUR NAME:"), "the name entry");
    await session.send("Input.insertText", { text: "Tox" });
    // Its Backspace has no physical key either.
    await session.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key: "Backspace", code: "", windowsVirtualKeyCode: 8 });
    await session.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Backspace", code: "", windowsVirtualKeyCode: 8 });
    // A shifted digit, a letter the PC has not (named, and nothing typed),
    // and the phone's own apostrophe.
    await session.send("Input.insertText", { text: "u!\u00e9\u2019hme" });
    const table = await waitForScreen(page, has("HIGH SCORES!!"), "the high score table");
    assert.match(await page.$eval("#status", (e) => e.textContent), /no \u201C\u00e9\u201D/);
    assert.match(table.text, /TOU!'HME +[\d,]+/);
    await page.waitForFunction(() => Module.web.persisted > 0);
    const stored = await page.evaluate(() => new TextDecoder().decode(FS.readFile("/scores/scores.dat")));
    assert.match(stored, /"Tou!'hme"/);
  });

  await t.test("a tap leaves the table, another the closing screen", async () => {
    const picture = await centre(page, "#screen");
    await fingers.tap(picture.x, picture.y);
    await page.waitForFunction(() => Module.web.closing === true);
    await fingers.tap(picture.x, picture.y);
    await page.waitForFunction(() => Module.web.ended !== null);
  });

  assert.deepEqual(errors, [], "the page's console has errors");
  await page.close();
});

test("turned on its side, the phone has the controls beside the picture", async () => {
  const { page, fingers } = await phone(844, 390);
  await openReady(page, `${server.url}?pace=4`);
  // In a game the page gives the picture all the room it can.
  const card = await centre(page, "#prompt");
  await fingers.tap(card.x, card.y);
  await page.waitForFunction(() => Module.web.frames > 0 && document.body.classList.contains("running"));
  const view = await boxOf(page, "#view");
  const move = await boxOf(page, ".touch-move");
  const fire = await boxOf(page, ".touch-fire");
  assert.ok(move.right <= view.left + 0.5, `the ship's buttons ${JSON.stringify(move)} are not left of the picture ${JSON.stringify(view)}`);
  assert.ok(fire.left >= view.right - 0.5, `the weapons ${JSON.stringify(fire)} are not right of the picture ${JSON.stringify(view)}`);
  assert.ok(view.width >= 400, `the picture's place is only ${view.width} wide`);
  const footer = await boxOf(page, "footer");
  for (const button of await page.$$(".touch button")) {
    const b = await button.boundingBox();
    const box = { left: b.x, top: b.y, right: b.x + b.width, bottom: b.y + b.height };
    assert.ok(apart(box, footer), `the footer ${JSON.stringify(footer)} covers a button at ${JSON.stringify(box)}`);
    assert.ok(box.bottom <= 390.5 && box.right <= 844.5, `a button off the screen: ${JSON.stringify(box)}`);
  }
  await page.close();
});

test("without a touch screen the page has no touch controls", async () => {
  const page = await chromium.browser.newPage();
  await openReady(page, server.url);
  assert.equal(await page.evaluate(() => Module.web.touch.shown), false);
  assert.equal(await page.$(".touch"), null);
  assert.equal(await page.$("#stage"), null);
  await page.close();
});
