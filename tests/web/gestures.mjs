// The page's pointers and on-screen keys in Chromium with touch emulated:
// taps, drags inside the frame, at a corner and at the turn handle, and a
// pinch, each checked against the headless runner given the keys the
// page's gestures gave (its #screen pixel for pixel); an on-screen arrow
// held for a second, which repeats at the keyboard's rate; a latched Shift;
// and the layout on a phone held upright and across.
//
//   gestureTasks(helpers) gives the checks, for e2e.mjs's pool.

const kRepeatDelayMs = 500;
const kRepeatPerSecond = 30;

// Client coordinates of a screen pixel, as the page shows the screen now.
async function spotOf(page, x, y) {
  const r = await page.$eval('#view', (e) => {
    const b = e.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  return [r.left + ((x + 0.5) * r.width) / 640, r.top + ((y + 0.5) * r.height) / 480];
}

async function drag(page, points) {
  const touch = await page.touchscreen.touchStart(...(await spotOf(page, ...points[0])));
  for (const p of points.slice(1)) {
    await touch.move(...(await spotOf(page, ...p)));
  }
  await touch.end();
}

function line(from, to, steps = 10) {
  return Array.from({ length: steps + 1 }, (_, k) =>
    [from[0] + ((to[0] - from[0]) * k) / steps, from[1] + ((to[1] - from[1]) * k) / steps]);
}

// The frame's handles as the page would draw them: { corners, stem, turn }.
async function handlesOf(page) {
  return page.evaluate(() => {
    const P = AffineProtocol;
    const at = Module._WebHandles() / 8;
    const point = (k) => [HEAPF64[at + P.kHandlesPoints + 2 * k],
                          HEAPF64[at + P.kHandlesPoints + 2 * k + 1]];
    return {
      corners: [0, 1, 2, 3].map((k) => point(P.kHandlesCorners + k)),
      turn: point(P.kHandlesTurn),
    };
  });
}

function rectsOverlap(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// all: the checks that need one origin only (held keys, layout) as well.
export function gestureTasks({ check, browser, url, nativeOf, openPage, waitIdle, checkSnap,
                               showTouchKeys, all }) {
  const tasks = [];
  const origin = url.startsWith('file') ? 'file' : 'http';

  // The page's gestures against the runner given the keys they gave.
  // seen: the keys of the gestures before; gives all the keys, and counts
  // what this gesture added ({ PgUp: 5, ... }).
  async function same(page, name, what, seen) {
    await waitIdle(page);
    const keys = await page.evaluate(() => AffineGestures.keys());
    const added = {};
    for (const token of keys.slice(seen.length).trim().split(/\s+/).filter(Boolean)) {
      const [key, times] = token.split('*');
      added[key] = (added[key] ?? 0) + Number(times ?? 1);
    }
    const native = await nativeOf(`${keys} snap`);
    try {
      await checkSnap(page, { name: `${name} ${what}`, snaps: 0 }, native);
    } catch (e) {
      throw new Error(`after ${what} (keys ${keys}): ${e.message}`);
    }
    return { keys, added };
  }

  tasks.push(check(`${origin} touch gestures`, async (name) => {
    const { page, errors } = await openPage(browser, url, true);
    try {
      let seen = '';
      const gesture = async (what) => {
        const { keys, added } = await same(page, name, what, seen);
        seen = keys;
        return added;
      };
      await page.touchscreen.tap(...(await spotOf(page, 320, 240)));
      let added = await gesture('a tap on the title screen');
      if (JSON.stringify(added) !== '{"x":1}') {
        throw new Error(`a tap on the title screen gave ${JSON.stringify(added)}`);
      }
      // The frame stands at (0, 0), 100 x 100: moved by (150, 90).
      await drag(page, line([50, 50], [200, 140]));
      added = await gesture('a drag inside the frame');
      if (JSON.stringify(added) !== '{"Right":30,"Down":18}') {
        throw new Error(`a drag inside the frame gave ${JSON.stringify(added)}`);
      }
      // Its far corner, at (250, 190), out by (50, 70).
      await drag(page, line([250, 190], [300, 260]));
      added = await gesture('a corner drag');
      if (JSON.stringify(added) !== '{"Shift+Right":10,"Shift+Down":14}') {
        throw new Error(`a corner drag gave ${JSON.stringify(added)}`);
      }
      // The turn handle, turned by 0.3 rad about the first corner.
      const { corners, turn } = await handlesOf(page);
      const [x0, y0] = corners[0];
      const radius = Math.hypot(turn[0] - x0, turn[1] - y0);
      const from = Math.atan2(-(turn[1] - y0), turn[0] - x0);
      await drag(page, Array.from({ length: 11 }, (_, k) =>
        [x0 + radius * Math.cos(from + 0.03 * k), y0 - radius * Math.sin(from + 0.03 * k)]));
      added = await gesture('a turn-handle drag');
      if (JSON.stringify(added) !== '{"PgUp":5}') {
        throw new Error(`a turn by 0.3 rad gave ${JSON.stringify(added)}`);
      }
      // Two fingers spread about the frame's middle: larger, and turned.
      const middle = [(corners[0][0] + corners[2][0]) / 2, (corners[0][1] + corners[2][1]) / 2];
      const a = await page.touchscreen.touchStart(...(await spotOf(page, middle[0] - 20, middle[1])));
      const b = await page.touchscreen.touchStart(...(await spotOf(page, middle[0] + 20, middle[1])));
      for (let k = 1; k <= 6; ++k) {
        const span = 20 + 4 * k;
        const turned = 0.02 * k;
        const dx = span * Math.cos(turned);
        const dy = span * Math.sin(turned);
        await a.move(...(await spotOf(page, middle[0] - dx, middle[1] + dy)));
        await b.move(...(await spotOf(page, middle[0] + dx, middle[1] - dy)));
      }
      await a.end();
      await b.end();
      added = await gesture('a pinch');
      if (!added.PgUp || !added['Shift+Right'] || !added['Shift+Down']) {
        throw new Error(`a pinch gave ${JSON.stringify(added)}`);
      }
      // A tap on the frame fixes the source.
      const { corners: now } = await handlesOf(page);
      await page.touchscreen.tap(...(await spotOf(page, (now[0][0] + now[2][0]) / 2,
                                                (now[0][1] + now[2][1]) / 2)));
      added = await gesture('a tap on the frame');
      if (JSON.stringify(added) !== '{"Enter":1}') {
        throw new Error(`a tap on the frame gave ${JSON.stringify(added)}`);
      }
      if (errors.length > 0) {
        throw new Error(`the page reported: ${errors.join('; ')}`);
      }
      return `${seen.split(' ').length} runs of keys from 7 gestures`;
    } finally {
      await page.close();
    }
  }));

  if (!all) {
    return tasks;
  }
  tasks.push(check(`${origin} on-screen keys held and latched`, async (name) => {
    const { page, errors } = await openPage(browser, url, true);
    try {
      await showTouchKeys(page);
      await page.tap('#touch-keys [data-key="AnyKey"]');
      await waitIdle(page);
      const center = await page.$eval('#touch-keys [data-key="Right"]', (e) => {
        const r = e.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      });
      const before = await page.evaluate(() => AffineTouch.sent());
      const pressed = Date.now();
      const touch = await page.touchscreen.touchStart(...center);
      const down = Date.now();
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const lifting = Date.now();
      await touch.end();
      const lifted = Date.now();
      await waitIdle(page);
      const repeated = (await page.evaluate(() => AffineTouch.sent())) - before;
      // One key as it goes down, then the repeats due over the time held.
      const due = (ms) => 1 + Math.max(0, Math.floor(((ms - kRepeatDelayMs) * kRepeatPerSecond) / 1000) + 1);
      // The repeats go out on a timer of the rate's period: the last due
      // may wait for the next tick, one period.
      const least = due(lifting - down - 1000 / kRepeatPerSecond);
      const most = due(lifted - pressed);
      if (repeated < least || repeated > most) {
        throw new Error(`held for a second, Right gave ${repeated} keys (${least} to ${most} due)`);
      }
      let native = await nativeOf(`x Right*${repeated} snap`);
      await checkSnap(page, { name: `${name} held`, snaps: 0 }, native);

      const shift = '#touch-keys [data-key="Shift"]';
      await page.tap(shift);
      if (await page.$eval(shift, (e) => e.getAttribute('aria-pressed')) !== 'true') {
        throw new Error('a tapped Shift does not show held');
      }
      for (let k = 0; k < 3; ++k) {
        await page.tap('#touch-keys [data-key="Right"]');
        await page.tap('#touch-keys [data-key="Down"]');
      }
      await page.tap(shift);
      if (await page.$eval(shift, (e) => e.getAttribute('aria-pressed')) !== 'false') {
        throw new Error('a second tap leaves Shift held');
      }
      await page.tap('#touch-keys [data-key="Down"]');
      await waitIdle(page);
      native = await nativeOf(`x Right*${repeated} Shift+Right Shift+Down Shift+Right ` +
                              'Shift+Down Shift+Right Shift+Down Down snap');
      await checkSnap(page, { name: `${name} latched`, snaps: 0 }, native);
      if (errors.length > 0) {
        throw new Error(`the page reported: ${errors.join('; ')}`);
      }
      return `${repeated} keys in a second's hold`;
    } finally {
      await page.close();
    }
  }));

  // On a phone upright and across: the whole screen and every key on the
  // page, none over another or over the screen; upright, the screen takes
  // the whole width at the top.
  for (const [width, height] of [[390, 844], [844, 390]]) {
    tasks.push(check(`${origin} touch layout at ${width}x${height}`, async () => {
      const { page } = await openPage(browser, url, true, { width, height });
      try {
        await showTouchKeys(page);
        await new Promise((resolve) => setTimeout(resolve, 100));
        const rects = await page.evaluate(() => {
          const box = (e) => {
            const r = e.getBoundingClientRect();
            return { name: e.dataset.key ?? e.id, left: r.left, top: r.top, right: r.right,
                     bottom: r.bottom };
          };
          return [box(document.getElementById('view')),
                  ...[...document.querySelectorAll('#touch-keys button, #bar > label, #bar > button, #bar > details > summary')].map(box)];
        });
        for (const r of rects) {
          if (r.left < 0 || r.top < 0 || r.right > width + 0.5 || r.bottom > height + 0.5 ||
              r.right - r.left < 1) {
            throw new Error(`${r.name} at (${r.left}, ${r.top})-(${r.right}, ${r.bottom}) is not ` +
                            `all on the ${width}x${height} page`);
          }
        }
        for (let i = 0; i < rects.length; ++i) {
          for (let j = i + 1; j < rects.length; ++j) {
            if (rectsOverlap(rects[i], rects[j])) {
              throw new Error(`${rects[i].name} and ${rects[j].name} overlap`);
            }
          }
        }
        // The screen's size is a whole number of units of 4 x 3 display
        // pixels: it falls short of the width by less than one.
        const view = rects[0];
        if (height > width && (view.top > 4 || view.right - view.left < width - 4)) {
          throw new Error(`upright, the screen is at (${view.left}, ${view.top}), ` +
                          `${view.right - view.left} wide`);
        }
        return `screen ${Math.round(view.right - view.left)}x${Math.round(view.bottom - view.top)}`;
      } finally {
        await page.close();
      }
    }));
  }
  return tasks;
}
