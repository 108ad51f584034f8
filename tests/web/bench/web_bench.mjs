// The page's figures in headless chromium on this machine: transfer size,
// page load to first frame, key press to the frame that shows it, and the
// CPU the page's processes take in level 1 with an idle player, paused and at
// the shell's prompt, each beside the floor: a bare page in a chromium of its
// own that puts a 640 x 480 picture on a canvas 60 times a second, measured
// over the same seconds. Prints them.
//   node tests/web/bench/web_bench.mjs    (make bench-web)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import { launch, openReady, readScreen, serve, waitForScreen, webDir } from "../support.mjs";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const ms = (n) => `${n.toFixed(1)} ms`;

// ---- transfer size ----
const files = fs.readdirSync(webDir);
let raw = 0, gzipped = 0;
for (const name of files) {
  const body = fs.readFileSync(path.join(webDir, name));
  raw += body.length;
  gzipped += zlib.gzipSync(body, { level: 9 }).length;
}
console.log(`transfer size: ${kb(raw)} (${kb(gzipped)} with gzip -9)   goal: under 1536 KB, 600 KB compressed`);

const server = await serve();
const chromium = await launch();

// ---- page load to first frame ----
const loads = [], starts = [], readies = [];
for (let i = 0; i < 7; ++i) {
  const page = await chromium.browser.newPage();
  await openReady(page, server.url + "?mute=1");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => Module.web.firstFrameAt !== null);
  const t = await page.evaluate(() => ({
    ready: Module.web.readyAt,
    start: Module.web.firstFrameAt - Module.web.startedAt,
  }));
  readies.push(t.ready);
  starts.push(t.start);
  loads.push(t.ready + t.start);
  await page.close();
}
console.log(
  `page load to first frame: ${ms(median(loads))} median of ${loads.length} ` +
    `(navigation to the start card ${ms(median(readies))}, start key to first frame ${ms(median(starts))})   goal: under 300 ms`,
);

// ---- the floor ----
// What any page that shows a changing 640 x 480 picture costs: a fresh
// ImageData put on the canvas at every animation frame.
server.extra.set(
  "floor.html",
  `<!doctype html><html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="480"></canvas>
<script>
  const context = document.getElementById("c").getContext("2d", { alpha: false });
  const image = context.createImageData(640, 480);
  const words = new Uint32Array(image.data.buffer);
  let n = 0;
  function frame() {
    words.fill(0xff000000 | (n++ & 0xff));
    context.putImageData(image, 0, 0);
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
</script></body></html>`,
);
const floor = await launch();
const floorPage = await floor.browser.newPage();
await floorPage.goto(server.url + "test/floor.html");

// ---- one game: key latency and CPU ----
// One seed and time of day, so that the level's enemy does the same from run
// to run: how busy it is decides most of the CPU. The opening is skipped: the
// game is the one played after it.
const page = await chromium.browser.newPage();
await openReady(page, server.url + "?seed=7&clock=12:00:00&skip-opening=1");
await page.keyboard.press("Enter");
await waitForScreen(page, (s) => /PHASER: 100\.0%/.test(s.rows[27] ?? ""), "the play screen");

