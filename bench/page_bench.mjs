// The web page in headless Chromium, timed from the outside: the page's own
// code is not changed for it. A script installed before the page's own
// notes when a key event is created, when the program next waits
// (body[data-state] becomes "waiting"), when the screen canvas takes new
// pixels (putImageData on #screen) and when the shown canvas draws them
// (drawImage on #view, once a frame).
//
//   node bench/page_bench.mjs --page PAGE [--native BENCH_TRANSFER] [--photo JPEG]
//                             [--runs N] [--only transfer|load|photo] [--query QUERY]
//                             [--hide-panel]
//
// --query adds ?QUERY to the page's address (warm-up=no: without the
// warm-up); --hide-panel hides the page's panel (which records every
// transfer's pixels while it shows) before the timed keys.
// Each case runs N times (7 unless given), each in a fresh page (the
// photo: in a fresh browser, so that the renderer's peak memory is the
// photo's), and prints its median:
// - load to title: navigation start to the title screen drawn;
// - the largest transfer (a 400x300 source turned -3 steps into a 500x500
//   target turned +5, as bench_transfer's side:500/turned:1): the first
//   one in the page, and the same once more; from the key to the first
//   frame that shows transferred pixels, to the frame that shows all of
//   them, to the program's next key wait; and the work (key to the whole
//   transfer drawn, less the waits for the frames between);
// - with --native, bench_transfer's time for the same case in this run,
//   and the page's ratio to it;
// - with --photo, the picture opened through the chooser: the chooser's
//   change to the picture on the screen, the wasm memory after, and the
//   peak resident memory of the page's renderer process.
// Ends with "figure: NAME: VALUE UNIT" lines, as bench/ programs do.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { launchChromium } from '../tests/web/browser.mjs';
import { parseKeyScript } from '../tests/web/key_script.mjs';

function parseArgs(argv) {
  const options = { runs: 7, only: null };
  for (let i = 0; i < argv.length; ++i) {
    const value = () => argv[++i];
    switch (argv[i]) {
      case '--page': options.page = value(); break;
      case '--native': options.native = value(); break;
      case '--photo': options.photo = value(); break;
      case '--runs': options.runs = Number(value()); break;
      case '--only': options.only = value(); break;
      case '--query': options.query = value(); break;
      case '--hide-panel': options.hidePanel = true; break;
      default: throw new Error(`unknown argument ${argv[i]}`);
    }
  }
  if (!options.page) {
    throw new Error('--page is required');
  }
  return options;
}

