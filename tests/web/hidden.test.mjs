// A tab put behind another pauses the game as the desktop window does when it
// loses the keyboard: in the fight the machine stands still while the tab is
// hidden and the sound stops; a key plays on. In the command shell's prompt
// the game is not paused. In Chromium and Firefox.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { browsers, launch, openReady, readScreen, serve, waitForScreen, watchConsole } from "./support.mjs";

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

const machine = (page) =>
  page.evaluate(() => ({
    generation: Module.web.generation,
    sleeps: Module.web.sleeps,
    paused: Module.web.paused,
    visibility: document.visibilityState,
    audio: { ...Module.web.audio },
  }));
// The program's sleeps go on in a hidden tab (the browser wakes it about once
// a second): `n` more of them is a stretch of real time the game had to run.
async function sleepsPass(page, n) {
  const from = (await machine(page)).sleeps;
  await page.waitForFunction((m) => Module.web.sleeps >= m, { polling: 100, timeout: 60000 }, from + n);
}

for (const kind of browsers) {
  test(`${kind}: a hidden tab pauses the fight and is silent, the shell's prompt runs on`, async (t) => {
    const browser = await launch(kind);
    try {
      const page = await browser.browser.newPage();
      const errors = watchConsole(page);
      await openReady(page, `${server.url}?seed=7&clock=12:00:00&skip-opening=1`);
      await page.keyboard.press("Enter");
      const fight = (s) => /SHIELD/.test(s.rows[27] ?? "") && !s.text.includes("Get Ready");
      await waitForScreen(page, fight, "the fight after the level box");
      const other = await browser.browser.newPage();

      await t.test("hidden in the fight: paused, the machine stands still, nothing sounds", async () => {
        await other.bringToFront();
        await page.waitForFunction(() => document.visibilityState === "hidden" && Module.web.paused, {
          polling: 100,
        });
        const hidden = await machine(page);
        await sleepsPass(page, 8);
        const later = await machine(page);
        assert.equal(later.generation, hidden.generation, "the game drew while its tab was hidden");
        assert.equal(later.paused, true);
        assert.equal(later.audio.playing, 0, "sound plays in the hidden tab");
        assert.equal(later.audio.waiting, 0, "sound waits in the hidden tab");
        if (later.audio.contextState !== "none") assert.notEqual(later.audio.contextState, "running");
      });

      await t.test("shown again it waits for a key, which plays on", async () => {
        await page.bringToFront();
        await page.waitForFunction(() => document.visibilityState === "visible", { polling: 100 });
        const shown = await machine(page);
        await sleepsPass(page, 4);
        assert.equal((await machine(page)).generation, shown.generation, "the game went on without a key");
        assert.match(await page.$eval("#note", (e) => e.textContent), /Paused/);
        await page.keyboard.press("KeyA");
        await page.waitForFunction((g) => !Module.web.paused && Module.web.generation > g, {}, shown.generation);
        assert.doesNotMatch(await page.$eval("#note", (e) => e.textContent), /Paused/);
      });

      await t.test("hidden at the shell's prompt: not paused, the prompt takes the next line", async () => {
        await page.keyboard.press("F2");
        await waitForScreen(page, (s) => s.rows.some((r) => r.startsWith(">")), "the shell's prompt");
        await other.bringToFront();
        await page.waitForFunction(() => document.visibilityState === "hidden", { polling: 100 });
        await sleepsPass(page, 3);
        assert.equal((await machine(page)).paused, false);
        await page.bringToFront();
        await page.keyboard.type("exit");
        await page.keyboard.press("Enter");
        await waitForScreen(page, (s) => /SHIELD/.test(s.rows[27] ?? ""), "the fight after the shell");
        assert.equal((await machine(page)).paused, false);
      });
      assert.deepEqual(errors, [], "the page's console has errors");
    } finally {
      await browser.close();
    }
  });
}
