// What the page's tests and benchmark share: a static server for the page
// (build/web/site) on 127.0.0.1, Debian's chromium and firefox-esr driven by
// puppeteer-core (Firefox through WebDriver BiDi), the score table as the
// browser stores it, and a reader of the game's screen from a screenshot of the canvas (the console font's glyphs
// matched cell by cell, as the game drew them).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, "../..");
export const webDir = path.resolve(process.env.MARLOVEX_WEB_DIR ?? path.join(sourceDir, "build/web/site"));
// The headless program the page is compared with.
export const binary = path.resolve(process.env.MARLOVEX_BINARY ?? path.join(sourceDir, "build/test/marlovex"));

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".txt": "text/plain",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};

// Serves `root` on 127.0.0.1 at a free port; files put in `extra` (name ->
// text) are served under /test/. Returns {url, close, bytes}.
export async function serve(root = webDir) {
  const extra = new Map();
  const sent = { bytes: 0, requests: [] };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    sent.requests.push(url.pathname);
    if (url.pathname.startsWith("/test/") && extra.has(url.pathname.slice(6))) {
      const type = types[path.extname(url.pathname)] ?? "text/plain";
      response.writeHead(200, { "content-type": type, "cache-control": "no-store" });
      response.end(extra.get(url.pathname.slice(6)));
      return;
    }
    const file = path.join(root, path.normalize(url.pathname === "/" ? "/index.html" : url.pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const body = fs.readFileSync(file);
    sent.bytes += body.length;
    response.writeHead(200, {
      "content-type": types[path.extname(file)] ?? "application/octet-stream",
      "cache-control": "no-store",
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    extra,
    sent,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

function onPath(names) {
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// Debian's chromium: MARLOVEX_CHROMIUM, or chromium on the PATH.
export function chromiumPath() {
  const found = process.env.MARLOVEX_CHROMIUM ?? onPath(["chromium", "chromium-browser"]);
  if (!found) throw new Error("no chromium on the PATH (install Debian's chromium, or set MARLOVEX_CHROMIUM)");
  return found;
}

// Debian's firefox-esr: MARLOVEX_FIREFOX, or firefox-esr (or firefox) on the PATH.
export function firefoxPath() {
  const found = process.env.MARLOVEX_FIREFOX ?? onPath(["firefox-esr", "firefox"]);
  if (!found) throw new Error("no firefox-esr on the PATH (install Debian's firefox-esr, or set MARLOVEX_FIREFOX)");
  return found;
}

// The browsers every page test runs in.
export const browsers = ["chromium", "firefox"];

// Starts one of `browsers`, headless, with a profile of its own. Returns
// {browser, kind, close}.
export async function launch(kind = "chromium") {
  if (kind === "firefox") {
    const browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: firefoxPath(),
      headless: true,
      defaultViewport: { width: 1280, height: 1100 },
      extraPrefsFirefox: {
        // Nothing of the browser's own goes out while it is tested.
        "app.update.enabled": false,
        "browser.safebrowsing.malware.enabled": false,
        "browser.safebrowsing.phishing.enabled": false,
        "network.captive-portal-service.enabled": false,
        "network.connectivity-service.enabled": false,
      },
    });
    return { browser, kind, close: () => browser.close() };
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "marlovex-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    defaultViewport: { width: 1280, height: 1100 },
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, kind, close };
}

// ---- the score table as the browser keeps it ----

// The table the page keeps in IndexedDB ("/scores", store "FILE_DATA", key
// "/scores/scores.dat"), as a player's tools would see it: a Buffer, or null
// when there is none.
export async function storedTable(page) {
  const bytes = await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("/scores", 21);
        open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const get = db.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA").get("/scores/scores.dat");
          get.onerror = () => reject(get.error);
          get.onsuccess = () => {
            db.close();
            resolve(get.result ? Array.from(new Uint8Array(get.result.contents)) : null);
          };
        };
      }),
  );
  return bytes === null ? null : Buffer.from(bytes);
}

// A table of five players below zero: the game's name goes to the top
// whatever it scores.
export const belowZero = [-1, -2, -3, -4, -5].map((p) => `${p},"PILOT${-p}"\r\n`).join("");

