// The picture keeps its room and stays sharp at the sizes players have: whole
// multiples wherever they fit (the header and the footer give way on small
// windows), a smooth fit only below the picture's own size, as on a phone.
// In Chromium and Firefox.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { browsers, decodePng, launch, openReady, serve, waitForScreen, watchConsole } from "./support.mjs";

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

// The sixteen colours of the VGA's default palette: a picture shown in whole
// multiples has no other.
const palette = new Set([
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
]);

const sizes = [
  { window: [800, 600], picture: [640, 480], sharp: true },
  { window: [1280, 720], picture: [640, 480], sharp: true },
  { window: [1920, 1080], picture: [1280, 960], sharp: true },
  { window: [390, 844], picture: [390, 293], sharp: false },
];

for (const kind of browsers) {
  test(`${kind}: the picture at 800 x 600, 1280 x 720, 1920 x 1080 and on a phone`, async (t) => {
    const browser = await launch(kind);
    try {
      const page = await browser.browser.newPage();
      const errors = watchConsole(page);
      await openReady(page, `${server.url}?seed=7&clock=12:00:00&skip-opening=1&mute=1`);
      await page.keyboard.press("Enter");
      await waitForScreen(page, (s) => /SHIELD/.test(s.rows[27] ?? ""), "the play screen");
      for (const size of sizes) {
        await t.test(size.window.join(" x "), async () => {
          const [width, height] = size.window;
          await page.setViewport({ width, height });
          const placed = () =>
            page.evaluate(() => {
              const r = document.getElementById("screen").getBoundingClientRect();
              return [Math.round(r.width), Math.round(r.height)];
            });
          await page
            .waitForFunction(
              ([w, h]) => {
                const r = document.getElementById("screen").getBoundingClientRect();
                return Math.abs(r.width - w) <= 1 && Math.abs(r.height - h) <= 1;
              },
              { timeout: 10000 },
              size.picture,
            )
            .catch(async () => assert.fail(`the picture is ${(await placed()).join(" x ")}, not ${size.picture.join(" x ")}`));
          const shown = await page.evaluate(() => {
            const canvas = document.getElementById("screen");
            const r = canvas.getBoundingClientRect();
            return {
              left: r.left, top: r.top, right: r.right, bottom: r.bottom,
              rendering: canvas.style.imageRendering,
              innerWidth, innerHeight,
            };
          });
          // All of it in the window.
          assert.ok(shown.left >= 0 && shown.top >= 0, JSON.stringify(shown));
          assert.ok(shown.right <= shown.innerWidth && shown.bottom <= shown.innerHeight, JSON.stringify(shown));
          assert.equal(shown.rendering, size.sharp ? "pixelated" : "auto");
          if (size.sharp) {
            const shot = decodePng(Buffer.from(await (await page.$("#screen")).screenshot({ type: "png" })));
            const strangers = new Set();
            for (let y = 0; y < shot.height; y += 3)
              for (let x = 0; x < shot.width; x += 3) if (!palette.has(shot.rgb(x, y))) strangers.add(shot.rgb(x, y));
            assert.equal(strangers.size, 0, `colours of a filtered picture: ${[...strangers].slice(0, 8).map((c) => c.toString(16))}`);
          }
        });
      }
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  });
}
