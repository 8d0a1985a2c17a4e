// Debian's Chromium driven by playwright-core, headless, for the end-to-end
// tests. Each page gets a browser context of its own, so storage (the
// remembered language) never leaks from one test into another.

import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const CHROMIUM_PATH = '/usr/bin/chromium';

export const CHROMIUM_ARGS = Object.freeze([
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--disable-quic',
  '--disable-sync',
]);

// Screenshots are test artefacts, kept out of git.
export const ARTIFACTS_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'artifacts');

export async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS],
  });
}

const pageErrorsByPage = new WeakMap();

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

// Tests never reach outside this machine: a request to any other host (the
// real update endpoint or a web font, say) fails at once instead of leaving.
async function keepTrafficLocal(context) {
  await context.route(
    (url) => (url.protocol === 'http:' || url.protocol === 'https:') && !LOOPBACK_HOSTS.has(url.hostname),
    (route) => route.abort('blockedbyclient'),
  );
}

// Every wait of a test is for a state of the page; this only bounds how long a
// state may take to come before the test fails. Playwright's 30 s default was
// exceeded by a whole page load on a fresh machine busy with other work.
export const STATE_TIMEOUT_MS = 120000;

// Opens `url` (when given) in a fresh context of the given window size and
// screen density. Uncaught exceptions of the page are collected; read them
// with pageErrors().
export async function newPage(browser, url, { width = 1200, height = 800, deviceScaleFactor = 1 } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor });
  context.setDefaultTimeout(STATE_TIMEOUT_MS);
  context.setDefaultNavigationTimeout(STATE_TIMEOUT_MS);
  await keepTrafficLocal(context);
  const page = await context.newPage();
  const errors = [];
  pageErrorsByPage.set(page, errors);
  page.on('pageerror', (error) => errors.push(error));
  page.on('close', () => context.close().catch(() => {}));
  if (url) {
    await page.goto(url);
  }
  return page;
}

export function pageErrors(page) {
  return pageErrorsByPage.get(page) ?? [];
}

export async function screenshot(page, name) {
  await mkdir(ARTIFACTS_DIR, { recursive: true });
  const file = path.join(ARTIFACTS_DIR, `${name}.png`);
  // Transitions are finished first, so a picture never shows a half-faded state.
  await page.screenshot({ path: file, animations: 'disabled' });
  return file;
}