// Puts `bytes` (a Buffer or a string) into the browser's storage as the
// table, as a player editing it there would; for a page of the same site
// that is open (its table is read when it loads).
export async function storeTable(page, bytes) {
  await page.evaluate(
    (data) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("/scores", 21);
        open.onupgradeneeded = () => {
          const files = open.result.createObjectStore("FILE_DATA");
          files.createIndex("timestamp", "timestamp", { unique: false });
        };
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const transaction = db.transaction("FILE_DATA", "readwrite");
          transaction.objectStore("FILE_DATA").put(
            { timestamp: new Date(), mode: 33188, contents: new Uint8Array(data) },
            "/scores/scores.dat",
          );
          transaction.oncomplete = () => {
            db.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
      }),
    Array.from(Buffer.from(bytes)),
  );
}

// Collects what the page says on its console that is an error.
export function watchConsole(page) {
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  return errors;
}

export async function openReady(page, url) {
  await page.goto(url);
  await awaitReady(page);
}
// The page loaded (again) and ready for the first key.
export async function awaitReady(page) {
  await page.waitForFunction(
    () => document.getElementById("prompt").textContent === "Click or press a key to start",
    { timeout: 30000 },
  );
}

// ---- reading the screen ----

// An 8-bit RGB or RGBA PNG as {width, height, rgb(x, y)}.
export function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6)) throw new Error("not an 8-bit RGB PNG");
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const prev = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = v & 0xff;
    }
  }
  return {
    width,
    height,
    rgb: (x, y) => {
      const i = (y * width + x) * channels;
      return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
    },
  };
}

// The console fonts the game draws with, as mask -> character tables.
function loadGlyphs(file, height) {
  const psf = zlib.gunzipSync(fs.readFileSync(path.join("/usr/share/consolefonts", file)));
  const byMask = new Map();
  for (let code = 255; code >= 0; --code) {
    const rows = psf.subarray(4 + code * height, 4 + (code + 1) * height);
    const key = rows.toString("hex");
    // Printable ASCII wins over look-alikes elsewhere in the code page.
    if (!byMask.has(key) || (code >= 32 && code < 127)) byMask.set(key, code);
  }
  return byMask;
}
const glyphs = { 16: loadGlyphs("default8x16.psf.gz", 16), 8: loadGlyphs("cp865-8x8.psf.gz", 8) };
// The printable characters' masks, for a cell a star was drawn over.
const printable = Object.fromEntries(
  Object.entries(glyphs).map(([height, byMask]) => [
    height,
    [...byMask].filter(([, code]) => code > 32 && code < 127).map(([key, code]) => [Buffer.from(key, "hex"), code]),
  ]),
);
function bitsApart(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; ++i) for (let v = a[i] ^ b[i]; v; v &= v - 1) ++n;
  return n;
}
// A star or a spark drawn over a letter puts a pixel or two of its own
// colour in it: the character whose mask is within two pixels of the ink's,
// when no other comes close.
function nearestPrintable(key, cellHeight) {
  const mask = Buffer.from(key, "hex");
  if (bitsApart(mask, Buffer.alloc(mask.length)) < 6) return undefined;  // a star, not a letter
  let best = null, bestApart = Infinity, nextApart = Infinity;
  for (const [glyph, code] of printable[cellHeight]) {
    const apart = bitsApart(mask, glyph);
    if (apart < bestApart) {
      nextApart = bestApart;
      bestApart = apart;
      best = code;
    } else if (apart < nextApart) {
      nextApart = apart;
    }
  }
  return bestApart <= 2 && nextApart >= bestApart + 4 ? best : undefined;
}

