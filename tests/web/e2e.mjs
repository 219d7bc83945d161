// End to end in a real browser: the page (build-web/affine-demo.html),
// served on 127.0.0.1 and opened from the file, plays the key scripts with
// real key events, taps and a picture opened through the chooser; at each
// snap the canvas must equal the headless runner's snapshot of the same
// session pixel for pixel, and the exit status and tones must match its
// trace. The page's own parts too: a picture dropped on it, pictures it
// refuses as the window refuses them, the screen as shown at several window
// sizes, the Screenshot button's downloads, Start again, Fullscreen. The
// panel: at every wait of every script it holds the runner's --explain line,
// and the canvas is the same with it shown and hidden; slow motion leaves
// the canvas alone and ends on a key; the panel's place at a wide and a
// narrow size.
//
//   node e2e.mjs --page PAGE --headless RUNNER --converter PCX_TOOL
//                --picture-dir DIR [--jobs N] [--only REGEX] [--failures DIR]
//                [--shots DIR]
//                SCRIPT...
//
// DIR holds the my.pcx the page embeds, so that both sides show the same
// picture. --only plays the checks whose names match; --failures keeps
// the canvas and the snapshot of every snap that differs, as PNG files
// (NAME-canvas.png, NAME-runner.png); --shots keeps screenshots of the page
// with the panel, to look at. Prints one line per check and "web: N passed, N failed" last;
// the exit status is 1 when a check failed.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import { PNG } from 'pngjs';

import { launchChromium } from './browser.mjs';
import { decodeGif } from './gif_decode.mjs';
import { gestureTasks } from './gestures.mjs';
import { parseKeyScript } from './key_script.mjs';

const run = promisify(execFile);
const kWaitMs = 60000;

function parseArgs(argv) {
  const options = { scripts: [], jobs: 4 };
  for (let i = 0; i < argv.length; ++i) {
    const flag = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) {
        throw new Error(`${flag} needs a value`);
      }
      return argv[++i];
    };
    if (flag === '--page') options.page = value();
    else if (flag === '--headless') options.headless = value();
    else if (flag === '--converter') options.converter = value();
    else if (flag === '--picture-dir') options.pictureDir = value();
    else if (flag === '--jobs') options.jobs = Number(value());
    else if (flag === '--only') options.only = new RegExp(value());
    else if (flag === '--failures') options.failures = value();
    else if (flag === '--shots') options.shots = value();
    else if (flag.startsWith('--')) throw new Error(`unknown option ${flag}`);
    else options.scripts.push(flag);
  }
  for (const need of ['page', 'headless', 'converter', 'pictureDir']) {
    if (!options[need]) {
      throw new Error(`--${need.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())} is required`);
    }
  }
  return options;
}

// ---- the native side: the headless runner's snapshots, tones and exit status

async function runNative(options, script, directory, work) {
  const out = path.join(work, 'native');
  const trace = path.join(work, 'trace');
  const explain = path.join(work, 'explain');
  let code = 0;
  try {
    await run(options.headless, ['--out', out, '--trace', trace, '--explain', explain,
                                 '-C', directory, script]);
  } catch (e) {
    if (typeof e.code !== 'number') {
      throw e;
    }
    code = e.code;
  }
  const snaps = fs.existsSync(out)
    ? fs.readdirSync(out).filter((f) => /^\d{3}\.png$/.test(f)).sort()
      .map((f) => PNG.sync.read(fs.readFileSync(path.join(out, f))))
    : [];
  // A refused script leaves no trace.
  const traced = fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8') : '';
  const tones = traced.split('\n')
    .map((line) => line.match(/^tone (\d+) (\d+)$/)).filter(Boolean)
    .map((m) => ({ hz: Number(m[1]), ms: Number(m[2]) }));
  const explained = fs.existsSync(explain)
    ? fs.readFileSync(explain, 'utf8').split('\n').filter((line) => line !== '') : [];
  return { code, snaps, tones, explained };
}

// ---- the page

function idle() {
  const state = document.body.dataset.state;
  return (state === 'waiting' && window.affineDemo.keysQueued === 0) || state.startsWith('ended:');
}

async function waitIdle(page) {
  await page.waitForFunction(idle, { polling: 5, timeout: kWaitMs });
  return page.evaluate(() => document.body.dataset.state);
}

async function readCanvas(page) {
  const shot = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
  });
  return { width: shot.width, height: shot.height, data: Buffer.from(shot.rgba, 'base64') };
}

// Where the canvas differs from a snapshot (palette colours per pixel), or null.
function difference(canvas, snap) {
  if (canvas.width !== snap.width || canvas.height !== snap.height) {
    return `canvas ${canvas.width}x${canvas.height}, snapshot ${snap.width}x${snap.height}`;
  }
  let count = 0;
  let first = null;
  for (let i = 0; i < snap.width * snap.height; ++i) {
    const p = i * 4;
    if (canvas.data[p] !== snap.data[p] || canvas.data[p + 1] !== snap.data[p + 1] ||
        canvas.data[p + 2] !== snap.data[p + 2]) {
      count += 1;
      first ??= i;
    }
  }
  if (count === 0) {
    return null;
  }
  const at = (b, i) => `rgb(${b[i * 4]},${b[i * 4 + 1]},${b[i * 4 + 2]})`;
  return `${count} pixels differ, the first at (${first % snap.width}, ` +
         `${Math.floor(first / snap.width)}): ${at(canvas.data, first)} for ${at(snap.data, first)}`;
}

let failures = null;  // where keepFailure writes, if anywhere

function keepFailure(session, index, canvas, snap) {
  if (failures === null) {
    return;
  }
  fs.mkdirSync(failures, { recursive: true });
  const name = `${session.name.replace(/[^A-Za-z0-9]+/g, '_')}-${index + 1}`;
  const png = new PNG({ width: canvas.width, height: canvas.height });
  canvas.data.copy(png.data);
  fs.writeFileSync(path.join(failures, `${name}-canvas.png`), PNG.sync.write(png));
  fs.writeFileSync(path.join(failures, `${name}-runner.png`), PNG.sync.write(snap));
}

