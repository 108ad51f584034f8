// The score table in the browser's storage: two tabs of the page finishing
// their games one after the other both keep their entries, as two games in
// one directory do; a damaged stored table is told on the start card before
// the game is played, and "Start a new table" mends it. In Chromium and
// Firefox.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { has } from "./controls.mjs";
import {
  belowZero,
  browsers,
  launch,
  openReady,
  serve,
  storedTable,
  storeTable,
  waitForScreen,
  watchConsole,
} from "./support.mjs";

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

// With players below zero (belowZero), a game that scores nothing still goes
// to the top, and so does the next one, below it.
// A tab behind the other must not pause its game here: both wait at their
// name entry while the other is played.
const game = "?seed=1&clock=10:00:00&skip-opening=1&no-pause-on-focus-loss=1";

// From the start card to the end of the game: Esc in the level box, and yes.
async function quitGame(page) {
  await page.bringToFront();
  await page.keyboard.press("Enter");
  await waitForScreen(page, has("Get Ready"), "the level box");
  await page.keyboard.press("Escape");
  await waitForScreen(page, has("Are You Sure?"), "the quit question");
  await page.keyboard.press("KeyY");
}
async function toNameEntry(page) {
  await quitGame(page);
  await waitForScreen(page, has("YOUR NAME:"), "the name entry");
}
async function enterName(page, name) {
  await page.bringToFront();
  const kept = await page.evaluate(() => Module.web.persisted);
  await page.keyboard.type(name);
  const table = await waitForScreen(page, has("HIGH SCORES!!"), "the high score table");
  await page.waitForFunction((n) => Module.web.persisted > n, {}, kept);
  return table;
}

for (const kind of browsers) {
  test(`${kind}: two tabs finishing their games both keep their entries`, async () => {
    const browser = await launch(kind);
    try {
      const first = await browser.browser.newPage();
      await openReady(first, server.url);
      await storeTable(first, belowZero);
      const a = first, b = await browser.browser.newPage();
      const errors = [watchConsole(a), watchConsole(b)];
      // A tab behind another loads slowly, if at all: each is loaded in front.
      await a.bringToFront();
      await openReady(a, server.url + game);
      await b.bringToFront();
      await openReady(b, server.url + game);
      // B is open, its table read, before A's game ends.
      await toNameEntry(a);
      await toNameEntry(b);
      const tableA = await enterName(a, "aaaaaaaa");
      assert.match(tableA.text, /AAAAAAAA/);
      assert.match((await storedTable(a)).toString("latin1"), /"aaaaaaaa"/);
      const tableB = await enterName(b, "bbbbbbbb");
      assert.match(tableB.text, /AAAAAAAA[\s\S]*BBBBBBBB/, "B's table lost A's entry");
      const stored = (await storedTable(b)).toString("latin1");
      assert.match(stored, /^0,"aaaaaaaa"\r\n0,"bbbbbbbb"\r\n-1,"PILOT1"\r\n/);
      // A new page reads both.
      await a.bringToFront();
      await openReady(a, server.url);
      const read = await a.evaluate(() => new TextDecoder().decode(FS.readFile("/scores/scores.dat")));
      assert.match(read, /"aaaaaaaa"[\s\S]*"bbbbbbbb"/);
      assert.deepEqual(errors.flat(), [], "the pages' consoles have errors");
    } finally {
      await browser.close();
    }
  });

  test(`${kind}: a damaged stored table is told on the start card, and a new table mends it`, async (t) => {
    const browser = await launch(kind);
    try {
      const page = await browser.browser.newPage();
      await openReady(page, server.url);
      const damaged = [
        { what: "a number too large", bytes: '99999999999,"pilot"\r\n', number: 6 },
        { what: "a cut record", bytes: '142,"aaaaaaaa"\r\n77', number: 62 },
        { what: "an unclosed quote", bytes: '142,"aaaaaaaa\r\n', number: 62 },
        { what: "binary", bytes: Buffer.from([0x00, 0xff, 0x13, 0x88, 0x2c, 0x22, 0x41, 0x22]), number: 75 },
        { what: "larger than any table", bytes: `10,"${"x".repeat(70000)}"\r\n`, number: 75 },
      ];
      for (const c of damaged) {
        await t.test(c.what, async () => {
          await storeTable(page, c.bytes);
          await openReady(page, server.url);
          const notice = await page.$eval("#damaged", (e) => ({ hidden: e.hidden, text: e.textContent }));
          assert.equal(notice.hidden, false, `no notice for ${c.what}`);
          assert.match(notice.text, new RegExp(`damaged \\(error ${c.number}\\)`));
          assert.match(notice.text, /Download it/);
          assert.match(notice.text, /Start a new table/);
        });
      }

      await t.test("played anyway, the game ends on its own error screen, and the card tells it again", async () => {
        await storeTable(page, '142,"aaaaaaaa\r\n');
        await openReady(page, server.url + game);
        const errors = watchConsole(page);
        // The game reads the table as the score screen opens.
        await quitGame(page);
        const screen = await waitForScreen(page, has("Please write the error number down"), "the error screen");
        assert.match(screen.text, /reference: +62/);
        assert.match(screen.text, /delete the SCORES\.DAT file/);
        // A key ends the error screen, and the next the program, which
        // leaves that screen on display until then.
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => Module.web.closing === true);
        await page.keyboard.press("Enter");
        await page.waitForFunction(() => Module.web.ended !== null);
        assert.equal(await page.$eval("#damaged", (e) => e.hidden), false);
        assert.match((await storedTable(page)).toString("latin1"), /^142,"aaaaaaaa\r\n$/, "the damaged table changed");
        // The game said so on the console; nothing else did.
        assert.ok(errors.every((e) => /scores\.dat/i.test(e)), errors.join("\n"));
      });

      await t.test('"Start a new table" forgets the damaged one; the next game starts a new table', async () => {
        await openReady(page, server.url + game);
        const errors = watchConsole(page);
        await page.click("#new-table");
        await page.waitForFunction(() => document.getElementById("damaged").hidden);
        assert.equal(await storedTable(page), null);
        // The card is still there: the button did not start the game.
        assert.equal(await page.$eval("#card", (e) => e.hidden), false);
        await toNameEntry(page);
        // The new table is the game's default one: four entries of 0 shown,
        // and this game's 0 below them in the fifth record.
        await enterName(page, "newtable");
        const stored = (await storedTable(page)).toString("latin1");
        assert.match(stored, /^(0,"\xB1{8}"\r\n){4}0,"newtable"\r\n$/);
        assert.deepEqual(errors, []);
      });
    } finally {
      await browser.close();
    }
  });
}