// The game's picture (640 x 480, 320 x 200 or the text screen's 640 x 400) as
// the page shows it: the canvas's screenshot sampled at the centre of each
// picture pixel. Returns {width, height, pixel(x, y), rows: [text]}.
// A game just started shows its first picture some sleeps later (tens of
// milliseconds, more on a busy machine): until then there is none to read.
export async function readScreen(page) {
  await page
    .waitForFunction(() => Module.web.pictureSize !== undefined, { timeout: 30000 })
    .catch(async (error) => {
      throw new Error(`the page shows no picture (${error.message}); the page: ${await pageState(page)}`);
    });
  const [width, height] = await page.evaluate(() => Module.web.pictureSize);
  const canvas = await page.$("#screen");
  const shot = decodePng(Buffer.from(await canvas.screenshot({ type: "png" })));
  const pixel = (x, y) =>
    shot.rgb(Math.floor(((x + 0.5) * shot.width) / width), Math.floor(((y + 0.5) * shot.height) / height));
  const cellHeight = width === 320 ? 8 : 16;
  const rows = [];
  for (let row = 0; row < Math.floor(height / cellHeight); ++row) {
    let text = "";
    for (let column = 0; column < width / 8; ++column) {
      const colours = [];
      for (let y = 0; y < cellHeight; ++y)
        for (let x = 0; x < 8; ++x) colours.push(pixel(column * 8 + x, row * cellHeight + y));
      text += cellText(colours, cellHeight);
    }
    rows.push(text.trimEnd());
  }
  return { width, height, pixel, rows, text: rows.join("\n") };
}

// The cell's pixels of one colour, as a font mask in hex.
function inkMask(colours, ink, cellHeight) {
  let key = "";
  for (let y = 0; y < cellHeight; ++y) {
    let bits = 0;
    for (let x = 0; x < 8; ++x) if (colours[y * 8 + x] === ink) bits |= 0x80 >> x;
    key += bits.toString(16).padStart(2, "0");
  }
  return key;
}

function cellText(colours, cellHeight) {
  const distinct = [...new Set(colours)];
  if (distinct.length === 1) return " ";
  const masks = distinct.map((ink) => inkMask(colours, ink, cellHeight));
  let found = null;
  for (const mask of masks) {
    const code = glyphs[cellHeight].get(mask);
    if (code !== undefined && (found === null || (code >= 33 && code < 127))) found = code;
  }
  for (let i = 0; found === null && i < masks.length; ++i) found = nearestPrintable(masks[i], cellHeight) ?? null;
  if (found === null) return "?";
  return found >= 32 && found < 127 ? String.fromCharCode(found) : "?";
}

// What the page's program is doing, for a failure's message.
async function pageState(page) {
  return page
    .evaluate(() => {
      const w = Module.web;
      return JSON.stringify({
        now: performance.now(),
        running: w.running(),
        paused: w.paused,
        frames: w.frames,
        lastPresent: w.lastPresent,
        presentHeld: w.presentHeld,
        sleeps: w.sleeps,
        lastSleep: w.lastSleep,
        visibility: document.visibilityState,
        focus: document.hasFocus(),
        audio: w.audio,
      });
    })
    .catch((e) => `unknown (${e.message})`);
}

// Reads the screen until `test(screen)` holds, once for each new picture
// the page shows; the last screen read goes into the failure message.
// `explain(screen)`, when given, says what of `test` the last screen missed.
export async function waitForScreen(page, test, what, timeout = 60000, explain = null) {
  const end = Date.now() + timeout;
  let screen = null;
  for (;;) {
    const frames = await page.evaluate(() => Module.web.frames);
    screen = await readScreen(page);
    if (test(screen)) return screen;
    const left = end - Date.now();
    if (left <= 0) {
      // The page as it was, for a look at what went wrong.
      const shot = path.join(os.tmpdir(), `marlovex-web-failure-${process.pid}-${Date.now()}.png`);
      await page.screenshot({ path: shot }).catch(() => {});
      const state = await pageState(page);
      const why = explain ? `\n${explain(screen)}` : "";
      throw new Error(`no ${what} on the screen (page: ${shot}); the page: ${state}${why}\nit shows:\n${screen.text}`);
    }
    // The next look is at a picture the page has shown since.
    await page
      .waitForFunction((n) => Module.web.frames > n, { timeout: left }, frames)
      .catch(() => {});
  }
}

// The headless program's end state for the same run.
export function headlessState(binary, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "marlovex-headless-"));
  try {
    const out = path.join(dir, "state.json");
    execFileSync(binary, ["--headless", ...args, "--dump-state", out], { cwd: dir, stdio: "pipe" });
    return fs.readFileSync(out, "utf8");
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