// The canvas once the program waits, against the next snapshot. Text mode
// blinks by the page's clock, and snapshots show blinking text in its
// visible phase: there the canvas gets one blink period to show it.
async function checkSnap(page, session, native) {
  const state = await waitIdle(page);
  const index = session.snaps;
  session.snaps += 1;
  const snap = native.snaps[index];
  if (snap === undefined) {
    throw new Error(`snap ${index + 1} in state ${state}: the runner took ${native.snaps.length}`);
  }
  const deadline = Date.now() + 700;
  for (;;) {
    const canvas = await readCanvas(page);
    const wrong = difference(canvas, snap);
    if (wrong === null) {
      return;
    }
    if (snap.width !== 720 || Date.now() > deadline) {
      keepFailure(session, index, canvas, snap);
      throw new Error(`snap ${index + 1}: ${wrong}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
}

async function openPage(browser, url, touch, viewport = { width: 1000, height: 800 }) {
  // Pages in tabs of one window take turns at being shown, and one not
  // shown takes touches only at its rare frames, so that a tap there lasts
  // long enough to be a held key: a touch page gets a window of its own.
  const page = await browser.newPage(touch ? { type: 'window' } : undefined);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    // The server has no icon for the tab, which the browser asks for.
    if (m.type() === 'error' && !m.location()?.url?.endsWith('/favicon.ico')) {
      errors.push(m.text());
    }
  });
  await page.setViewport({ ...viewport, hasTouch: touch });
  // Each page is the focused window, as a person's one would be: focus
  // moving to another page here would make the page forget a held Shift.
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  const start = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(() => {
    window.addEventListener('blur', () => console.error('the page lost the focus'));
  });
  await page.waitForFunction(() => document.body.dataset.state === 'waiting',
                             { polling: 5, timeout: kWaitMs });
  return { page, errors, loadMs: Date.now() - start };
}

// The panel shown or hidden, by its button, before any key: the pages of a
// run share the panel's remembered choice, so each sets its own.
async function setPanel(page, shown) {
  const now = await page.$eval('#panel-toggle', (b) => b.getAttribute('aria-pressed') === 'true');
  if (now !== shown) {
    await page.click('#panel-toggle');
  }
  const visible = await page.$eval('#panel', (p) => p.checkVisibility());
  if (visible !== shown) {
    throw new Error(`the panel ${visible ? 'shows' : 'is hidden'} after its button`);
  }
}

// The panel against the runner's --explain lines: one line for each wait,
// the same text, and the numbers the panel shows last are those of the
// runner's last line.
async function checkPanel(page, native) {
  const seen = await page.evaluate(() => ({
    log: window.affineDemo.explained,
    shown: document.getElementById('panel').dataset.explained,
    numbers: [...document.querySelectorAll('#panel-content [data-value]')]
      .map((e) => Number(e.getAttribute('data-value'))),
    forward: [...document.querySelectorAll('#panel-content [data-map="forward"] [data-value]')]
      .map((e) => Number(e.getAttribute('data-value'))),
  }));
  const want = native.explained;
  if (seen.log.length !== want.length) {
    throw new Error(`the panel had ${seen.log.length} waits, the runner explained ${want.length}`);
  }
  const wrong = seen.log.findIndex((line, i) => line !== want[i]);
  if (wrong >= 0) {
    throw new Error(`wait ${wrong + 1}: the panel had ${seen.log[wrong]}, the runner ${want[wrong]}`);
  }
  const last = want[want.length - 1];
  if (last !== undefined && seen.shown !== last) {
    throw new Error(`the panel shows ${seen.shown}, the runner's last line is ${last}`);
  }
  const state = last === undefined ? null : JSON.parse(last);
  if (state?.map) {
    const m = state.map;
    const forward = [m.matrix[0][0], m.matrix[0][1], m.matrix[1][0], m.matrix[1][1],
                     m.offset[0], m.offset[1]];
    if (JSON.stringify(seen.forward) !== JSON.stringify(forward)) {
      throw new Error(`the panel's matrix ${seen.forward}, the runner's ${forward}`);
    }
  }
  if (state?.frame) {
    const f = state.frame;
    for (const v of [f.x, f.y, f.width, f.height, f.angle, f.sine, f.cosine]) {
      if (!seen.numbers.includes(v)) {
        throw new Error(`the panel does not show the frame's ${v}`);
      }
    }
  }
  return want.length;
}

// The page holds as many keys as a keyboard's buffer (AffineProtocol.
// kKeyBuffer) and drops what comes beyond, as a keyboard does: a key goes
// once there is room for it, as a person's key would have to. (A page
// without a bound takes any number.)
async function roomForKey(page) {
  await page.waitForFunction(
    () => window.affineDemo.keysQueued < (AffineProtocol.kKeyBuffer ?? Infinity),
    { polling: 5, timeout: kWaitMs });
}

// Keys as typed: Shift is live in the program (it reads the key's state
// when it handles the key), so a Shift+ key holds Shift until the program
// is done with it, as a person would; Break waits for the keys before it,
// since the page's break acts ahead of keys still queued. Other keys go at
// once, queued while the program works, as long as the buffer has room.
async function typeStep(page, step, breakKey = 'Pause') {
  if (step.kind === 'key') {
    await roomForKey(page);
    if (step.shift) {
      await page.keyboard.down('Shift');
      await page.keyboard.press(step.code);
      await waitIdle(page);
      await page.keyboard.up('Shift');
    } else {
      await page.keyboard.press(step.code);
    }
  } else if (step.kind === 'break') {
    await waitIdle(page);
    await page.keyboard.down('Control');
    await page.keyboard.press(breakKey);
    await page.keyboard.up('Control');
  }
}

// The same keys on the on-screen keyboard: its Shift latches, a tap holds
// it and the next lets it go, so it is tapped where the keys' Shift changes.
const kTouchKeys = {
  ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down', PageUp: 'PgUp',
  PageDown: 'PgDn', Enter: 'Enter', Space: 'Space', Escape: 'Esc', KeyX: 'AnyKey',
};

async function tapStep(page, step) {
  if (step.kind !== 'key') {
    throw new Error(`${step.kind} has no on-screen key`);
  }
  const name = kTouchKeys[step.code];
  if (name === undefined) {
    throw new Error(`${step.token} has no on-screen key`);
  }
  await roomForKey(page);
  const shift = '#touch-keys [data-key="Shift"]';
  const held = (await page.$eval(shift, (e) => e.getAttribute('aria-pressed'))) === 'true';
  if (held !== Boolean(step.shift)) {
    await page.tap(shift);
  }
  const sent = () => page.evaluate(() => AffineTouch.sent());
  const before = await sent();
  await page.tap(`#touch-keys [data-key="${name}"]`);
  const gave = (await sent()) - before;
  if (gave > 1) {
    // The page did as it should with a key held that long.
    throw new LongTap(`a tap on ${name} lasted long enough to repeat (${gave} keys)`);
  }
}

// A tap that a loaded machine stretched past the on-screen keys' repeat
// delay; the session is played again.
class LongTap extends Error {}

async function showTouchKeys(page) {
  if (await page.$eval('#touch-keys', (keys) => keys.checkVisibility())) {
    throw new Error('the on-screen keys show before the page is touched');
  }
  // Off the screen, where a tap is no key: the bar's edge, beside its buttons.
  const bar = await page.$eval('#bar', (e) => {
    const r = e.getBoundingClientRect();
    return [r.left + 2, r.top + 2];
  });
  await page.touchscreen.tap(...bar);
  await page.waitForSelector('#touch-keys [data-key="AnyKey"]', { visible: true });
}

async function ended(page) {
  return (await page.evaluate(() => document.body.dataset.state)).startsWith('ended:');
}

// Plays steps into a page and checks it against the runner's session:
// typed, or tapped on the on-screen keys (touch); before(page) acts first,
// breakKey is the key pressed with Ctrl for Break.
async function playSession(name, browser, url, steps, native,
                           { touch = false, before, breakKey, viewport, panel = true,
                             eachKey } = {}) {
  const opened = await openPage(browser, url, touch, viewport);
  const { page } = opened;
  const session = { name, snaps: 0 };
  try {
    await setPanel(page, panel);
    if (touch) {
      await showTouchKeys(page);
    }
    if (before) {
      await before(page, session, native);
    }
    for (const step of steps) {
      if (step.kind === 'snap') {
        await checkSnap(page, session, native);
      } else if (!(await ended(page))) {
        if (eachKey) {
          await eachKey(page);
        }
        await (touch ? tapStep(page, step) : typeStep(page, step, breakKey));
      }
    }
    const state = await waitIdle(page);
    // The runner's 2: the script ran out while the program waits.
    const want = native.code === 2 ? 'waiting' : `ended:${native.code}`;
    if (state !== want) {
      throw new Error(`state ${state}, the runner's exit status ${native.code} wants ${want}`);
    }
    if (session.snaps !== native.snaps.length) {
      throw new Error(`${session.snaps} snaps, the runner took ${native.snaps.length}`);
    }
    const tones = await page.evaluate(() => window.affineDemo.tones);
    if (JSON.stringify(tones) !== JSON.stringify(native.tones)) {
      throw new Error(`tones ${JSON.stringify(tones)}, the runner's ${JSON.stringify(native.tones)}`);
    }
    if (opened.errors.length > 0) {
      throw new Error(`the page reported: ${opened.errors.join('; ')}`);
    }
    // Hidden, the panel keeps no pixel counts, which the runner's lines have.
    const waits = panel && !before ? await checkPanel(page, native) : 0;
    return { loadMs: opened.loadMs, snaps: session.snaps, tones: tones.length, waits };
  } finally {
    await page.close();
  }
}

// ---- pictures opened through the chooser

// A picture of gradients and hard edges that the converter scales up
// (twice, to the whole 616x432 that the program shows) and dithers.
function testPicture(file) {
  const png = new PNG({ width: 308, height: 216 });
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      const p = (y * png.width + x) * 4;
      const disc = (x - 200) ** 2 + (y - 90) ** 2 < 60 ** 2;
      png.data[p] = disc ? 250 : Math.round((x * 255) / (png.width - 1));
      png.data[p + 1] = disc ? 220 : Math.round((y * 255) / (png.height - 1));
      png.data[p + 2] = (x >> 4) % 2 === (y >> 4) % 2 ? 40 : 160;
      png.data[p + 3] = 255;
    }
  }
  fs.writeFileSync(file, PNG.sync.write(png));
}

// Until the page says it shows the picture; its error, if it says one.
async function waitShown(page, name) {
  await page.waitForFunction((shown) => {
    const status = document.getElementById('status').textContent;
    if (status.startsWith(shown + ':')) {
      throw new Error(status);
    }
    return status === `showing ${shown} as my.pcx`;
  }, { polling: 5, timeout: kWaitMs }, name);
}

async function chooseFile(page, file) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  const chooser = await page.$('#open-picture');
  await chooser.uploadFile(file);
}

async function openThroughChooser(page, file) {
  await chooseFile(page, file);
  await waitShown(page, path.basename(file));
}

// As openThroughChooser, and the status line said on the way what it was
// doing: opening, decoding and converting, in that order.
async function openShowingProgress(page, file) {
  await page.evaluate(() => {
    const status = document.getElementById('status');
    window.statusesSeen = [];
    new MutationObserver(() => { window.statusesSeen.push(status.textContent); })
      .observe(status, { childList: true, characterData: true, subtree: true });
  });
  await openThroughChooser(page, file);
  const seen = await page.evaluate(() => window.statusesSeen);
  const name = path.basename(file);
  const steps = ['opening', 'decoding', 'converting', 'showing'].map(
    (step) => seen.findIndex((text) => text.startsWith(`${step} ${name}`)));
  if (steps.some((at, i) => at < 0 || (i > 0 && at < steps[i - 1]))) {
    throw new Error(`the status line said ${JSON.stringify(seen)}`);
  }
}

// Why the page refuses a picture opened through the chooser.
async function refusedThroughChooser(page, file) {
  await chooseFile(page, file);
  const name = path.basename(file);
  const status = await page.waitForFunction((refused) => {
    const text = document.getElementById('status').textContent;
    return (text.startsWith(refused + ': ') || text === `showing ${refused} as my.pcx`) && text;
  }, { polling: 5, timeout: kWaitMs }, name);
  const text = await status.jsonValue();
  if (!text.startsWith(name + ': ')) {
    throw new Error(`the page says "${text}"`);
  }
  return text.slice(name.length + 2);
}

// Why the runner refuses a picture as its --picture (as the window does).
async function refusedByRunner(options, file) {
  try {
    await run(options.headless, ['--picture', file, '--keys', 'Esc']);
  } catch (e) {
    const said = `affine-demo-headless: ${file}: `;
    if (e.code === 1 && e.stderr.startsWith(said)) {
      return e.stderr.slice(said.length).trimEnd();
    }
    throw new Error(`the runner exits ${e.code} for ${path.basename(file)}: ${e.stderr}`);
  }
  throw new Error(`the runner takes ${path.basename(file)}`);
}

