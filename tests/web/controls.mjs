// What the page's tests share beyond the page itself: text looked for on
// the screen, the play screen's panel and the player's ship read from it,
// fingers on a touch screen through Chromium's DevTools protocol, and a key
// given again until the screen shows that the game took it.
import { readScreen, waitForScreen } from "./support.mjs";

export const has = (text) => (screen) => screen.text.includes(text);

// The panel's figures: shields and phasers as "###.#%", the photons and the
// score.
export function panel(screen) {
  const row = screen.rows[27] ?? "";
  const powers = [...row.matchAll(/(\d+\.\d)%/g)].map((m) => Number(m[1]));
  // The count where the game prints it (a star may sit on its label).
  const photons = row.slice(44, 50).match(/(\d+)/);
  const score = row.match(/SCORE:\s*([\d,]+)/);
  return {
    shields: powers[0],
    phasers: powers[1],
    photons: photons ? Number(photons[1]) : NaN,
    score: score ? Number(score[1].replace(/,/g, "")) : NaN,
    row,
  };
}

// The panel as it stands, read whole: a star or a spark over one of its
// digits spoils a single screenshot's reading, so a figure to compare with
// is read until every figure reads.
export async function readPanel(page) {
  const whole = (s) => {
    const p = panel(s);
    return Number.isFinite(p.shields) && Number.isFinite(p.phasers) && Number.isFinite(p.photons);
  };
  return panel(await waitForScreen(page, whole, "the whole panel", 30000, (s) => panel(s).row));
}

// The player's ship: the middle row of the white pixels on the left half,
// where it flies (its wake of stars is grey and yellow).
export function shipRow(screen) {
  const rows = [];
  for (let y = 40; y < 400; ++y) {
    let n = 0;
    for (let x = 0; x < 300; ++x) if (screen.pixel(x, y) === 0xffffff) ++n;
    if (n >= 4) rows.push(y);
  }
  return rows.length ? rows[Math.floor(rows.length / 2)] : NaN;
}

export async function nextFrames(page, n) {
  const shown = await page.evaluate(() => Module.web.frames);
  await page.waitForFunction((m, k) => Module.web.frames >= m + k, {}, shown, n);
}

// The play screen, once the panel reads and the ship is on it.
export function fighting(screen) {
  return screen.width === 640 && panel(screen).phasers > 0 && /SHIELD/.test(panel(screen).row) && shipRow(screen) > 0;
}

// Fingers on the emulated touch screen: each press adds a touch point, each
// lift takes one away, the others staying down. (Chromium's touchStart and
// touchMove name every point that is down.)
export class Fingers {
  constructor(session) {
    this.session = session;
    this.down = new Map();
  }
  async press(id, x, y) {
    this.down.set(id, { x, y, id });
    await this.session.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [...this.down.values()] });
  }
  async move(id, x, y) {
    this.down.set(id, { x, y, id });
    await this.session.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [...this.down.values()] });
  }
  // Chromium's touchEnd lets go of the points it names.
  async lift(id) {
    const point = this.down.get(id);
    this.down.delete(id);
    await this.session.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [point] });
  }
  async tap(x, y) {
    await this.press(90, x, y);
    await this.lift(90);
  }
}

// The centre of an element of the page, in CSS pixels.
export async function centre(page, selector) {
  const box = await page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  return box;
}

export async function boxOf(page, selector) {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  });
}

// Does `act` (a tap, a button pressed and let go), and again after a few
// pictures, until the screen shows what it should: a key the game takes only
// at some moments (a hot key while the enemy attacks, a prompt still being
// drawn) is given again, as a player would. The game may stop drawing once
// the screen shows it.
export async function repeatUntil(page, act, test, what, tries = 40) {
  for (let i = 0; i < tries; ++i) {
    await act();
    for (let k = 0; k < 8; ++k) {
      const frames = await page.evaluate(() => Module.web.frames);
      const screen = await readScreen(page);
      if (test(screen)) return screen;
      const drawn = await page
        .waitForFunction((n) => Module.web.frames > n, { timeout: 2000 }, frames)
        .then(() => true, () => false);
      if (!drawn) break;  // the game waits for a key
    }
  }
  return waitForScreen(page, test, what, 1000);
}

export { readScreen, waitForScreen };
