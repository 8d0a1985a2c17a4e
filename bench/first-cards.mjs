// First cards of a start from a warm library index, in Chromium against `figurarium serve`, at
// 1,000, 10,000 and 100,000 items (FIGURARIUM_BENCH_SIZES): the page as it starts now (the
// tab's first screen first, the rest in parts after) against the same page handed the whole
// last known library in one answer, as it was asked for before (the floor). Each figure is
// the median of FIGURARIUM_BENCH_RUNS loads of a fresh page, with the load average beside it.
// Writes its section of bench/README.md.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, newPage } from '../tests/e2e/support/browser.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { generateLibrary } from './generate-library.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const sizes = (process.env.FIGURARIUM_BENCH_SIZES || '100,1000,10000,100000').split(',').map(Number);
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 3);
const VIEWPORT = { width: 1280, height: 900 };
const say = (text) => process.stdout.write(`${text}\n`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((value) => value.toFixed(2)).join(' ');

const build = spawnSync('cmake', ['--build', join(top, 'build'), '--target', 'figurarium', 'page_bundle'], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

// The libraries the index benchmarks use, shared with them and only read here: one made by
// another run is taken as its marker left it.
function libraryOf(size) {
  const shared = join(benchRoot, `index-library-${size}`);
  if (existsSync(join(shared, '.generated'))) return shared;
  const own = join(benchRoot, `first-cards-library-${size}`);
  say(`generating ${size} items in ${own}`);
  generateLibrary(own, size);
  return own;
}

// The bench learns of the moments it waits for from console messages the page's observers
// write: polling with page.waitForFunction would have Playwright compile and run its own
// script on the page's thread (40-50 ms in a trace) in the middle of the start it measures.
const IN_STEP_SIGNAL = 'figurarium-bench: library in step';
const SHOWN_SIGNAL = 'figurarium-bench: shown';

function watchLibraryInStep(signal) {
  new MutationObserver((_, observer) => {
    if (document.body?.dataset.libraryInStep === 'true') {
      observer.disconnect();
      console.info(signal);
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-library-in-step'] });
}

function untilSignal(page, text) {
  return page.waitForEvent('console', { predicate: (message) => message.text() === text, timeout: 600000 });
}

// Installed before the page's own scripts: the moment the first card enters the grid, and
// the end of the frame that first shows it (a task after that frame's animation callbacks,
// so its style, layout and paint are done).
function watchFirstCard(signal) {
  window.__firstCard = null;
  window.__cardsFrame = null;
  new MutationObserver((_, observer) => {
    if (document.querySelector('#cards-container .card[data-name]')) {
      window.__firstCard = performance.now();
      observer.disconnect();
      requestAnimationFrame(() =>
        setTimeout(() => {
          window.__cardsFrame = performance.now();
          console.info(signal);
        }, 0),
      );
    }
  }).observe(document, { childList: true, subtree: true });
}

// The page asking for the whole library, as before: the first question loses its arguments.
async function askForTheWhole(page) {
  await page.route('**/invoke', async (route) => {
    const body = JSON.parse(route.request().postData() ?? '{}');
    if (body.name === 'library_snapshot' && typeof body.args?.first === 'number') {
      await route.continue({ postData: JSON.stringify({ name: body.name, args: {} }) });
    } else {
      await route.continue();
    }
  });
}

async function loadOnce(browser, server, whole) {
  const page = await newPage(browser, null, VIEWPORT);
  const bytes = [];
  const asked = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/invoke') && request.postData()?.includes('"library_snapshot"')) asked.push(request);
  });
  page.on('requestfinished', async (request) => {
    if (request === asked[0]) bytes.push((await request.sizes()).responseBodySize);
  });
  await page.addInitScript(watchFirstCard, SHOWN_SIGNAL);
  await page.addInitScript(watchLibraryInStep, IN_STEP_SIGNAL);
  if (whole) await askForTheWhole(page);
  try {
    const shown = untilSignal(page, SHOWN_SIGNAL);
    // Closed only once the reconciliation is done too, so that none runs on into the next load.
    const inStep = untilSignal(page, IN_STEP_SIGNAL);
    await page.goto(server.url);
    await shown;
    await inStep;
    return await page.evaluate((firstBytes) => {
      const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
      return {
        asked: mark('figurarium:scan-asked'),
        ready: mark('figurarium:modules-loaded'),
        drawn: mark('figurarium:cards-drawn'),
        framed: window.__cardsFrame,
        firstCard: window.__firstCard,
        whole: mark('figurarium:library-whole'),
        firstBytes,
      };
    }, bytes[0] ?? NaN);
  } finally {
    await page.close();
  }
}

// A start at an address that opens an item (a reload, a bookmark): from the navigation to its
// detail view shown. The item chosen sorts last among the characters, far beyond the first
// screen.
// Installed before the page's own scripts: the moment the detail view of the item named shows.
function watchDetailShown({ wanted, signal }) {
  window.__detailShown = null;
  new MutationObserver((_, observer) => {
    const view = document.getElementById('detail-view');
    if (view && !view.classList.contains('hidden') && document.getElementById('detail-title')?.textContent === wanted) {
      window.__detailShown = performance.now();
      observer.disconnect();
      console.info(signal);
    }
  }).observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
}

async function openItemOnce(browser, server, whole, name) {
  const page = await newPage(browser, null, VIEWPORT);
  await page.addInitScript(watchDetailShown, { wanted: name, signal: SHOWN_SIGNAL });
  await page.addInitScript(watchLibraryInStep, IN_STEP_SIGNAL);
  if (whole) await askForTheWhole(page);
  try {
    const shown = untilSignal(page, SHOWN_SIGNAL);
    const inStep = untilSignal(page, IN_STEP_SIGNAL);
    await page.goto(`${server.url}#/characters/${encodeURIComponent(name)}/foundation`);
    await shown;
    await inStep;
    return await page.evaluate(() => window.__detailShown);
  } finally {
    await page.close();
  }
}

function lastCharacterOf(root) {
  const collator = new Intl.Collator('en', { numeric: true });
  return readdirSync(join(root, 'Characters')).sort(collator.compare).at(-1);
}

const browser = await launchBrowser();
const rows = [];
try {
  for (const size of sizes) {
    const root = libraryOf(size);
    const dataHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-first-data-'));
    const cacheHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-first-cache-'));
    const server = await startServer({ root, dataHome, env: { XDG_CACHE_HOME: cacheHome, FIGURARIUM_UPDATE_URL: 'http://127.0.0.1:9/api/check-update' } });
    try {
      // A scan fills the index; every load after starts from it warm.
      say(`${size} items: filling the index`);
      const scan = spawnSync(join(top, 'build', 'figurarium'), ['invoke', 'scan_structure', '{}'], {
        env: { PATH: process.env.PATH, HOME: dataHome, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: cacheHome },
        stdio: ['ignore', 'ignore', 'inherit'],
      });
      if (scan.status !== 0) throw new Error(`the scan of ${root} failed`);
      const figures = { parts: [], whole: [], item: [], itemWhole: [] };
      const item = lastCharacterOf(root);
      // The start as it is first, all its runs, so that none follows the floor's far heavier
      // loads (tens of seconds of work at 100,000 items) while the machine is still busy.
      for (const mode of ['parts', 'whole']) {
        for (let run = 0; run < runs; run += 1) {
          const result = await loadOnce(browser, server, mode === 'whole');
          figures[mode].push(result);
          say(`${size} ${mode}: asked→drawn ${(result.drawn - result.asked).toFixed(0)} ms, →frame ${(result.framed - result.asked).toFixed(0)} ms, first card at ${result.firstCard.toFixed(0)} ms, whole at ${result.whole.toFixed(0)} ms, first answer ${result.firstBytes} bytes (load ${load()})`);
        }
      }
      for (const mode of ['item', 'itemWhole']) {
        for (let run = 0; run < runs; run += 1) {
          const at = await openItemOnce(browser, server, mode === 'itemWhole', item);
          figures[mode].push(at);
          say(`${size} ${mode}: "${item}" shown at ${at.toFixed(0)} ms (load ${load()})`);
        }
      }
      const summary = (list) => ({
        askedToDrawn: median(list.map((result) => result.drawn - result.asked)),
        askedToFrame: median(list.map((result) => result.framed - result.asked)),
        readyToDrawn: median(list.map((result) => result.drawn - Math.max(result.asked, result.ready))),
        firstCard: median(list.map((result) => result.firstCard)),
        whole: median(list.map((result) => result.whole)),
        firstBytes: median(list.map((result) => result.firstBytes)),
      });
      rows.push({ size, parts: summary(figures.parts), whole: summary(figures.whole), item: median(figures.item), itemWhole: median(figures.itemWhole), load: load() });
    } finally {
      await server.stop();
      rmSync(dataHome, { recursive: true, force: true });
      rmSync(cacheHome, { recursive: true, force: true });
    }
  }
} finally {
  await browser.close();
}

const ms = (value) => (Number.isFinite(value) ? `${value.toFixed(0)} ms` : '–');
const ratio = (value, floor) => `${(value / floor).toFixed(2)}x`;
const megabytes = (bytes) => `${(bytes / 1e6).toFixed(bytes < 1e6 ? 3 : 1)} MB`;
const smallest = rows[0];
const lines = [
  '## First cards from a warm index, by parts',
  '',
  `Chromium against \`figurarium serve\`, ${VIEWPORT.width}×${VIEWPORT.height}, libraries made by bench/generate-library.mjs (items of the three kinds; the characters' tab shown), the index filled by a scan (\`figurarium invoke scan_structure\`) before the loads. Median of ${runs} fresh page loads each, the start as it is first, then the floor. "Asked → drawn": from the page asking the index for the library to the cards drawn (the page's own marks; the drawing is the cards made and put in the document, style and layout may follow in the frame); the page asks first thing, before it wires itself up, so this holds that wiring too. "Asked → first frame": to the end of the first frame that shows cards (a task queued from that frame's animation callback, so the frame's style, layout and paint on the page's thread are done, and any task queued before it too). The bench learns of these moments from console messages the page's observers write, not by polling the page with Playwright, whose own script would run on the page's thread in the middle of the start. "Ready → drawn": from the page's modules all loaded and run (or the asking, if later) to the cards drawn: the figure the page gave before it asked that early; "first card": from the navigation to the first card in the grid; "whole": until the rest of the library is in the page (the first cards show long before), for the floor until its one answer is drawn and handed on the same way. The floor is the same page handed the whole last known library in one answer, as it asked before. Goal: first cards within 0.3 s of asking at every size, and 100,000 items as fast as the smallest.`,
  '',
  '| items | asked → drawn (floor: whole answer) | ratio | asked → first frame (floor) | ready → drawn (floor) | first card after navigation (floor) | first answer (floor) | whole library in (floor) | ratio | load average |',
  '|---|---|---|---|---|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.size.toLocaleString('en')} | ${ms(row.parts.askedToDrawn)} (${ms(row.whole.askedToDrawn)}) | ${ratio(row.parts.askedToDrawn, row.whole.askedToDrawn)} | ${ms(row.parts.askedToFrame)} (${ms(row.whole.askedToFrame)}) | ${ms(row.parts.readyToDrawn)} (${ms(row.whole.readyToDrawn)}) | ${ms(row.parts.firstCard)} (${ms(row.whole.firstCard)}) | ${megabytes(row.parts.firstBytes)} (${megabytes(row.whole.firstBytes)}) | ${ms(row.parts.whole)} (${ms(row.whole.whole)}) | ${ratio(row.parts.whole, row.whole.whole)} | ${row.load} |`),
  '',
  'An address that opens an item at start (a reload or a bookmark of a detail view; the character that sorts last, far beyond the first screen): from the navigation to its detail view shown, the page asking for the item beside the first screen against the floor that asks for the whole library first. Median of the same number of loads.',
  '',
  '| items | item address → detail shown (floor) | ratio |',
  '|---|---|---|',
  ...rows.map((row) => `| ${row.size.toLocaleString('en')} | ${ms(row.item)} (${ms(row.itemWhole)}) | ${ratio(row.item, row.itemWhole)} |`),
  '',
  ...rows.map((row) => `- ${row.size.toLocaleString('en')} items: first cards ${ms(row.parts.askedToDrawn)} after asking (${row.parts.askedToDrawn <= 300 ? 'within' : 'NOT within'} 0.3 s), their first frame done ${ms(row.parts.askedToFrame)} after (${row.parts.askedToFrame <= 300 ? 'within' : 'NOT within'} 0.3 s), ${ms(row.parts.readyToDrawn)} after the page was ready (${row.parts.readyToDrawn <= 300 ? 'within' : 'NOT within'} 0.3 s); first card after navigation ${ratio(row.parts.firstCard, smallest.parts.firstCard)} the ${smallest.size.toLocaleString('en')}-item library's.`),
];
writeSection('first-cards', lines.join('\n'));
say(lines.join('\n'));