// Runs in the page before its own script.
function probe() {
  const marks = { keys: [], handled: [], waits: [], presents: [], draws: [], changes: [],
                  firstWait: -1 };
  window.__bench = marks;
  window.addEventListener('keydown', (event) => {
    marks.keys.push(event.timeStamp);
    marks.handled.push(performance.now());
  }, true);
  window.addEventListener('change', () => { marks.changes.push(performance.now()); }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const r = put.apply(this, args);
    if (this.canvas.id === 'screen') {
      marks.presents.push(performance.now());
    }
    return r;
  };
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    const r = draw.apply(this, args);
    if (this.canvas.id === 'view') {
      marks.draws.push(performance.now());
    }
    return r;
  };
  new MutationObserver(() => {
    if (document.body?.dataset.state === 'waiting') {
      const now = performance.now();
      marks.waits.push(now);
      if (marks.firstWait < 0) {
        marks.firstWait = now;
      }
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
}

function idle() {
  const state = document.body.dataset.state;
  return state === 'waiting' && window.affineDemo.keysQueued === 0;
}

let hidePanel = false;

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page.evaluateOnNewDocument(probe);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(idle, { polling: 5, timeout: 60000 });
  const toggle = hidePanel ? await page.$('#panel-toggle') : null;
  if (toggle && await toggle.evaluate((b) => b.getAttribute('aria-pressed') === 'true')) {
    await toggle.click();
  }
  return page;
}

async function type(page, text) {
  for (const step of parseKeyScript(text)) {
    if (step.shift) {
      await page.keyboard.down('Shift');
      await page.keyboard.press(step.code);
      await page.waitForFunction(idle, { polling: 5, timeout: 60000 });
      await page.keyboard.up('Shift');
    } else {
      await page.keyboard.press(step.code);
    }
  }
  await page.waitForFunction(idle, { polling: 5, timeout: 60000 });
}

// Two frames, so that the view has drawn whatever came last.
function settle(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
}

// One key, timed: to the program's next wait, to the first view drawn
// after the first present, to the last view drawn by the wait's frame.
async function timedKey(page, code) {
  await settle(page);
  const before = await page.evaluate(() => ({
    waits: window.__bench.waits.length, presents: window.__bench.presents.length,
  }));
  await page.keyboard.press(code);
  await page.waitForFunction(idle, { polling: 5, timeout: 60000 });
  await settle(page);
  return page.evaluate((before) => {
    const m = window.__bench;
    const key = m.keys[m.keys.length - 1];
    const wait = m.waits[before.waits];
    const presents = m.presents.slice(before.presents);
    const drawn = (present) => m.draws.find((t) => t >= present);
    // The presents: while the transfer works (a frame's work each), before
    // the beep's pause (the whole transfer), at the key wait (the cursor);
    // a page that draws only at the key wait draws the whole transfer there.
    const whole = presents[Math.max(0, presents.length - 2)];
    let asleep = 0;
    for (const present of presents.slice(0, Math.max(0, presents.length - 2))) {
      asleep += drawn(present) - present;
    }
    return { wait: wait - key, handled: m.handled[m.handled.length - 1] - key,
             present: presents[0] - key, first: drawn(presents[0]) - key,
             whole: drawn(whole) - key, work: whole - key - asleep,
             last: drawn(presents[presents.length - 1]) - key, presents: presents.length };
  }, before);
}

// The source: 400x300 at (100, 120) turned -3 steps; the target: 500x500
// at (100, 60) turned +5 steps, as bench_transfer's largest case.
const kToSource = 'x Right*20 Down*24 Shift+Right*60 Shift+Down*40 PgDn*3';
const kToTarget = 'Up*12 Shift+Right*20 Shift+Down*40 PgUp*8';
const kBackToSource = 'Space Shift+Left*20 Shift+Up*40 PgDn*8 Down*12';

async function transferRuns(browser, url, runs) {
  const first = [];
  const again = [];
  for (let run = 0; run < runs; ++run) {
    const page = await openPage(browser, url);
    try {
      await type(page, kToSource);
      await type(page, 'Enter ' + kToTarget);
      first.push(await timedKey(page, 'Enter'));
      await type(page, kBackToSource);
      await type(page, 'Enter ' + kToTarget);
      again.push(await timedKey(page, 'Enter'));
    } finally {
      await page.close();
    }
  }
  return { first, again };
}

async function loadRuns(browser, url, runs) {
  const times = [];
  for (let run = 0; run < runs; ++run) {
    const page = await openPage(browser, url);
    try {
      await settle(page);
      times.push(await page.evaluate(() => {
        const m = window.__bench;
        return m.draws.find((t) => t >= m.presents[0]);
      }));
    } finally {
      await page.close();
    }
  }
  return times;
}

// The renderer processes under a browser process, and their peak resident
// memory (VmHWM) in bytes.
function rendererPeak(browserPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const under = (pid) => {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) {
      if (p === browserPid) return true;
    }
    return false;
  };
  let peak = 0;
  for (const pid of parents.keys()) {
    try {
      if (!under(pid) ||
          !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) {
        continue;
      }
      const hwm = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmHWM:\s+(\d+) kB/);
      peak = Math.max(peak, hwm ? Number(hwm[1]) * 1024 : 0);
    } catch {
      // gone meanwhile
    }
  }
  return peak;
}

async function photoRuns(url, photo, runs) {
  const results = [];
  for (let run = 0; run < runs; ++run) {
    const chromium = await launchChromium();
    try {
      const page = await openPage(chromium.browser, url);
      await type(page, 'x');
      await settle(page);
      const before = await page.evaluate(() => ({
        waits: window.__bench.waits.length, draws: window.__bench.draws.length,
      }));
      const name = path.basename(photo);
      const chooser = await page.$('#open-picture');
      await chooser.uploadFile(photo);
      await page.waitForFunction((shown) => {
        const status = document.getElementById('status').textContent;
        if (status.startsWith(shown + ':')) {
          throw new Error(status);
        }
        return status === `showing ${shown} as my.pcx`;
      }, { polling: 5, timeout: 60000 }, name);
      await page.waitForFunction(idle, { polling: 5, timeout: 60000 });
      await settle(page);
      const r = await page.evaluate((before) => {
        const m = window.__bench;
        const change = m.changes[m.changes.length - 1];
        const wait = m.waits.slice(before.waits).pop();
        const shown = m.draws.find((t) => t >= wait);
        // eslint-disable-next-line no-undef
        return { ms: shown - change, memory: wasmMemory.buffer.byteLength };
      }, before);
      r.peak = rendererPeak(chromium.browser.process().pid);
      results.push(r);
      await page.close();
    } finally {
      await chromium.close();
    }
  }
  return results;
}