// A JPEG as the browser writes one, of a picture with detail in every part.
async function makeJpeg(browser, file) {
  const page = await browser.newPage();
  try {
    const base64 = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 320;
      canvas.height = 240;
      const context = canvas.getContext('2d');
      for (let y = 0; y < canvas.height; y += 8) {
        for (let x = 0; x < canvas.width; x += 8) {
          context.fillStyle = `rgb(${x % 256}, ${(x * y) % 256}, ${y})`;
          context.fillRect(x, y, 8, 8);
        }
      }
      return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
    });
    fs.writeFileSync(file, Buffer.from(base64, 'base64'));
  } finally {
    await page.close();
  }
}

// ---- what the page shows and saves

// The shown screen (#view) against the 1:1 one (#screen): the largest 4:3
// area of the stage in device pixels, centred; and where a screen pixel and
// its neighbours within `reach` share a colour, the view shows that colour
// at the pixel's centre (within `slack` a channel: shrinking rounds), which
// a shift, a stale frame or a mode drawn at the wrong size would break.
// Returns "WxH as WxH".
// The view against the screen, read again a frame or two later when they
// differ: the screen may take new pixels (the title screen's blinking
// cursor) after the view was last drawn and before both are read, which a
// person would see a frame later. A view that stays wrong fails.
async function checkView(page, reach, slack = 0) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await checkViewOnce(page, reach, slack);
    } catch (error) {
      if (attempt === 3) {
        throw error;
      }
    }
  }
}

async function checkViewOnce(page, reach, slack) {
  // Two frames: the page draws the view at the next one.
  await page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  const seen = await page.evaluate(() => {
    const pixelsOf = (c) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      }
      return { width: c.width, height: c.height, rgba: btoa(text) };
    };
    const stage = document.getElementById('stage').getBoundingClientRect();
    const view = document.getElementById('view').getBoundingClientRect();
    return {
      ratio: window.devicePixelRatio,
      stage: { width: stage.width, height: stage.height },
      offset: { left: view.left - stage.left, right: stage.right - view.right,
                top: view.top - stage.top, bottom: stage.bottom - view.bottom },
      screen: pixelsOf(document.getElementById('screen')),
      view: pixelsOf(document.getElementById('view')),
    };
  });
  const unit = Math.floor(Math.min(seen.stage.width * seen.ratio / 4,
                                   seen.stage.height * seen.ratio / 3));
  const { view, screen } = seen;
  if (view.width !== unit * 4 || view.height !== unit * 3) {
    throw new Error(`view ${view.width}x${view.height} in a stage of ` +
                    `${seen.stage.width}x${seen.stage.height}: want ${unit * 4}x${unit * 3}`);
  }
  const { left, right, top, bottom } = seen.offset;
  if (Math.abs(left - right) > 1 || Math.abs(top - bottom) > 1) {
    throw new Error(`view off centre: ${JSON.stringify(seen.offset)}`);
  }
  const s = Buffer.from(screen.rgba, 'base64');
  const v = Buffer.from(view.rgba, 'base64');
  const colour = (b, i) => b.readUIntBE(i * 4, 3);
  const near = (a, b) => [16, 8, 0].every((k) => Math.abs(((a >> k) & 255) - ((b >> k) & 255)) <= slack);
  let compared = 0;
  let wrong = null;
  for (let y = reach; y < screen.height - reach && wrong === null; ++y) {
    for (let x = reach; x < screen.width - reach; ++x) {
      const c = colour(s, y * screen.width + x);
      let even = true;
      for (let dy = -reach; dy <= reach && even; ++dy) {
        for (let dx = -reach; dx <= reach && even; ++dx) {
          even = colour(s, (y + dy) * screen.width + x + dx) === c;
        }
      }
      if (!even) {
        continue;
      }
      compared += 1;
      const vx = Math.floor((x + 0.5) * view.width / screen.width);
      const vy = Math.floor((y + 0.5) * view.height / screen.height);
      const shown = colour(v, vy * view.width + vx);
      if (!near(shown, c)) {
        wrong = `screen (${x}, ${y}) ${c.toString(16)} shown as ${shown.toString(16)}`;
        break;
      }
    }
  }
  if (wrong !== null || compared < screen.width * screen.height / 4) {
    throw new Error(`${screen.width}x${screen.height} in a ${view.width}x${view.height} view: ` +
                    (wrong ?? `only ${compared} pixels to compare`));
  }
  return `${screen.width}x${screen.height} as ${view.width}x${view.height}`;
}

// A palette PNG as its parts: header, palette, pixel shape and the colour
// number of every pixel, unfiltered.
function paletteImage(bytes) {
  const chunks = {};
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IDAT') data.push(body);
    else chunks[type] = body;
    at += 12 + length;
  }
  const width = chunks.IHDR.readUInt32BE(0);
  const height = chunks.IHDR.readUInt32BE(4);
  if (chunks.IHDR[8] !== 8 || chunks.IHDR[9] !== 3) {
    throw new Error(`not an 8-bit palette PNG: depth ${chunks.IHDR[8]}, type ${chunks.IHDR[9]}`);
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? pixels[y * width + x - 1] : 0;
      const b = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      const p = a + b - c;
      const paeth = [a, b, c].reduce((best, n) => (Math.abs(p - n) < Math.abs(p - best) ? n : best));
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      if (predicted === undefined) {
        throw new Error(`row ${y}: filter ${filter}`);
      }
      pixels[y * width + x] = (row[x] + predicted) & 0xFF;
    }
  }
  return { header: chunks.IHDR.toString('hex'), palette: chunks.PLTE?.toString('hex'),
           shape: chunks.pHYs?.toString('hex'), pixels };
}

function samePaletteImage(saved, snapshot) {
  const a = paletteImage(saved);
  const b = paletteImage(snapshot);
  for (const part of ['header', 'palette', 'shape']) {
    if (a[part] !== b[part]) {
      throw new Error(`${part} ${a[part]}, the runner's ${b[part]}`);
    }
  }
  const differ = a.pixels.findIndex((n, i) => n !== b.pixels[i]);
  if (differ >= 0) {
    throw new Error(`colour number ${a.pixels[differ]} at pixel ${differ}, the runner's ${b.pixels[differ]}`);
  }
}

