// The page plays the key scripts that every build must play alike
// (tests/cross: the scenario scripts and a whole game of the test pilot at
// every difficulty) to the same end state as the headless program of this
// machine, which the other CPUs' builds match in their own tests.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { binary, headlessState, launch, openReady, serve, sourceDir, watchConsole } from "./support.mjs";

// Machine time may run this many times as fast as real time: more than the
// page manages, so that what bounds it is the browser's timer between two of
// the game's waits.
const kPace = 2000;
// Cases played side by side, each browser one at a time.
const kAtOnce = 2;

// A case's options from its "replay with:" line, as the page's URL
// parameters; an option the page cannot take fails the case rather than
// being dropped.
const kValues = { "--seed": "seed", "--clock": "clock", "--speed": "speed", "--until": "until" };
const kSwitches = { "--test-card": "test-card", "--skip-opening": "skip-opening", "--no-shell": "no-shell" };
const kDesktopOnly = new Set(["--headless", "--no-config"]);
function readCase(file) {
  const text = fs.readFileSync(file, "utf8");
  const line = text.match(/^# replay with: marlovex (.*) --script /m);
  assert.ok(line, `${file} has no "replay with: marlovex ... --script" line`);
  const options = line[1].split(/\s+/);
  const params = new URLSearchParams();
  for (let i = 0; i < options.length; ++i) {
    const o = options[i];
    if (kValues[o]) params.set(kValues[o], options[++i]);
    else if (kSwitches[o]) params.set(kSwitches[o], "1");
    else assert.ok(kDesktopOnly.has(o), `the page has no parameter for ${o} (${path.basename(file)})`);
  }
  return { name: path.basename(file, ".txt"), text, params, options: options.filter((o) => o !== "--headless") };
}

let server, casesDir;
const browsers = [];
before(async () => {
  casesDir = fs.mkdtempSync(path.join(os.tmpdir(), "marlovex-cases-"));
  const pilotRecord = path.join(path.dirname(binary), "pilot_record");
  execFileSync(path.join(sourceDir, "tests/cross/cases.sh"), [casesDir, pilotRecord], { stdio: "pipe" });
  server = await serve();
  // A browser for each case played at a time: faster than real time a game
  // spends most of its time in the page's timers between its waits, and one
  // browser's pages share those.
  for (let i = 0; i < kAtOnce; ++i) browsers.push(await launch());
});
after(async () => {
  for (const b of browsers) await b.close();
  await server?.close();
  if (casesDir) fs.rmSync(casesDir, { recursive: true, force: true });
});

// The end state of one case in a page of a browser context of its own, so
// that no case sees another's score table in the browser's storage.
async function pageState(chromium, c) {
  const context = await chromium.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const errors = watchConsole(page);
    server.extra.set(`${c.name}.txt`, c.text);
    const params = new URLSearchParams(c.params);
    params.set("script", `/test/${c.name}.txt`);
    params.set("dump-state", "1");
    params.set("pace", String(kPace));
    // The pages play side by side, none of them the one in front: a page
    // that pauses when it loses the keyboard would wait for a key.
    params.set("no-pause-on-focus-loss", "1");
    await openReady(page, `${server.url}?${params}`);
    await page.keyboard.press("Enter");
    // Polled: a page in the background gets no animation frames. The
    // closing screen stays until a key, as on the old PC (headless, the
    // program ends there).
    const polled = { timeout: 240000, polling: 200 };
    await page.waitForFunction(() => Module.web.ended !== null || Module.web.closing === true, polled);
    if (await page.evaluate(() => Module.web.ended === null)) await page.keyboard.press("Space");
    await page.waitForFunction(() => Module.web.ended !== null, polled);
    const state = await page.evaluate(() => Module.web.state);
    // Faster than real time the table's save of the last second and the
    // closing screen's save can meet in one turn of the page, which
    // Emscripten's file system warns of; the table is kept all the same.
    const real = errors.filter((e) => !/FS\.syncfs operations in flight at once/.test(e));
    assert.deepEqual(real, [], `${c.name}: the page's console has errors: ${real.join(" | ")}`);
    return state;
  } finally {
    await context.close();
  }
}

test("every cross case ends in the page in the same state as headless", async (t) => {
  const files = fs.readdirSync(casesDir).filter((f) => f.endsWith(".txt")).sort();
  assert.ok(files.some((f) => f.startsWith("pilot-")), "no pilot games among the cases");
  const cases = files.map((f) => readCase(path.join(casesDir, f)));
  const queue = [...cases];
  const results = new Map();
  await Promise.all(
    browsers.map(async (chromium) => {
      for (let c; (c = queue.shift()); ) results.set(c.name, await pageState(chromium, c));
    }),
  );
  for (const c of cases) {
    await t.test(c.name, () => {
      const expected = headlessState(binary, [...c.options, "--script", path.join(casesDir, `${c.name}.txt`)]);
      assert.match(expected, /"exitReason": "(until|program-end)"/);
      assert.equal(results.get(c.name), expected);
    });
  }
});