function median(values) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const n = sorted.length;
  return n % 2 === 1 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

function nativeLargest(benchTransfer, runs) {
  const out = execFileSync(benchTransfer, [
    '--benchmark_filter=BM_TransferReal/side:500/turned:1$',
    `--benchmark_repetitions=${runs}`,
  ], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  const m = out.match(/^figure: largest transfer: ([\d.]+) ms$/m);
  if (!m) {
    throw new Error(`no largest transfer figure from ${benchTransfer}`);
  }
  return Number(m[1]);
}

function servePage(file) {
  const body = fs.readFileSync(file);
  const server = http.createServer((request, response) => {
    const where = request.url.split('?')[0];
    if (where !== '/' && where !== '/affine-demo.html') {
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
  hidePanel = options.hidePanel === true;
  const server = await servePage(options.page);
  const url = `http://127.0.0.1:${server.address().port}/affine-demo.html` +
              (options.query ? `?${options.query}` : '');
  const figures = [];
  const figure = (name, value, unit, decimals = 1) => {
    if (Number.isFinite(value)) {
      figures.push(`figure: ${name}: ${value.toFixed(decimals)}${unit ? ' ' + unit : ''}`);
    }
  };
  const wanted = (what) => options.only === null || options.only === what;
  try {
    const chromium = await launchChromium();
    try {
      if (wanted('load')) {
        const load = await loadRuns(chromium.browser, url, options.runs);
        console.log(`load to title (ms): ${load.map((t) => t.toFixed(1)).join(' ')}`);
        figure('page load to title screen', median(load), 'ms');
      }
      if (wanted('transfer')) {
        const { first, again } = await transferRuns(chromium.browser, url, options.runs);
        for (const [label, runs] of [['first', first], ['again', again]]) {
          console.log(`largest transfer, ${label} (ms from the key to: the first frame / the ` +
                      'frame of the whole transfer / the key wait / its frame; the work)');
          for (const r of runs) {
            console.log(`  ${r.first.toFixed(1)} / ${r.whole.toFixed(1)} / ${r.wait.toFixed(1)}` +
                        ` / ${r.last.toFixed(1)}; ${r.work.toFixed(1)} (${r.presents} presents;` +
                        ` the key handled after ${r.handled.toFixed(1)})`);
          }
        }
        const of = (runs, key) => median(runs.map((r) => r[key]));
        for (const [label, runs] of [['', first], [' again', again]]) {
          figure(`page largest transfer${label}, key to first frame`, of(runs, 'first'), 'ms');
          figure(`page largest transfer${label}, key to whole transfer shown`, of(runs, 'whole'),
                 'ms');
          figure(`page largest transfer${label}, key to key wait`, of(runs, 'wait'), 'ms');
          figure(`page largest transfer${label}, work`, of(runs, 'work'), 'ms');
        }
        if (options.native) {
          // The page's work (key to the whole transfer drawn, less the
          // waits for frames between) against the same work natively.
          const native = nativeLargest(options.native, options.runs);
          figure('native largest transfer', native, 'ms');
          figure('page/native, largest transfer work', of(first, 'work') / native, '', 2);
          figure('page/native, largest transfer again work', of(again, 'work') / native, '', 2);
        }
      }
    } finally {
      await chromium.close();
    }
    if (wanted('photo') && options.photo) {
      const photo = await photoRuns(url, options.photo, options.runs);
      for (const r of photo) {
        console.log(`photo: ${r.ms.toFixed(0)} ms, wasm memory ${(r.memory / 1048576).toFixed(0)} MiB,` +
                    ` renderer peak ${(r.peak / 1048576).toFixed(0)} MiB`);
      }
      const name = path.basename(options.photo);
      figure(`page opens ${name}`, median(photo.map((r) => r.ms)), 'ms', 0);
      figure(`page wasm memory after ${name}`, median(photo.map((r) => r.memory)) / 1048576,
             'MiB', 0);
      figure(`page renderer peak with ${name}`, median(photo.map((r) => r.peak)) / 1048576,
             'MiB', 0);
    }
  } finally {
    server.close();
  }
  console.log(figures.join('\n'));
}

main().catch((e) => {
  console.error(`page_bench: ${e.stack ?? e}`);
  process.exitCode = 1;
});
