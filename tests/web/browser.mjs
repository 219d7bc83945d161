// The system's Chromium, headless, driven through puppeteer-core (which
// brings no browser of its own).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

// AFFINE_CHROMIUM names the browser; otherwise the first of these on PATH.
export function findChromium() {
  if (process.env.AFFINE_CHROMIUM) {
    return process.env.AFFINE_CHROMIUM;
  }
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium, or set AFFINE_CHROMIUM)');
}

// A fresh profile each time, removed by close().
export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'affine-web-profile-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // Several pages play at once: none may be slowed as a background tab.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    args,
    pipe: true,
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