// CPU of every chromium process, level 1 (seed 7 at 12:00:00), no key pressed.
const clockTicks = 100;
function chromiumTicks(root) {
  const all = fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p));
  const parent = new Map();
  const ticks = new Map();
  for (const pid of all) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parent.set(pid, fields[1]);
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    } catch {}
  }
  const byType = {};
  for (const pid of all) {
    for (let p = pid; p && p !== "0"; p = parent.get(p)) {
      if (p === String(root)) {
        let type = "browser";
        try {
          const m = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").match(/--type=([a-z-]+)/);
          if (m) type = m[1];
        } catch {}
        byType[type] = (byType[type] ?? 0) + (ticks.get(pid) ?? 0);
        break;
      }
    }
  }
  return byType;
}
const root = chromium.browser.process().pid;
const floorRoot = floor.browser.process().pid;
// The share of a core the page's processes take over the next `seconds`,
// and the floor's over the same seconds.
async function measureCpu(seconds, what, goal) {
  const counts = () =>
    page.evaluate(() => ({ sleeps: Module.web.sleeps, frames: Module.web.frames, busy: Module.web.busyMs }));
  const countsBefore = await counts();
  const before = chromiumTicks(root);
  const floorBefore = chromiumTicks(floorRoot);
  const wallBefore = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = chromiumTicks(root);
  const floorAfter = chromiumTicks(floorRoot);
  const elapsed = (performance.now() - wallBefore) / 1000;
  const countsAfter = await counts();
  const sleeps = countsAfter.sleeps - countsBefore.sleeps;
  const frames = countsAfter.frames - countsBefore.frames;
  const busy = (countsAfter.busy - countsBefore.busy) / 1000 / elapsed;
  const share = (from, to, type) => ((to[type] ?? 0) - (from[type] ?? 0)) / clockTicks / elapsed;
  const total = (from, to) => Object.keys(to).reduce((sum, type) => sum + share(from, to, type), 0);
  const cpu = total(before, after);
  const floorCpu = total(floorBefore, floorAfter);
  console.log(
    `CPU of the page's processes, level 1, idle player, ${what}: ${(cpu * 100).toFixed(1)} % of a core (` +
      Object.keys(after)
        .map((type) => `${type} ${(share(before, after, type) * 100).toFixed(1)} %`)
        .join(", ") +
      `; the program itself ${(busy * 100).toFixed(1)} %); the program yielded to the page ${(sleeps / elapsed).toFixed(0)} ` +
      `times a second and drew ${(frames / elapsed).toFixed(0)} pictures a second; the floor page ` +
      `${(floorCpu * 100).toFixed(1)} %: ${(cpu / floorCpu).toFixed(2)} x the floor   goal: ${goal}`,
  );
}
// The first ten seconds hold the level box's seven-second pause; then the
// enemy comes for the idle player.
await measureCpu(10, "the first 10 s (the level box, then the fight)", "under 10 %");
await measureCpu(20, "the fight in the 20 s after", "0.5 x the floor or less");
await page.keyboard.press("Pause");
await page.waitForFunction(() => Module.web.paused);
await measureCpu(10, "paused", "next to nothing");
await page.keyboard.press("KeyA");
await page.waitForFunction(() => !Module.web.paused);

// Key press to the first animation frame whose canvas shows a change in a
// region: the keydown's own time stamp to that frame's.
async function latency(press, region) {
  const waiting = page.evaluate(
    ([x, y, w, h]) =>
      new Promise((resolve) => {
        const canvas = document.getElementById("screen");
        const context = canvas.getContext("2d");
        const sx = canvas.width / Module.web.pictureSize[0];
        const sy = canvas.height / Module.web.pictureSize[1];
        const sum = () => {
          const d = context.getImageData(x * sx, y * sy, w * sx, h * sy).data;
          let s = 0;
          for (let i = 0; i < d.length; i += 4) s = (s * 31 + d[i] + d[i + 1] * 7 + d[i + 2] * 13) >>> 0;
          return s;
        };
        const base = sum();
        let pressed = null;
        window.addEventListener("keydown", (e) => { pressed = e.timeStamp; }, { once: true, capture: true });
        const frame = (at) => {
          if (pressed !== null && sum() !== base) resolve(at - pressed);
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
        window.__armed = true;
      }),
    region,
  );
  await page.waitForFunction(() => window.__armed === true);
  await page.evaluate(() => { window.__armed = false; });
  await press();
  return await waiting;
}

// The F2 prompt echoes each key at once: the host's own path from the key to
// the screen.
await page.keyboard.press("F2");
await waitForScreen(page, (s) => s.rows.some((r) => r.startsWith("> ")) || s.rows.some((r) => r === ">"), "the prompt");
await measureCpu(10, "at the shell's prompt", "next to nothing");
const echo = [];
for (let i = 0; i < 30; ++i) {
  const screen = await readScreen(page);
  const row = screen.rows.findLastIndex((r) => r.startsWith(">"));
  echo.push(await latency(() => page.keyboard.press(i % 2 ? "KeyA" : "KeyB"), [0, row * 16, 640, 16]));
}
console.log(
  `key press to the frame that shows it (F2 prompt echo): median ${ms(median(echo))}, ` +
    `max ${ms(Math.max(...echo))} over ${echo.length}   goal: at most one animation frame (17 ms)`,
);

const audio = await page.evaluate(() => Module.web.audio);
console.log(
  `audio: played 30 ms behind machine time, plus the browser's output latency of ${ms((audio.latency ?? 0) * 1000)}; ` +
    `${audio.late} buffer(s) started late and ${audio.dropped} dropped; the context rested ${audio.suspends} time(s) in silence, ` +
    `the longest wait for it to resume ${ms(audio.wakeMs)}`,
);

await page.close();
await chromium.close();
await floor.close();
await server.close();
