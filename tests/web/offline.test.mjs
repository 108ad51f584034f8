// The page installable and offline: its manifest and icons as Chromium reads
// them, every file of the build kept after one visit, a reload and a game
// with the network off (DevTools' offline emulation, and a server that
// counts what it is asked meanwhile), and a new build that waits while a
// game runs and then replaces the old one whole.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { fighting, nextFrames, shipRow, waitForScreen } from "./controls.mjs";
import { awaitReady, decodePng, launch, openReady, serve, watchConsole, webDir } from "./support.mjs";

// A copy of the site, which the test changes as a new build would change it.
let site, server, chromium;
before(async () => {
  site = fs.mkdtempSync(path.join(os.tmpdir(), "marlovex-site-"));
  fs.cpSync(webDir, site, { recursive: true });
  server = await serve(site);
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
  await server?.close();
  if (site) fs.rmSync(site, { recursive: true, force: true });
});

const workerFile = () => path.join(site, "service_worker.js");
const buildOf = () => fs.readFileSync(workerFile(), "utf8").match(/var kBuild = "([^"]+)"/)[1];
// A new build as the browser sees one: another page, another worker.
function newBuild(mark) {
  const index = path.join(site, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace(/<title>[^<]*<\/title>(<meta name="build"[^>]*>)?/,
    `<title>MARLOVEX</title><meta name="build" content="${mark}">`));
  const worker = fs.readFileSync(workerFile(), "utf8").replace(/var kBuild = "[^"]+"/, `var kBuild = "marlovex-test-${mark}"`);
  fs.writeFileSync(workerFile(), worker);
  return `marlovex-test-${mark}`;
}
const markOf = (page) => page.evaluate(() => document.querySelector('meta[name="build"]')?.content ?? "first");
const kept = (page) =>
  page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      out[name] = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
    }
    return out;
  });
const offline = (session, on) =>
  session.send("Network.emulateNetworkConditions", { offline: on, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

test("the page kept for offline play, and replaced by a new build", async (t) => {
  const page = await chromium.browser.newPage();
  const errors = watchConsole(page);
  const session = await page.createCDPSession();
  await openReady(page, server.url);

  await t.test("the manifest names the game, full screen and landscape, with the game's icons", async () => {
    const manifest = await session.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, [], "Chromium finds fault with the manifest");
    const data = JSON.parse(manifest.data);
    assert.equal(data.name, "MARLOVEX");
    assert.ok(["fullscreen", "standalone"].includes(data.display), data.display);
    assert.equal(data.orientation, "landscape");
    const sizes = [];
    for (const icon of data.icons) {
      const png = decodePng(fs.readFileSync(path.join(site, icon.src)));
      const [w, h] = icon.sizes.split("x").map(Number);
      assert.deepEqual([png.width, png.height], [w, h], icon.src);
      sizes.push(w);
      // The dark disc of space: its middle is not the page's background,
      // its corners are clear.
      assert.notEqual(png.rgb(Math.floor(w / 2), Math.floor(h / 4)), 0x111111);
    }
    assert.ok(sizes.includes(192) && sizes.includes(512), `icons of ${sizes}`);
  });

  const first = buildOf();
  await t.test("one visit keeps every file of the build, in one cache named for it", async () => {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null && Module.web.offline.state === "kept");
    const files = fs
      .readdirSync(site, { recursive: true })
      .filter((f) => fs.statSync(path.join(site, f)).isFile() && f !== "service_worker.js")
      .sort();
    assert.deepEqual(await kept(page), { [first]: files });
  });

  await t.test("offline, the page reloads and plays", async () => {
    await offline(session, true);
    const asked = server.sent.requests.length;
    await openReady(page, `${server.url}?seed=7&clock=12:00:00&skip-opening=1`);
    await page.keyboard.press("Enter");
    const fight = await waitForScreen(page, fighting, "the play screen", 60000);
    // The ship flies up while the arrow is held.
    await page.keyboard.down("ArrowLeft");
    try {
      await waitForScreen(page, (s) => shipRow(s) < shipRow(fight) - 10, "the ship moved up, offline", 30000);
    } finally {
      await page.keyboard.up("ArrowLeft");
    }
    assert.deepEqual(server.sent.requests.slice(asked), [], "the page asked the network while offline");
  });

  await t.test("a new build waits while a game runs, and on the player's word replaces the old one", async () => {
    await offline(session, false);
    const second = newBuild("second");
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => Module.web.offline.state === "waiting");
    // Both builds are kept while the old one still serves the game.
    assert.deepEqual(Object.keys(await kept(page)).sort(), [first, second].sort());
    assert.equal(await page.evaluate(() => Module.web.running()), true);
    await nextFrames(page, 10);
    assert.equal(await page.$eval("#update", (b) => b.hidden), false);
    await Promise.all([page.waitForNavigation(), page.click("#update")]);
    await awaitReady(page);
    assert.equal(await markOf(page), "second");
    assert.deepEqual(Object.keys(await kept(page)), [second]);
    await page.waitForFunction(() => Module.web.offline.state === "kept");
  });

  await t.test("at the start card a new build takes over at once, and stays offline", async () => {
    const third = newBuild("third");
    // The browser looks for a new worker at every visit.
    await page.goto(server.url);
    await page.waitForFunction(() => document.querySelector('meta[name="build"]')?.content === "third", { timeout: 30000 });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    assert.deepEqual(Object.keys(await kept(page)), [third]);
    await offline(session, true);
    await openReady(page, server.url);
    assert.equal(await markOf(page), "third");
    await offline(session, false);
  });

  assert.deepEqual(errors, [], "the page's console has errors");
  await page.close();
});