async function waitForFile(file) {
  const deadline = Date.now() + kWaitMs;
  while (!fs.existsSync(file)) {
    if (Date.now() > deadline) {
      throw new Error(`${path.basename(file)} was not downloaded`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  return fs.readFileSync(file);
}

async function dropPicture(page, file) {
  await page.evaluate(() => { document.getElementById('status').textContent = ''; });
  const data = { items: [], files: [path.resolve(file)], dragOperationsMask: 1 };
  const at = { x: 500, y: 300 };
  await page.mouse.dragEnter(at, data);
  await page.mouse.dragOver(at, data);
  if (!(await page.evaluate(() => document.body.classList.contains('dragging')))) {
    throw new Error('the page does not show the drop target while dragging');
  }
  await page.mouse.drop(at, data);
  await waitShown(page, path.basename(file));
  if (await page.evaluate(() => document.body.classList.contains('dragging'))) {
    throw new Error('the drop target still shows after the drop');
  }
}

// ---- what a new user trips over

// Which element has the focus, by its id, or its kind and its parent's id.
function focusedElement(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    return e.id || `${e.tagName.toLowerCase()} of ${e.parentElement?.id || e.parentElement?.tagName.toLowerCase()}`;
  });
}

// The page's controls in the order Tab visits them: what can take the
// focus in the bar and is shown.
function controlsOf(page) {
  return page.evaluate(() => {
    const can = '#bar :is(a[href], button, input, select, textarea, summary, [tabindex])';
    return Array.from(document.querySelectorAll(can))
      .filter((e) => e.tabIndex >= 0 && !e.disabled && e.checkVisibility())
      .map((e) => e.id || `${e.tagName.toLowerCase()} of ${e.parentElement?.id || e.parentElement?.tagName.toLowerCase()}`);
  });
}

async function keysPanelOpen(page) {
  return page.$eval('#keys', (details) => details.open);
}

async function statusOf(page) {
  return page.$eval('#status', (e) => ({ text: e.textContent, error: e.classList.contains('error') }));
}

// t: { options, browser, origins, check, tasks, nativeOf, typeAll, png, pcx, pcxDir,
// nativePcx, nativeTitle }.
async function newUserChecks(t) {
  const { browser, origins, check, tasks, nativeOf, typeAll } = t;
  const after = parseKeyScript('snap Esc');

  // Esc with the Keys panel open closes the panel; the program never sees
  // it, and the next Esc quits.
  const nativeEsc = await nativeOf('x snap Esc', t.options.pictureDir);
  tasks.push(check('file Esc closes the Keys panel before it quits', async (name) => {
    await playSession(name, browser, origins.file, after, nativeEsc, {
      before: async (page) => {
        await typeAll(page, 'x');
        await page.click('#keys summary');
        if (!(await keysPanelOpen(page))) {
          throw new Error('a click on Keys does not open the panel');
        }
        await page.keyboard.press('Escape');
        const state = await waitIdle(page);
        if (state !== 'waiting' || (await keysPanelOpen(page))) {
          throw new Error(`after Esc: state ${state}, the panel ${(await keysPanelOpen(page)) ? 'open' : 'closed'}`);
        }
      },
    });
  }));

  // F10 takes the focus from the screen to the controls, and nothing of it
  // reaches the program; Tab walks through the controls; Enter opens the
  // Keys panel, Esc closes it and then gives the keys back to the screen,
  // and so does a click on it. On the title screen, where any key that
  // reached the program would leave it.
  const nativeFocus = await nativeOf('snap x Right snap Esc', t.options.pictureDir);
  tasks.push(check('file F10 leaves the screen, Tab walks the controls, Esc and a click come back',
                   async (name) => {
    let walked = '';
    await playSession(name, browser, origins.file, parseKeyScript('x Right snap Esc'), nativeFocus, {
      before: async (page, session) => {
        await checkSnap(page, session, nativeFocus);
        const controls = await controlsOf(page);
        const keysAt = controls.indexOf('summary of keys');
        if (keysAt < 0) {
          throw new Error(`no Keys among the controls ${controls.join(', ')}`);
        }
        const expect = async (what, want) => {
          const focused = await focusedElement(page);
          if (focused !== want) {
            throw new Error(`${what}: the focus is on ${focused}, not ${want}`);
          }
        };
        await page.keyboard.press('F10');
        await expect('F10 on the screen', controls[0]);
        for (let i = 1; i <= keysAt; ++i) {
          await page.keyboard.press('Tab');
          await expect(`Tab ${i} in the controls`, controls[i]);
        }
        walked = controls.slice(0, keysAt + 1).join(' > ');
        await page.keyboard.press('Enter');
        if (!(await keysPanelOpen(page))) {
          throw new Error('Enter on Keys does not open the panel');
        }
        await page.keyboard.press('Escape');
        if (await keysPanelOpen(page)) {
          throw new Error('Esc on Keys does not close the panel');
        }
        await expect('Esc closing the panel', 'summary of keys');
        await page.keyboard.press('Escape');
        await expect('Esc in the controls', 'stage');
        await page.keyboard.press('F10');
        await expect('F10 again', controls[0]);
        await page.keyboard.press('F10');
        await expect('F10 in the controls', 'stage');
        await page.keyboard.press('F10');
        await page.click('#view');
        await expect('a click on the screen', 'stage');
        const state = await waitIdle(page);
        if (state !== 'waiting') {
          throw new Error(`state ${state} after the walk`);
        }
      },
    });
    return walked;
  }));

  // Once the program has ended, the status line says so, with its exit
  // status, whatever it said before.
  for (const [how, code] of [['Esc', 0], ['Break', 255]]) {
    tasks.push(check(`file the status line after the end by ${how}`, async () => {
      const opened = await openPage(browser, origins.file, false);
      const { page } = opened;
      try {
        await openThroughChooser(page, t.pcx);
        await waitIdle(page);
        await typeAll(page, how);
        const state = await waitIdle(page);
        const status = await statusOf(page);
        const want = `the program has ended with exit status ${code}`;
        if (state !== `ended:${code}` || status.text !== want) {
          throw new Error(`state ${state}, the status line says "${status.text}"`);
        }
        if (opened.errors.length > 0) {
          throw new Error(`the page reported: ${opened.errors.join('; ')}`);
        }
        return status.text;
      } finally {
        await page.close();
      }
    }));
  }

  // The page's head: an icon of its own (the project's, inline), a
  // description, a link preview with a title and the description and no
  // remote picture; the description is a line on the page too; and the
  // browser asks the server for nothing but the page.
  const icon = fs.readFileSync(new URL('../../data/icons/affine-demo.svg', import.meta.url), 'utf8');
  tasks.push(check('http the icon, the description and the link preview', async () => {
    const page = await browser.newPage();
    const asked = [];
    page.on('request', (request) => {
      if (!request.url().startsWith('data:')) {
        asked.push(request.url());
      }
    });
    try {
      await page.goto(origins.http, { waitUntil: 'load' });
      await page.waitForFunction(() => document.body.dataset.state === 'waiting',
                                 { polling: 5, timeout: kWaitMs });
      // The browser asks for an icon after the page has loaded.
      await new Promise((resolve) => setTimeout(resolve, 500));
      const head = await page.evaluate(async () => {
        const meta = (key) => document.querySelector(`meta[name="${key}"], meta[property="${key}"]`)
          ?.getAttribute('content') ?? null;
        const link = document.querySelector('link[rel~="icon"]');
        let iconSize = null;
        if (link) {
          const image = new Image();
          image.src = link.href;
          await image.decode().then(() => { iconSize = `${image.naturalWidth}x${image.naturalHeight}`; },
                                    () => {});
        }
        const keys = ['description', 'og:type', 'og:title', 'og:description', 'og:image',
                      'twitter:card', 'twitter:title', 'twitter:description', 'twitter:image'];
        return {
          title: document.title, lang: document.documentElement.lang,
          icon: link?.getAttribute('href') ?? null, iconSize,
          meta: Object.fromEntries(keys.map((key) => [key, meta(key)])),
          text: document.body.innerText,
        };
      });
      const wrong = [];
      const prefix = 'data:image/svg+xml,';
      if (head.icon === null || !head.icon.startsWith(prefix)) {
        wrong.push(`icon ${head.icon}`);
      } else if (decodeURIComponent(head.icon.slice(prefix.length)) !== icon) {
        wrong.push('the icon is not data/icons/affine-demo.svg');
      } else if (head.iconSize === null) {
        wrong.push('the icon does not load');
      }
      const { meta } = head;
      if (!meta.description || meta.description.length < 40) {
        wrong.push(`description ${JSON.stringify(meta.description)}`);
      }
      for (const key of ['og:description', 'twitter:description']) {
        if (meta[key] !== meta.description) {
          wrong.push(`${key} ${JSON.stringify(meta[key])}`);
        }
      }
      for (const key of ['og:title', 'twitter:title']) {
        if (meta[key] !== head.title) {
          wrong.push(`${key} ${JSON.stringify(meta[key])}, the title ${JSON.stringify(head.title)}`);
        }
      }
      if (meta['og:type'] !== 'website' || meta['twitter:card'] !== 'summary') {
        wrong.push(`og:type ${meta['og:type']}, twitter:card ${meta['twitter:card']}`);
      }
      if (meta['og:image'] !== null || meta['twitter:image'] !== null) {
        wrong.push('a picture for the preview');
      }
      if (head.lang !== 'en' || !meta.description || !head.text.includes(meta.description)) {
        wrong.push('the page does not say in a line what it is');
      }
      if (asked.length !== 1 || asked[0] !== origins.http) {
        wrong.push(`the browser asked for ${asked.join(', ')}`);
      }
      if (wrong.length > 0) {
        throw new Error(wrong.join('; '));
      }
      return `icon ${head.iconSize}`;
    } finally {
      await page.close();
    }
  }));

  // Two pictures opened one after the other: the one opened last is shown
  // and named, however long the earlier one takes to decode (here half a
  // second longer than it would, if the page goes on decoding it), once
  // neither is still being opened.
  tasks.push(check('file the picture opened last wins', async (name) => {
    await playSession(name, browser, origins.file, after, t.nativePcx, {
      before: async (page) => {
        await page.evaluate(() => {
          const decode = window.createImageBitmap;
          window.createImageBitmap = (...args) => new Promise((resolve, reject) => {
            setTimeout(() => { decode(...args).then(resolve, reject); }, 500);
          });
        });
        await chooseFile(page, t.png);
        await chooseFile(page, t.pcx);
        await page.waitForFunction(() => window.affineDemo.picturesOpening === 0,
                                   { polling: 5, timeout: kWaitMs });
        await waitIdle(page);
        const status = await statusOf(page);
        if (status.text !== `showing ${path.basename(t.pcx)} as my.pcx`) {
          throw new Error(`the status line says "${status.text}"`);
        }
      },
    });
  }));

  // Keys that come faster than the program takes them (here all in one
  // go, while it beeps after a transfer) fill a keyboard's buffer, and the
  // rest are dropped, as a keyboard drops them: the program gets the keys
  // before the beep and the buffer's worth after, exactly those, and ends
  // as the runner does with them.
  const cycle = [['Right', 'ArrowRight'], ['Down', 'ArrowDown'], ['PgUp', 'PageUp'], ['Enter', 'Enter']];
  const flood = [['Enter', 'Enter'], ['Enter', 'Enter']];
  for (let i = 0; i < 200; ++i) {
    flood.push(...cycle);
  }
  const opened = await openPage(browser, origins.file, false);
  const bound = await opened.page.evaluate(() => AffineProtocol.kKeyBuffer);
  await opened.page.close();
  const kept = flood.slice(0, 2 + (bound ?? 0));
  const nativeFlood = await nativeOf(`x ${kept.map(([token]) => token).join(' ')} snap Esc`,
                                     t.options.pictureDir);
  tasks.push(check('file a flood of keys fills the keyboard buffer and no more', async (name) => {
    let counts;
    await playSession(name, browser, origins.file, after, nativeFlood, {
      before: async (page) => {
        await typeAll(page, 'x');
        counts = await page.evaluate((codes) => {
          const target = document.activeElement ?? document.body;
          for (const code of codes) {
            target.dispatchEvent(new KeyboardEvent('keydown', { code, bubbles: true, cancelable: true }));
            target.dispatchEvent(new KeyboardEvent('keyup', { code, bubbles: true }));
          }
          return { queued: window.affineDemo.keysQueued, dropped: window.affineDemo.keysDropped };
        }, flood.map(([, code]) => code));
        if (!(counts.queued <= bound) || counts.dropped !== flood.length - kept.length) {
          throw new Error(`${counts.queued} keys queued and ${counts.dropped} dropped of ` +
                          `${flood.length}, with a buffer of ${bound}`);
        }
      },
    });
    return `${counts.queued} queued, ${counts.dropped} dropped`;
  }));

  // Memory the program cannot give for a picture's bytes: the page says so
  // and the program is left as it was. The PCX is copied in once, the PNG
  // twice (the file, then its pixels).
  for (const [file, failing] of [[t.pcx, 1], [t.png, 1], [t.png, 2]]) {
    const label = `${path.extname(file).slice(1).toUpperCase()}, copy ${failing}`;
    tasks.push(check(`file no memory for a picture: ${label}`, async (name) => {
      let said;
      await playSession(name, browser, origins.file, after, t.nativeTitle, {
        before: async (page) => {
          await page.evaluate((fail) => {
            const malloc = Module._malloc;
            let calls = 0;
            window.restoreMalloc = () => { Module._malloc = malloc; };
            Module._malloc = (size) => (++calls === fail ? 0 : malloc(size));
          }, failing);
          said = await refusedThroughChooser(page, file);
          await page.evaluate(() => window.restoreMalloc());
          if (said !== 'not enough memory for the picture' || !(await statusOf(page)).error) {
            throw new Error(`the page says "${said}"`);
          }
        },
      });
      return said;
    }));
  }
}

// ---- the checks

class Report {
  passed = 0;
  failed = 0;
  ok(name, detail) {
    this.passed += 1;
    console.log(`ok   ${name}${detail ? ` (${detail})` : ''}`);
  }
  fail(name, error) {
    this.failed += 1;
    console.log(`FAIL ${name}: ${error.message ?? error}`);
  }
}

async function pool(tasks, jobs) {
  let next = 0;
  async function worker() {
    while (next < tasks.length) {
      await tasks[next++]();
    }
  }
  await Promise.all(Array.from({ length: Math.min(jobs, tasks.length) }, worker));
}

function servePage(file) {
  const body = fs.readFileSync(file);
  const server = http.createServer((request, response) => {
    if (request.url !== '/' && request.url !== '/affine-demo.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'affine-web-'));
  const report = new Report();
  const server = await servePage(options.page);
  const origins = {
    http: `http://127.0.0.1:${server.address().port}/affine-demo.html`,
    file: pathToFileURL(path.resolve(options.page)).href,
  };
  const chromium = await launchChromium();
  let dirs = 0;
  const scratch = () => {
    const dir = path.join(work, String(++dirs));
    fs.mkdirSync(dir);
    return dir;
  };
  failures = options.failures ?? null;
  const check = (name, body) => async () => {
    if (options.only && !options.only.test(name)) {
      return;
    }
    try {
      report.ok(name, await body(name));
    } catch (e) {
      report.fail(name, e);
    }
  };

  try {
    const tasks = [];
    for (const script of options.scripts) {
      const text = fs.readFileSync(script, 'utf8');
      let steps;
      try {
        steps = parseKeyScript(text);
      } catch (e) {
        // The runner refuses it too: no session to play.
        const native = await runNative(options, script, options.pictureDir, scratch());
        tasks.push(check(`${script}: refused`, async () => {
          if (native.code !== 64) {
            throw new Error(`the page's reading refuses it (${e.message}), the runner exits ${native.code}`);
          }
        }));
        continue;
      }
      const native = await runNative(options, script, options.pictureDir, scratch());
      for (const [origin, url] of Object.entries(origins)) {
        tasks.push(check(`${origin} ${script}`, async (name) => {
          const r = await playSession(name, chromium.browser, url, steps, native);
          return `${r.snaps} snaps, ${r.tones} tones, exit ${native.code}, ` +
                 `${r.waits} waits explained, loaded in ${r.loadMs} ms`;
        }));
      }
      tasks.push(check(`file ${script}, the panel hidden`, async (name) => {
        const r = await playSession(name, chromium.browser, origins.file, steps, native,
                                    { panel: false });
        return `${r.snaps} snaps`;
      }));
      // Keyboards without Pause break with Ctrl+ScrollLock.
      if (steps.some((step) => step.kind === 'break')) {
        tasks.push(check(`file ${script}, Break as Ctrl+ScrollLock`, async (name) => {
          await playSession(name, chromium.browser, origins.file, steps, native,
                            { breakKey: 'ScrollLock' });
        }));
      }
    }

    // Tapped on the on-screen keys: the same snapshots as typed.
    const touchScript = path.join(work, 'touch.keys');
    fs.writeFileSync(touchScript, 'x snap Right*3 Shift+Down*2 Shift+Right PgUp*2 Enter ' +
                                  'Left*20 Up*4 PgDn Enter snap Space snap Esc\n');
    const touchSteps = parseKeyScript(fs.readFileSync(touchScript, 'utf8'));
    const touchNative = await runNative(options, touchScript, options.pictureDir, scratch());
    for (const [origin, url] of Object.entries(origins)) {
      for (const touch of [true, false]) {
        tasks.push(check(`${origin} on-screen keys, ${touch ? 'tapped' : 'typed'}`, async (name) => {
          for (let tries = 1; ; ++tries) {
            try {
              const r = await playSession(name, chromium.browser, url, touchSteps, touchNative,
                                          { touch });
              return `${r.snaps} snaps` + (tries > 1 ? ` (try ${tries})` : '');
            } catch (e) {
              if (!(e instanceof LongTap) || tries === 5) {
                throw e;
              }
              console.log(`${name}: ${e.message}; playing it again`);
            }
          }
        }));
      }
    }

    // The warm-up (transfers on a scratch machine while the program waits)
    // never shows: run again before every key, and left out (?warm-up=no),
    // the screen is the runner's at every snap, so the same both ways.
    const warmScript = path.join(work, 'warm.keys');
    fs.writeFileSync(warmScript, 'x Right*6 Shift+Right*4 PgDn*2 Enter Right*4 PgUp*5 ' +
                                 'Shift+Down*6 Enter snap Left*3 Enter Enter snap Esc\n');
    const warmSteps = parseKeyScript(fs.readFileSync(warmScript, 'utf8'));
    const warmNative = await runNative(options, warmScript, options.pictureDir, scratch());
    tasks.push(check('file warm-up before every key', async (name) => {
      const r = await playSession(name, chromium.browser, origins.file, warmSteps, warmNative, {
        eachKey: async (page) => {
          await waitIdle(page);
          if (!(await page.evaluate(() => window.affineDemo.warmUp()))) {
            throw new Error('the warm-up did not run while the program waited');
          }
        },
      });
      return `${r.snaps} snaps`;
    }));
    tasks.push(check('file without the warm-up', async (name) => {
      const r = await playSession(name, chromium.browser, `${origins.file}?warm-up=no`, warmSteps,
                                  warmNative);
      return `${r.snaps} snaps`;
    }));

    // Slow motion: Ctrl+F8 after a transfer replays it over the view while
    // the canvas stays the program's; the key that ends it goes on to the
    // program, Ctrl+F8 itself never does (the waits match the runner's).
    const slowScript = path.join(work, 'slow.keys');
    fs.writeFileSync(slowScript, 'x Right*3 Shift+Down*2 PgUp*2 Enter Left*20 Up*4 PgDn Enter ' +
                                 'snap Right snap Esc\n');
    const slowNative = await runNative(options, slowScript, options.pictureDir, scratch());
    tasks.push(check('http slow motion', async (name) => {
      const steps = parseKeyScript(fs.readFileSync(slowScript, 'utf8'));
      const cut = steps.findIndex((step) => step.kind === 'snap');
      let progress = '';
      const r = await playSession(name, chromium.browser, origins.http, steps.slice(cut + 1),
                                  slowNative, {
        before: async (page, session, native) => {
          for (const step of steps.slice(0, cut)) {
            await typeStep(page, step);
          }
          await checkSnap(page, session, native);
          const ghost = await page.$eval('#overlay', (o) => Number(o.dataset.shapes));
          if (!(ghost > 0)) {
            throw new Error('no ghost over the screen just after the transfer');
          }
          await page.keyboard.down('Control');
          await page.keyboard.press('F8');
          await page.keyboard.up('Control');
          await page.waitForFunction(() => {
            const text = document.getElementById('panel-replay').textContent;
            const m = text.match(/sample ([\d,]+) of ([\d,]+)/);
            return m && Number(m[1].replace(/,/g, '')) > 0 &&
                   Number(m[1].replace(/,/g, '')) < Number(m[2].replace(/,/g, ''));
          }, { polling: 5, timeout: kWaitMs });
          progress = await page.$eval('#panel-replay', (e) => e.textContent);
          // Mid-replay the canvas is still the screen after the transfer.
          const canvas = await readCanvas(page);
          const wrong = difference(canvas, native.snaps[0]);
          if (wrong) {
            throw new Error(`the canvas during slow motion: ${wrong}`);
          }
          // The overlay shows the replay: part of the copy differs from the
          // screen after the transfer.
          const state = await page.evaluate(() => document.getElementById('overlay').dataset.replay);
          if (state !== 'on') {
            throw new Error('slow motion does not show');
          }
        },
      });
      return `${progress}; ${r.snaps} snaps`;
    }));
    tasks.push(check('file slow motion ends on a key', async (name) => {
      const opened = await openPage(chromium.browser, origins.file, false);
      const { page } = opened;
      try {
        await setPanel(page, true);
        const steps = parseKeyScript(fs.readFileSync(slowScript, 'utf8'));
        const cut = steps.findIndex((step) => step.kind === 'snap');
        for (const step of steps.slice(0, cut)) {
          await typeStep(page, step);
        }
        await waitIdle(page);
        const slowStep = async () => {
          await page.keyboard.down('Control');
          await page.keyboard.press('F8');
          await page.keyboard.up('Control');
          await page.waitForFunction(() => document.getElementById('overlay').dataset.replay === 'on',
                                     { polling: 5, timeout: kWaitMs });
        };
        await slowStep();
        await page.keyboard.press('ArrowRight');
        await waitIdle(page);
        await page.waitForFunction(() => document.getElementById('overlay').dataset.replay === undefined,
                                   { polling: 5, timeout: kWaitMs });
        const canvas = await readCanvas(page);
        const wrong = difference(canvas, slowNative.snaps[1]);
        if (wrong) {
          throw new Error(`the canvas after slow motion ended: ${wrong}`);
        }
        // The overlay stays clear of the program's screen: with the panel
        // hidden, nothing at all is drawn over it.
        await setPanel(page, false);
        const drawn = await page.$eval('#overlay', (o) => {
          const data = o.getContext('2d').getImageData(0, 0, o.width, o.height).data;
          return data.some((v, i) => i % 4 === 3 && v !== 0);
        });
        if (drawn) {
          throw new Error('the overlay draws with the panel hidden');
        }
        await setPanel(page, true);
        await page.keyboard.press('Escape');
        await waitIdle(page);
        const log = await page.evaluate(() => window.affineDemo.explained);
        if (JSON.stringify(log) !== JSON.stringify(slowNative.explained)) {
          throw new Error(`${log.length} waits explained, the runner ${slowNative.explained.length}`);
        }
        if (opened.errors.length > 0) {
          throw new Error(`the page reported: ${opened.errors.join('; ')}`);
        }
        return `${log.length} waits`;
      } finally {
        await page.close();
      }
    }));

    // The panel beside the screen on a wide page, below it on a narrow one:
    // nothing overlaps, and each size leaves a screenshot to look at.
    for (const [what, viewport] of [['beside', { width: 1280, height: 800 }],
                                    ['below', { width: 390, height: 844 }]]) {
      tasks.push(check(`http panel ${what} at ${viewport.width}x${viewport.height}`, async () => {
        const opened = await openPage(chromium.browser, origins.http, false, viewport);
        const { page } = opened;
        try {
          await setPanel(page, true);
          for (const step of parseKeyScript('x Right*3 Shift+Down*2 PgUp Enter Left*20')) {
            await typeStep(page, step);
          }
          await waitIdle(page);
          const boxes = await page.evaluate(() => Object.fromEntries(
            ['view', 'panel', 'bar'].map((id) => {
              const r = document.getElementById(id).getBoundingClientRect();
              return [id, { left: r.left, top: r.top, right: r.right, bottom: r.bottom }];
            })));
          const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                                    a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
          for (const [a, b] of [['view', 'panel'], ['view', 'bar'], ['panel', 'bar']]) {
            if (overlap(boxes[a], boxes[b])) {
              throw new Error(`#${a} ${JSON.stringify(boxes[a])} overlaps #${b} ${JSON.stringify(boxes[b])}`);
            }
          }
          const { view, panel } = boxes;
          const placed = what === 'beside' ? panel.left >= view.right - 0.5 : panel.top >= view.bottom - 0.5;
          if (!placed) {
            throw new Error(`the panel is not ${what} the screen: ${JSON.stringify(boxes)}`);
          }
          if (view.right - view.left < viewport.width * 0.4) {
            throw new Error(`the screen is only ${view.right - view.left} px wide`);
          }
          if (options.shots) {
            fs.mkdirSync(options.shots, { recursive: true });
            await page.screenshot({ path: path.join(options.shots, `panel-${what}.png`) });
          }
          return `view ${Math.round(view.right - view.left)}x${Math.round(view.bottom - view.top)}, ` +
                 `panel ${Math.round(panel.right - panel.left)}x${Math.round(panel.bottom - panel.top)}`;
        } finally {
          await page.close();
        }
      }));
    }

    // Pictures through the chooser, against the runner with the converter's
    // PCX as my.pcx, where the page shows an opened picture as Space shows
    // my.pcx. A PNG, converted in the page, in the middle of a session: it
    // covers all of the demo picture, which the program does not clear. A
    // smaller PCX, taken as it is, on the title screen, which it leaves.
    const png = path.join(work, 'gradients.png');
    testPicture(png);
    const converted = scratch();
    await run(options.converter, [png, path.join(converted, 'my.pcx')]);
    const pcxDir = scratch();
    const pcx = path.join(pcxDir, 'plain.pcx');
    await run(options.converter, ['--no-scale', '--no-dither', '--no-pad', png, pcx]);
    fs.copyFileSync(pcx, path.join(pcxDir, 'my.pcx'));
    const nativeOf = async (keys, directory) => {
      const script = path.join(scratch(), 'picture.keys');
      fs.writeFileSync(script, keys + '\n');
      return runNative(options, script, directory, scratch());
    };
    const nativePng = await nativeOf('x Right*4 Shift+Left*3 Space snap Esc', converted);
    const nativePcx = await nativeOf('Space snap Esc', pcxDir);
    const typeAll = async (page, text) => {
      for (const step of parseKeyScript(text)) {
        await typeStep(page, step);
      }
      await waitIdle(page);
    };
    const after = parseKeyScript('snap Esc');
    for (const [origin, url] of Object.entries(origins)) {
      tasks.push(check(`${origin} picture opened in a session: PNG`, async (name) => {
        await playSession(name, chromium.browser, url, after, nativePng, {
          before: async (page) => {
            await typeAll(page, 'x Right*4 Shift+Left*3');
            await openShowingProgress(page, png);
          },
        });
      }));
      tasks.push(check(`${origin} picture opened on the title screen: PCX`, async (name) => {
        await playSession(name, chromium.browser, url, after, nativePcx, {
          before: (page) => openThroughChooser(page, pcx),
        });
      }));
    }

    // What the window refuses, the page refuses, in the runner's words: a
    // JPEG that ends early (a browser would show the part it decoded) and a
    // PCX of version 1, which no program writes. Nothing reaches the
    // program: the title screen stays. The same JPEG whole is shown.
    const whole = path.join(work, 'whole.jpg');
    await makeJpeg(chromium.browser, whole);
    const broken = path.join(work, 'broken.jpg');
    const jpeg = fs.readFileSync(whole);
    fs.writeFileSync(broken, jpeg.subarray(0, jpeg.length >> 1));
    const version1 = path.join(work, 'version1.pcx');
    const plain = fs.readFileSync(pcx);
    plain[1] = 1;
    fs.writeFileSync(version1, plain);
    const refusals = [];
    for (const file of [broken, version1]) {
      refusals.push({ file, reason: await refusedByRunner(options, file) });
    }
    const nativeTitle = await nativeOf('snap Esc', options.pictureDir);
    for (const [origin, url] of Object.entries(origins)) {
      tasks.push(check(`${origin} pictures the window refuses: a JPEG cut short, a PCX of version 1`,
                       async (name) => {
        const said = [];
        await playSession(name, chromium.browser, url, after, nativeTitle, {
          before: async (page) => {
            for (const { file, reason } of refusals) {
              const refused = await refusedThroughChooser(page, file);
              if (refused !== reason) {
                throw new Error(`${path.basename(file)}: the page says "${refused}", the runner "${reason}"`);
              }
              said.push(refused);
            }
          },
        });
        return said.join('; ');
      }));
    }
    tasks.push(check('file a whole JPEG is shown', async (name) => {
      const opened = await openPage(chromium.browser, origins.file, false);
      try {
        await openThroughChooser(opened.page, whole);
        await waitIdle(opened.page);
        const size = await opened.page.$eval('#screen', (c) => `${c.width}x${c.height}`);
        if (size !== '640x480') {
          throw new Error(`the screen is ${size} after the picture`);
        }
        if (opened.errors.length > 0) {
          throw new Error(`the page reported: ${opened.errors.join('; ')}`);
        }
      } finally {
        await opened.page.close();
      }
    }));

    // Gestures on the screen and the on-screen keys held, latched and laid
    // out on a phone.
    const nativeKeys = (keys) => nativeOf(keys, options.pictureDir);
    for (const url of Object.values(origins)) {
      tasks.push(...gestureTasks({ check, browser: chromium.browser, url, nativeOf: nativeKeys,
                                   openPage, waitIdle, checkSnap, showTouchKeys,
                                   all: url === origins.file }));
    }

    // Dropped on the page, a picture is shown as the chooser shows it.
    tasks.push(check('file picture dropped in a session: PNG', async (name) => {
      await playSession(name, chromium.browser, origins.file, after, nativePng, {
        before: async (page) => {
          await typeAll(page, 'x Right*4 Shift+Left*3');
          await dropPicture(page, png);
        },
      });
    }));
    tasks.push(check('http picture dropped on the title screen: PCX', async (name) => {
      await playSession(name, chromium.browser, origins.http, after, nativePcx, {
        before: (page) => dropPicture(page, pcx),
      });
    }));

    // The shown screen in both modes, at a laptop's, a desktop's and a
    // phone's window (where it shrinks, its average reaches further and
    // rounds).
    const nativeModes = await nativeOf('snap x snap Esc', options.pictureDir);
    for (const [width, height, reach, slack] of [[1280, 800, 1, 0], [1920, 1080, 1, 0],
                                                 [390, 844, 3, 4]]) {
      tasks.push(check(`file screen shown at ${width}x${height}`, async (name) => {
        const shown = [];
        const look = async (page, session) => {
          await checkSnap(page, session, nativeModes);
          for (let tries = 1; ; ++tries) {
            try {
              shown.push(await checkView(page, reach, slack));
              return;
            } catch (e) {
              // Blinking text may change the screen between two frames.
              if (tries === 3) {
                throw e;
              }
            }
          }
        };
        await playSession(name, chromium.browser, origins.file, parseKeyScript('Esc'), nativeModes, {
          viewport: { width, height },
          before: async (page, session) => {
            await look(page, session);
            await typeAll(page, 'x');
            await look(page, session);
          },
        });
        return shown.join(', ');
      }));
    }

    // Screenshot: the downloads are the runner's snapshots, colour numbers,
    // palette and pixel shape alike, numbered from image0001.png.
    const shotsWork = scratch();
    const shotsScript = path.join(shotsWork, 'shots.keys');
    fs.writeFileSync(shotsScript, 'snap x Right*3 snap Esc\n');
    const nativeShots = await runNative(options, shotsScript, options.pictureDir, shotsWork);
    tasks.push(check('http Screenshot button', async (name) => {
      const context = await chromium.browser.createBrowserContext();
      const downloads = scratch();
      try {
        await context.setDownloadBehavior({ policy: 'allow', downloadPath: downloads });
        await playSession(name, context, origins.http, parseKeyScript('Esc'), nativeShots, {
          before: async (page, session) => {
            for (const [keys, file] of [['', 'image0001.png'], ['x Right*3', 'image0002.png']]) {
              await typeAll(page, keys);
              await checkSnap(page, session, nativeShots);
              await page.click('#screenshot');
              const saved = await waitForFile(path.join(downloads, file));
              const snapshot = fs.readFileSync(
                path.join(shotsWork, 'native', String(session.snaps).padStart(3, '0') + '.png'));
              try {
                samePaletteImage(saved, snapshot);
              } catch (e) {
                throw new Error(`${file}: ${e.message}`);
              }
            }
          },
        });
      } finally {
        await context.close();
      }
    }));

    // Start again after Esc (the title screen takes Esc as any key): a new
    // run from the title screen.
    const nativeAgain = await nativeOf('x Right snap Esc', options.pictureDir);
    tasks.push(check('file Start again after Esc', async (name) => {
      await playSession(name, chromium.browser, origins.file, parseKeyScript('x Right snap Esc'),
                        nativeAgain, {
        before: async (page) => {
          await typeAll(page, 'x');
          await page.keyboard.press('Escape');
          const state = await waitIdle(page);
          const shown = await page.$eval('#ended', (e) => e.checkVisibility() &&
                                         document.getElementById('exit-status').textContent);
          if (state !== 'ended:0' || shown !== '0') {
            throw new Error(`after Esc: state ${state}, the page shows exit status ${shown}`);
          }
          await page.click('#restart');
          await page.waitForFunction(() => document.body.dataset.state === 'waiting',
                                     { polling: 5, timeout: kWaitMs });
          if (await page.$eval('#ended', (e) => e.checkVisibility())) {
            throw new Error('the exit status still shows after Start again');
          }
        },
      });
    }));

    // Fullscreen on with the button, off with Alt+Enter, which the program
    // never sees; the screen fills the bigger stage. In a window of its
    // own: a browser lets only the tab in front of its window go
    // fullscreen, and the other checks open tabs meanwhile.
    const nativeFull = await nativeOf('x snap Esc', options.pictureDir);
    tasks.push(check('file Fullscreen button and Alt+Enter', async (name) => {
      let sizes = '';
      const context = await chromium.browser.createBrowserContext();
      try {
        await playSession(name, context, origins.file, parseKeyScript('x snap Esc'),
                          nativeFull, {
          before: async (page) => {
            const stageHeight = () => page.$eval('#stage', (e) => e.clientHeight);
            const before = await stageHeight();
            await page.click('#fullscreen');
            await page.waitForFunction(
              () => document.fullscreenElement === document.documentElement,
              { polling: 5, timeout: kWaitMs });
            if (await page.$eval('#bar', (e) => e.checkVisibility())) {
              throw new Error('the bar still shows in fullscreen');
            }
            const full = await stageHeight();
            if (full <= before) {
              throw new Error(`the stage is ${full} px high in fullscreen, ${before} px before`);
            }
            sizes = await checkView(page, 1);
            await page.keyboard.down('Alt');
            await page.keyboard.press('Enter');
            await page.keyboard.up('Alt');
            await page.waitForFunction(() => document.fullscreenElement === null,
                                       { polling: 5, timeout: kWaitMs });
            const state = await waitIdle(page);
            if (state !== 'waiting') {
              throw new Error(`Alt+Enter reached the program: state ${state}`);
            }
          },
        });
      } finally {
        await context.close();
      }
      return `fullscreen: ${sizes}`;
    }));
    // ---- sessions: undo and redo, saved, shared and opened again.
    // The undo moments are the ones before each transfer (Enter with the
    // source fixed): undo twice from after the second transfer goes back
    // before the first, redo once to before the second.
    const beforeFirst = 'x Right*6 Down*8 Shift+Right*4 Shift+Down*2 Enter Right*40 Down*36 ' +
                        'PgUp*4 Shift+Right*10 Shift+Down*8';
    const beforeSecond = `${beforeFirst} Enter PgDn*8 Enter Left*38 Down*8`;
    const twoTransfers = `${beforeSecond} Enter`;
    const nativeUndo = { snaps: [] };
    for (const keys of [twoTransfers, beforeFirst, beforeSecond]) {
      nativeUndo.snaps.push((await nativeOf(`${keys} snap`, options.pictureDir)).snaps[0]);
    }
    const nativeScreen = (snap) => ({ snaps: [snap] });
    // The page's screen once idle against the runner playing text (and a snap).
    // The script beside its pictures, if any (a saved session names them so).
    const sameAsRunner = async (page, text, pictures) => {
      const script = path.join(pictures ?? scratch(), 'played.keys');
      fs.writeFileSync(script, `${text}\nsnap\n`);
      const native = await runNative(options, script, options.pictureDir, scratch());
      await checkSnap(page, { name: 'saved', snaps: 0 }, native);
    };
    // The session's buttons are in the bar's Session menu.
    const clickSession = async (page, button) => {
      await page.evaluate(() => { document.getElementById('session').open = true; });
      await page.click(button);
    };
    const sessionStatus = (page) => page.$eval('#status', (e) => e.textContent);
    const chooseSession = async (page, file) => {
      await page.evaluate(() => { document.body.dataset.session = ''; });
      await (await page.$('#open-session')).uploadFile(file);
      await page.waitForFunction(() => ['opened', 'refused'].includes(document.body.dataset.session),
                                 { polling: 5, timeout: kWaitMs });
      return page.evaluate(() => document.body.dataset.session);
    };
    tasks.push(check('file session: undo twice, redo once, shared as a link, saved', async () => {
      const context = await chromium.browser.createBrowserContext();
      const downloads = scratch();
      try {
        await context.setDownloadBehavior({ policy: 'allow', downloadPath: downloads });
        const opened = await openPage(context, origins.file, false);
        const { page } = opened;
        const session = { name: 'session-undo', snaps: 0 };
        const buttons = () => page.evaluate(() => ['undo', 'redo']
          .map((id) => (document.getElementById(id).disabled ? '-' : '+') + id).join(' '));
        await typeAll(page, twoTransfers);
        await checkSnap(page, session, nativeUndo);
        const afterTransfers = await buttons();
        if (afterTransfers !== '+undo -redo') {
          throw new Error(`after two transfers the buttons are ${afterTransfers}`);
        }
        for (const step of ['undo', 'undo', 'redo']) {
          if (step === 'redo') {
            await checkSnap(page, session, nativeUndo);  // undone twice: before the first
            const undoneTwice = await buttons();
            if (undoneTwice !== '-undo +redo') {
              throw new Error(`after two undos the buttons are ${undoneTwice}`);
            }
          }
          if (step === 'undo') {
            await page.keyboard.down('Control');
            await page.keyboard.press('KeyZ');
            await page.keyboard.up('Control');
          } else {
            await clickSession(page, '#redo');
          }
          await page.waitForFunction((said) => document.getElementById('status').textContent
            .startsWith(said), { polling: 5, timeout: kWaitMs }, step === 'undo' ? 'undone' : 'redone');
          await page.evaluate(() => { document.getElementById('status').textContent = ''; });
        }
        await checkSnap(page, session, nativeUndo);  // and redone once: before the second
        const link = await page.evaluate(() => window.affineDemo.session.link());
        await clickSession(page, '#save-session');
        const saved = (await waitForFile(path.join(downloads, 'session0001.keys'))).toString();
        await sameAsRunner(page, saved);
        if (opened.errors.length > 0) {
          throw new Error(`the page reported: ${opened.errors.join('; ')}`);
        }
        // The link, in a page of its own, shows the same screen.
        const shared = await openPage(chromium.browser, link, false);
        try {
          await shared.page.waitForFunction(() => document.body.dataset.session === 'opened',
                                            { polling: 5, timeout: kWaitMs });
          await checkSnap(shared.page, { name: 'session-link', snaps: 0 },
                          nativeScreen(nativeUndo.snaps[2]));
        } finally {
          await shared.page.close();
        }
        await page.close();
        return `link of ${link.length} characters`;
      } finally {
        await context.close();
      }
    }));
    // The first undo's screen, checked on its own.
    tasks.push(check('file session: undo once after two transfers', async () => {
      const { page } = await openPage(chromium.browser, origins.file, false);
      try {
        await typeAll(page, twoTransfers);
        await clickSession(page, '#undo');
        await page.waitForFunction(() => document.getElementById('status').textContent
          .startsWith('undone'), { polling: 5, timeout: kWaitMs });
        await checkSnap(page, { name: 'undo-once', snaps: 0 }, nativeScreen(nativeUndo.snaps[2]));
      } finally {
        await page.close();
      }
    }));
    // Record movie: the session played again into a GIF that is the
    // runner's --movie of the saved session byte for byte, whose last frame
    // is the screen shown; the page goes on as it was.
    tasks.push(check('file session: Record movie is the runner\'s --movie', async () => {
      const context = await chromium.browser.createBrowserContext();
      const downloads = scratch();
      try {
        await context.setDownloadBehavior({ policy: 'allow', downloadPath: downloads });
        const opened = await openPage(context, origins.file, false);
        const { page } = opened;
        await typeAll(page, twoTransfers);
        const before = await readCanvas(page);
        await page.evaluate(() => {
          window.movieNotes = [];
          new MutationObserver(() => {
            window.movieNotes.push(document.getElementById('status').textContent);
          }).observe(document.getElementById('status'),
                     { childList: true, characterData: true, subtree: true });
        });
        await clickSession(page, '#record-movie');
        await page.waitForFunction(() => ['saved', 'refused'].includes(document.body.dataset.movie),
                                   { polling: 5, timeout: kWaitMs });
        const gif = await waitForFile(path.join(downloads, 'movie0001.gif'));
        const notes = await page.evaluate(() => window.movieNotes);
        if (!notes.some((n) => n.startsWith('making the movie'))) {
          throw new Error(`no progress shown: ${JSON.stringify(notes)}`);
        }
        await waitIdle(page);
        const movie = decodeGif(gif);
        const last = movie.frames[movie.frames.length - 1];
        const rgba = Buffer.alloc(movie.width * movie.height * 4);
        for (let i = 0; i < movie.width * movie.height; ++i) {
          rgba.set(last.rgb.subarray(i * 3, i * 3 + 3), i * 4);
        }
        const lastWrong = difference(before, { width: movie.width, height: movie.height,
                                               data: rgba });
        if (lastWrong !== null) {
          throw new Error(`the movie's last frame is not the screen: ${lastWrong}`);
        }
        const afterWrong = difference(await readCanvas(page), { ...before });
        if (afterWrong !== null) {
          throw new Error(`the screen changed with the movie: ${afterWrong}`);
        }
        await clickSession(page, '#save-session');
        const saved = await waitForFile(path.join(downloads, 'session0001.keys'));
        const work = scratch();
        const script = path.join(work, 'played.keys');
        fs.writeFileSync(script, saved);
        const nativeGif = path.join(work, 'native.gif');
        try {
          await run(options.headless, ['--out', work, '-C', options.pictureDir,
                                       '--movie', nativeGif, script]);
        } catch (e) {
          if (typeof e.code !== 'number') {
            throw e;
          }
        }
        const native = fs.readFileSync(nativeGif);
        if (Buffer.compare(native, gif) !== 0) {
          throw new Error(`the page's movie (${gif.length} bytes) is not the runner's ` +
                          `(${native.length} bytes)`);
        }
        if (opened.errors.length > 0) {
          throw new Error(`the page reported: ${opened.errors.join('; ')}`);
        }
        await page.close();
        return `${movie.frames.length} frames, ${gif.length} bytes, ${notes.length} notes`;
      } finally {
        await context.close();
      }
    }));
    // With a photo of the user's: a zip of the script and the converted
    // picture, which the runner plays to the same screen; the link asks for
    // the picture.
    tasks.push(check('file session with a photo: saved as a zip, opened again', async () => {
      const context = await chromium.browser.createBrowserContext();
      const downloads = scratch();
      try {
        await context.setDownloadBehavior({ policy: 'allow', downloadPath: downloads });
        const { page } = await openPage(context, origins.file, false);
        await typeAll(page, 'x');
        await openThroughChooser(page, png);
        await typeAll(page, 'Right*4 Shift+Left*3 Enter Left*20 Enter');
        await waitIdle(page);
        const zipBytes = await (async () => {
          await clickSession(page, '#save-session');
          return waitForFile(path.join(downloads, 'session0001.zip'));
        })();
        const unpacked = scratch();
        const zipFile = path.join(unpacked, 'session0001.zip');
        fs.writeFileSync(zipFile, zipBytes);
        await run('python3', ['-m', 'zipfile', '-e', zipFile, unpacked]);
        const names = fs.readdirSync(unpacked).sort().join(' ');
        if (names !== 'session0001-gradients.pcx session0001.keys session0001.zip') {
          throw new Error(`the zip holds ${names}`);
        }
        const text = fs.readFileSync(path.join(unpacked, 'session0001.keys'), 'utf8');
        await sameAsRunner(page, text, unpacked);
        // The runner takes the zip itself as its script.
        const ranOut = await runNative(options, zipFile, options.pictureDir, scratch());
        if (ranOut.code !== 2) {
          throw new Error(`the runner played the zip to exit status ${ranOut.code}`);
        }
        // Opened in a new page, the zip plays to the same screen.
        const again = await openPage(chromium.browser, origins.file, false);
        try {
          const state = await chooseSession(again.page, zipFile);
          if (state !== 'opened') {
            throw new Error(`the zip opened to ${state}: ${await sessionStatus(again.page)}`);
          }
          await sameAsRunner(again.page, text, unpacked);
          // The link needs the picture, and plays once it is given.
          const link = await page.evaluate(() => window.affineDemo.session.link());
          const linked = await openPage(chromium.browser, link, false);
          try {
            await linked.page.waitForFunction(
              () => document.body.dataset.session === 'needs-picture',
              { polling: 5, timeout: kWaitMs });
            await (await linked.page.$('#session-picture'))
              .uploadFile(path.join(unpacked, 'session0001-gradients.pcx'));
            await linked.page.waitForFunction(() => document.body.dataset.session === 'opened',
                                              { polling: 5, timeout: kWaitMs });
            await sameAsRunner(linked.page, text, unpacked);
          } finally {
            await linked.page.close();
          }
        } finally {
          await again.page.close();
        }
        await page.close();
      } finally {
        await context.close();
      }
    }));
    // Bad sessions are refused with a clear message and lose nothing: the
    // screen and the log stay as they were.
    const badWork = scratch();
    const badKeys = path.join(badWork, 'corrupt.keys');
    fs.writeFileSync(badKeys, 'x Right*3 Rihgt Enter\n');
    const tooLong = path.join(badWork, 'long.keys');
    fs.writeFileSync(tooLong, `x ${'Right*99999 '.repeat(101)}\n`);
    const noPicture = path.join(badWork, 'nopicture.zip');
    fs.writeFileSync(path.join(badWork, 'nopicture.keys'), 'picture mine.pcx Right\n');
    await run('python3', ['-m', 'zipfile', '-c', noPicture, path.join(badWork, 'nopicture.keys')]);
    const damagedZip = path.join(badWork, 'damaged.zip');
    {
      const bytes = fs.readFileSync(noPicture);
      bytes[bytes.length - 30] ^= 0xff;
      fs.writeFileSync(damagedZip, bytes.subarray(0, bytes.length - 40));
    }
    const nativeBefore = await nativeOf('x Right*3 Down*2 snap', options.pictureDir);
    for (const [file, said] of [[badKeys, 'Rihgt'], [tooLong, '10000000'],
                                [noPicture, 'mine.pcx: not in the zip'], [damagedZip, 'zip']]) {
      tasks.push(check(`file bad session refused: ${path.basename(file)}`, async () => {
        const { page, errors } = await openPage(chromium.browser, origins.file, false);
        try {
          await typeAll(page, 'x Right*3 Down*2');
          await waitIdle(page);
          const log = await page.evaluate(() => window.affineDemo.session.script());
          const state = await chooseSession(page, file);
          const status = await sessionStatus(page);
          if (state !== 'refused' || !status.includes(said) ||
              !status.startsWith(path.basename(file) + ': ')) {
            throw new Error(`state ${state}, the page says "${status}"`);
          }
          await checkSnap(page, { name: 'bad', snaps: 0 }, nativeBefore);
          if (await page.evaluate(() => window.affineDemo.session.script()) !== log) {
            throw new Error('the log changed');
          }
          if (errors.length > 0) {
            throw new Error(`the page reported: ${errors.join('; ')}`);
          }
          return status;
        } finally {
          await page.close();
        }
      }));
    }
    const nativeTitleScreen = await nativeOf('snap', options.pictureDir);
    tasks.push(check('file link with a broken fragment: refused, the page starts', async () => {
      const { page } = await openPage(chromium.browser, origins.file + '#session=eJz$$broken', false);
      try {
        await page.waitForFunction(() => document.body.dataset.session === 'refused',
                                   { polling: 5, timeout: kWaitMs });
        const status = await sessionStatus(page);
        if (!status.includes('cannot be read')) {
          throw new Error(`the page says "${status}"`);
        }
        await checkSnap(page, { name: 'broken-link', snaps: 0 }, nativeTitleScreen);
        await typeAll(page, 'x Right*3 Down*2');
        await checkSnap(page, { name: 'broken-link', snaps: 0 }, nativeBefore);
        return status;
      } finally {
        await page.close();
      }
    }));

    await newUserChecks({ options, browser: chromium.browser, origins, check, tasks, nativeOf,
                          typeAll, png, pcx, pcxDir, nativePcx, nativeTitle });
    await pool(tasks, options.jobs);
  } finally {
    await chromium.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`web: ${report.passed} passed, ${report.failed} failed`);
  process.exitCode = report.failed === 0 ? 0 : 1;
}

main().catch((e) => {
  console.error(`web: ${e.stack ?? e}`);
  process.exitCode = 1;
});
