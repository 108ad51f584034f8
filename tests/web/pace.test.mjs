// The page keeps the reference machine's pace in Firefox as in Chromium, with
// and without sound: the four games play side by side on this machine, so a
// busy machine slows them alike, and each browser's time from the start to
// the demonstration's key prompt is held against Chromium's. A browser that
// gives no sound (headless Firefox has no audio device) keeps only the sound
// that can still play: what waits for the audio device stays bounded.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launch, openReady, serve, waitForScreen, watchConsole } from "./support.mjs";

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server?.close();
});

// Real time from the start key to the demonstration's "Hit Any Key" prompt,
// and the page's sound figures then.
// Each game has a browser of its own: a tab behind another is hidden, and a
// hidden page pauses its game.
async function toPrompt(kind, query) {
  const browser = await launch(kind);
  try {
    const page = await browser.browser.newPage();
    const errors = watchConsole(page);
    await openReady(page, `${server.url}?seed=7&clock=12:00:00${query}`);
    await page.keyboard.press("Enter");
    const prompt = (s) => s.text.includes("Hit Any Key to Continue...");
    await waitForScreen(page, prompt, `${kind}: the demonstration's prompt`, 240000);
    const figures = await page.evaluate(() => ({
      seconds: (performance.now() - Module.web.startedAt) / 1000,
      busy: Module.web.busyMs / 1000,
      overslept: Module.web.oversleptMs / 1000,
      sleeps: Module.web.sleeps,
      audio: { ...Module.web.audio },
      note: document.getElementById("note")?.textContent,
    }));
    return { kind, query, errors, ...figures };
  } finally {
    await browser.close();
  }
}

test("Firefox plays at Chromium's pace, with and without sound, and its sound waits boundedly", async () => {
  const runs = await Promise.all([
    toPrompt("chromium", ""),
    toPrompt("firefox", ""),
    toPrompt("chromium", "&mute=1"),
    toPrompt("firefox", "&mute=1"),
  ]);
  const report = runs
    .map(
      (r) =>
        `${r.kind}${r.query}: ${r.seconds.toFixed(1)} s (the program ran ${r.busy.toFixed(1)} s in ` +
        `${r.sleeps} slices, woken ${r.overslept.toFixed(1)} s late)`,
    )
    .join(", ");
  console.log(`to the demonstration's prompt: ${report}`);
  for (const r of runs) assert.deepEqual(r.errors, [], `${r.kind}${r.query}: the console has errors`);
  const [chromium, firefox, chromiumMute, firefoxMute] = runs;
  for (const [fast, other] of [[chromium, firefox], [chromiumMute, firefoxMute]]) {
    assert.ok(
      Math.abs(other.seconds - fast.seconds) <= 0.1 * fast.seconds,
      `Firefox is off Chromium's pace by more than 10 %: ${report}`,
    );
  }
  // At most what the host's delay and one buffer hold ever waits for the
  // device (half a second is ten times that); a browser without sound drops
  // the rest.
  for (const r of [chromium, firefox]) {
    assert.ok(r.audio.mostWaiting <= 24000, `${r.kind}: ${r.audio.mostWaiting} samples waited at once`);
    assert.ok(r.audio.sounding > 0, `${r.kind}: the theme made no sound`);
  }
  if (firefox.audio.contextState !== "running") {
    assert.ok(firefox.audio.dropped > 0, "the sound Firefox could not play was kept");
    assert.match(firefox.note, /gives the page no sound/);
  }
  assert.equal(chromium.audio.contextState === "running" || chromium.audio.contextState === "suspended", true);
  assert.doesNotMatch(chromium.note, /no sound/);
});
