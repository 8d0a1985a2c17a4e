// Shared steps of the page-action tests: a served temporary library, stand-ins
// for the desktop tools the native side starts (so a test sees what would have
// been opened), alerts and toasts collected from the page, and the disk read
// back after each action.

import { chmod, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { ARTIFACTS_DIR, newPage, screenshot } from './browser.mjs';
import { makeTempDir, removeDir, writeLibrary } from './library.mjs';
import { startServer } from './server.mjs';

export const CATEGORY = Object.freeze({ personen: 'Characters', orte: 'Locations', projekte: 'Projects' });

const TOOL_NAMES = ['xdg-open', 'gdbus', 'gtk-launch', 'xdg-mime'];

const CLOSED_UPDATE_URL = 'http://127.0.0.1:9/api/check-update';

// Each tool appends its name and arguments, one JSON line per start, and
// answers nothing (so the text editor query finds no desktop entry and the
// native side falls back to xdg-open).
async function writeFakeTools(folder, logFile, names) {
  await mkdir(folder, { recursive: true });
  for (const name of names) {
    const script = [
      `#!${process.execPath}`,
      "const { appendFileSync } = require('node:fs');",
      `appendFileSync(${JSON.stringify(logFile)}, JSON.stringify([${JSON.stringify(name)}, ...process.argv.slice(2)]) + '\\n');`,
      '',
    ].join('\n');
    await writeFile(path.join(folder, name), script);
    await chmod(path.join(folder, name), 0o755);
  }
}

// Starts `figurarium serve` on a fresh library laid out by writeLibrary().
// `env` reaches the server. The desktop tools are the stand-ins and nothing
// else is on the server's PATH, so a tool left out of `tools` cannot start.
export async function startLibraryServer(layout = {}, { env = {}, noRoot = false, tools = TOOL_NAMES } = {}) {
  const toolsHome = await makeTempDir('figurarium-tools-');
  const toolLog = path.join(toolsHome, 'started.log');
  await writeFile(toolLog, '');
  const toolsFolder = path.join(toolsHome, 'bin');
  await writeFakeTools(toolsFolder, toolLog, tools);
  // The update check at start-up goes to a closed port of this machine unless
  // a test brings its own endpoint.
  const server = await startServer({
    noRoot,
    env: { PATH: toolsFolder, FIGURARIUM_UPDATE_URL: CLOSED_UPDATE_URL, ...env },
  });
  await writeLibrary(server.root, layout);
  const stop = server.stop.bind(server);
  // Bytes of the log already handed out. The log is never emptied: a tool
  // writing between a read and an emptying would be lost.
  let consumed = 0;
  return {
    ...server,
    toolLog,
    // The tools started since the last call, as argument lists.
    async toolStarts() {
      const bytes = await readFile(toolLog);
      const end = bytes.lastIndexOf(0x0a) + 1;
      const text = bytes.subarray(Math.min(consumed, end), end).toString('utf8');
      consumed = Math.max(consumed, end);
      return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    async stop() {
      await stop();
      await removeDir(toolsHome);
    },
  };
}

// The page with its alerts accepted and recorded, and its toasts recorded as
// they appear (a toast lives two seconds, too short to poll for reliably).
// beforeLoad: a function run in the page before its own scripts.
export async function openApp(browser, server, { language = 'en', width = 1280, height = 900, beforeLoad = null } = {}) {
  const page = await newPage(browser, null, { width, height });
  const alerts = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.accept().catch(() => {});
  });
  // The language is set for the first load only, so a reload shows what the
  // page itself remembered.
  await page.addInitScript((lang) => {
    if (localStorage.getItem('morvaleth-language') === null) {
      localStorage.setItem('morvaleth-language', lang);
    }
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.classList?.contains('toast')) {
            window.__toasts.push(node.textContent);
          }
        }
      }
    }).observe(document, { childList: true, subtree: true });
  }, language);
  if (beforeLoad) {
    await page.addInitScript(beforeLoad);
  }
  // Started is what counts, not every image loaded: the cards' pictures may
  // take long on a busy machine and no test waits for them here.
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  // Any card: in a library longer than a screen the new-item card, last, is not in the document.
  await page.locator('#cards-container .card').first().waitFor();
  // The card for a new item is drawn before the library has loaded and before the tabs
  // answer clicks; a click that early would go unheard.
  await page.waitForFunction(() => document.body.dataset.started === 'true');
  return { page, alerts };
}

export function toasts(page) {
  return page.evaluate(() => [...window.__toasts]);
}

export async function waitForToast(page, text) {
  await page.waitForFunction((expected) => window.__toasts.includes(expected), text);
}

// The text of the `count`-th alert of the page, once it has been shown.
export async function nthAlert(alerts, count) {
  return eventually(() => {
    if (alerts.length < count) {
      throw new Error(`waited for alert ${count}, saw ${JSON.stringify(alerts)}`);
    }
    return alerts[count - 1];
  });
}

export async function switchTab(page, kind) {
  await page.locator(`.nav-tab[data-tab="${kind}"]`).click();
  await page.locator('#home-view:not(.hidden)').waitFor();
}

export async function openItem(page, kind, name) {
  await switchTab(page, kind);
  await page.locator(`#cards-container .card[data-name="${name}"]`).click();
  const view = kind === 'projekte' ? '#project-detail-view' : '#detail-view';
  await page.locator(`${view}:not(.hidden)`).waitFor();
}

export function itemFolder(server, kind, name) {
  return path.join(server.root, CATEGORY[kind], name);
}

export async function readMeta(server, kind, name) {
  return JSON.parse(await readFile(path.join(itemFolder(server, kind, name), '_meta.json'), 'utf8'));
}

// Commands answer before the page goes on, but a test may still read the
// disk a moment before a write lands; poll instead of sleeping. The limit only
// bounds a failing test: a loaded machine may take seconds for a step.
export async function eventually(check, { timeoutMs = 60000, intervalMs = 50 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      return await check();
    } catch (error) {
      lastError = error;
      await new Promise((resolve) => setTimeout(resolve, intervalMs));
    }
  }
  throw lastError;
}

export async function listFolder(folder) {
  try {
    return (await readdir(folder)).sort();
  } catch (error) {
    if (error.code === 'ENOENT') {
      return null;
    }
    throw error;
  }
}

export async function shoot(page, name, selector = null) {
  if (selector) {
    await mkdir(ARTIFACTS_DIR, { recursive: true });
    await page.locator(selector).screenshot({ path: path.join(ARTIFACTS_DIR, `${name}.png`) });
    return;
  }
  await screenshot(page, name);
}

export async function isActive(page, selector) {
  return page.locator(selector).evaluate((element) => element.classList.contains('active'));
}
