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

export function gestureTasks({ check, browser, url, nativeOf, openPage, waitIdle, checkSnap }) {
  const tasks = [];

  // The page's gestures against the runner given the keys they gave.
  async function same(page, name, what) {
    await waitIdle(page);
    const keys = await page.evaluate(() => AffineGestures.keys());
    const native = await nativeOf(`${keys} snap`);
    try {
      await checkSnap(page, { name: `${name} ${what}`, snaps: 0 }, native);
    } catch (e) {
      throw new Error(`after ${what} (keys ${keys}): ${e.message}`);
    }
    return keys;
  }

  tasks.push(check(`${url.startsWith('file') ? 'file' : 'http'} touch gestures`, async (name) => {
    const { page, errors } = await openPage(browser, url, true);
    try {
      await page.touchscreen.tap(...(await spotOf(page, 320, 240)));
      let keys = await same(page, name, 'a tap on the title screen');
      if (keys !== 'x') {
        throw new Error(`a tap on the title screen gave ${keys}`);
      }
      // The frame stands at (0, 0), 100 x 100.
      await drag(page, line([50, 50], [200, 140]));
      keys = await same(page, name, 'a drag inside the frame');
      await drag(page, line([250, 190], [300, 260]));
      keys = await same(page, name, 'a corner drag');
      if (!keys.includes('Shift+Right') || !keys.includes('Shift+Down')) {
        throw new Error(`a corner drag gave ${keys}`);
      }
      // The turn handle, turned by 0.3 rad about the first corner.
      const { corners, turn } = await handlesOf(page);
      const [x0, y0] = corners[0];
      const radius = Math.hypot(turn[0] - x0, turn[1] - y0);
      const from = Math.atan2(-(turn[1] - y0), turn[0] - x0);
      await drag(page, Array.from({ length: 11 }, (_, k) =>
        [x0 + radius * Math.cos(from + 0.03 * k), y0 - radius * Math.sin(from + 0.03 * k)]));
      keys = await same(page, name, 'a turn-handle drag');
      if (!/PgUp\*5$/.test(keys)) {
        throw new Error(`a turn by 0.3 rad gave ${keys}`);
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
      keys = await same(page, name, 'a pinch');
      if (!keys.includes('PgUp') || !keys.includes('Shift+Right')) {
        throw new Error(`a pinch gave ${keys}`);
      }
      // A tap on the frame fixes the source.
      const { corners: now } = await handlesOf(page);
      await page.touchscreen.tap(...(await spotOf(page, (now[0][0] + now[2][0]) / 2,
                                                (now[0][1] + now[2][1]) / 2)));
      keys = await same(page, name, 'a tap on the frame');
      if (!keys.endsWith('Enter')) {
        throw new Error(`a tap on the frame gave ${keys}`);
      }
      if (errors.length > 0) {
        throw new Error(`the page reported: ${errors.join('; ')}`);
      }
      return keys;
    } finally {
      await page.close();
    }
  }));

  tasks.push(check('file on-screen keys held and latched', async (name) => {
    const { page, errors } = await openPage(browser, url, true);
    try {
      await page.tap('#bar');
      await page.waitForSelector('#touch-keys [data-key="AnyKey"]', { visible: true });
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
      const least = due(lifting - down);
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
    tasks.push(check(`file touch layout at ${width}x${height}`, async () => {
      const { page } = await openPage(browser, url, true, { width, height });
      try {
        await page.tap('#bar');
        await page.waitForSelector('#touch-keys [data-key="AnyKey"]', { visible: true });
        await new Promise((resolve) => setTimeout(resolve, 100));
        const rects = await page.evaluate(() => {
          const box = (e) => {
            const r = e.getBoundingClientRect();
            return { name: e.dataset.key ?? e.id, left: r.left, top: r.top, right: r.right,
                     bottom: r.bottom };
          };
          return [box(document.getElementById('view')),
                  ...[...document.querySelectorAll('#touch-keys button')].map(box)];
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
        const view = rects[0];
        if (height > width && (view.top > 0.5 || view.right - view.left < width - 0.5)) {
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
