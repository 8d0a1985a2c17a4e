// Times the page drawing the first screen of cards of 5,000 characters with real hero images,
// served by `figurarium serve` in Debian's Chromium, against a floor measured in the same run:
// a static copy of the very page it drew (scripts taken out, the cards near the view
// pre-rendered) served by a plain node file server with the same images reachable. Also
// records the page's memory, its DOM nodes and how many images it fetched (only the cards
// near the view exist, so only their images may be asked for).
import { existsSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir, cpus, loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { launchBrowser, newPage } from '../tests/e2e/support/browser.mjs';
import { paletteColor, pngBytes } from '../tests/e2e/support/library.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { startStaticServer } from '../tests/e2e/support/static-server.mjs';
import { writeSection } from './report.mjs';
import { copyPageLook } from './static-page.mjs';
import { seededRandom } from './seeded-random.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const CARD_COUNT = 5000;
const SEED = 7;
const VIEWPORT = { width: 1200, height: 800 };
const CARD_SELECTOR = '#cards-container .card[data-name]';
// Two rows of four cards fill the first screen at this window size.
const FIRST_SCREEN_CARDS = 8;

const syllables = ['ka', 'lo', 'mi', 'zë', 'ra', 'tö', 'ne', 'ví', 'su', 'ël', 'do', 'ña'];

// Each character gets its own hero image (its own colour and size), so the browser cannot
// reuse one decoded picture for all of them.
async function generateLibrary(root) {
  const marker = join(root, '.generated');
  const stamp = `${CARD_COUNT}:${SEED}:v1`;
  if (existsSync(marker) && readFileSync(marker, 'utf8') === stamp) return;
  process.stdout.write(`generating ${CARD_COUNT} characters in ${root}\n`);
  await rm(root, { recursive: true, force: true });
  for (const category of ['Characters', 'Locations', 'Projects']) await mkdir(join(root, category), { recursive: true });
  const random = seededRandom(SEED);
  for (let index = 0; index < CARD_COUNT; index += 1) {
    const word = Array.from({ length: 2 + Math.floor(random() * 3) }, () =>
      syllables[Math.floor(random() * syllables.length)]).join('');
    const name = `${word[0].toUpperCase()}${word.slice(1)} ${String(index).padStart(5, '0')}`;
    const folder = join(root, 'Characters', name);
    for (const sub of ['Foundation', 'Angles', 'Shots', 'Voice']) await mkdir(join(folder, sub), { recursive: true });
    const [red, green, blue] = paletteColor(index);
    const color = [(red + Math.floor(random() * 64)) % 256, (green + Math.floor(random() * 64)) % 256, blue, 255];
    const width = 96 + Math.floor(random() * 64);
    await writeFile(join(folder, 'Foundation', 'hero.png'), pngBytes({ width, height: Math.round(width * 0.75), color }));
    await writeFile(join(folder, '_meta.json'), JSON.stringify({
      name, shortPrompt: `portrait of ${name}, soft light, looking left`, personen: [], orte: [], promptHistory: [],
    }, null, 2));
  }
  await writeFile(marker, stamp);
}

// Installed before any page script on both sides: from the very first frame, each animation
// frame checks whether the first screen of cards is in the document and notes the time of the
// first one where it is (rAF callbacks run just before that frame is painted).
function watchCards([selector, count]) {
  const check = () => {
    if (document.querySelectorAll(selector).length >= count) {
      window.__cardsDrawnAt = performance.now();
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}

async function measure(browser, url) {
  const page = await newPage(browser, null, VIEWPORT);
  await page.context().addInitScript(watchCards, [CARD_SELECTOR, FIRST_SCREEN_CARDS]);
  let imageRequests = 0;
  let pending = 0;
  const isImage = (request) => new URL(request.url()).pathname.startsWith('/asset/');
  page.on('request', (request) => {
    if (isImage(request)) { imageRequests += 1; pending += 1; }
  });
  const settled = (request) => { if (isImage(request)) pending -= 1; };
  page.on('requestfinished', settled);
  page.on('requestfailed', settled);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__cardsDrawnAt !== undefined, null, { timeout: 120000, polling: 100 });
  const drawnAt = await page.evaluate(() => window.__cardsDrawnAt);
  const loadAt = await page.evaluate(() => new Promise((resolve) => {
    const read = () => performance.getEntriesByType('navigation')[0].loadEventEnd;
    if (document.readyState === 'complete' && read() > 0) resolve(read());
    else addEventListener('load', () => setTimeout(() => resolve(read())));
  }));
  // Let the images near the viewport arrive before counting requests and memory.
  for (let quiet = 0; quiet < 5;) {
    await page.waitForTimeout(100);
    quiet = pending === 0 ? quiet + 1 : 0;
  }
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name) => metrics.find((entry) => entry.name === name)?.value ?? NaN;
  const cards = await page.locator(CARD_SELECTOR).count();
  const sample = {
    drawnMs: drawnAt, loadMs: loadAt, imageRequests, cards,
    heapUsed: metric('JSHeapUsedSize'), heapTotal: metric('JSHeapTotalSize'), nodes: metric('Nodes'),
  };
  await page.close();
  return sample;
}

// The page as drawn, without its scripts (and so without the bridge the host injects), with
// the stylesheet and the mascot beside it. Image addresses stay /asset/<encoded absolute
// path>; a symlink below asset/ makes them reachable through the plain file server.
async function makeFloorFolder(browser, url, libraryRoot) {
  const page = await newPage(browser, null, VIEWPORT);
  await page.goto(url);
  await page.waitForFunction(([selector, count]) => document.querySelectorAll(selector).length >= count,
    [CARD_SELECTOR, FIRST_SCREEN_CARDS], { timeout: 120000 });
  await page.waitForLoadState('networkidle');
  const html = await page.evaluate(() => {
    const copy = document.documentElement.cloneNode(true);
    for (const script of copy.querySelectorAll('script')) script.remove();
    return `<!DOCTYPE html>\n${copy.outerHTML}`;
  });
  await page.close();
  const folder = await mkdtemp(join(tmpdir(), 'figurarium-bench-floor-'));
  await writeFile(join(folder, 'index.html'), html);
  await copyPageLook(top, folder);
  const mirror = join(folder, 'asset', libraryRoot);
  await mkdir(dirname(mirror), { recursive: true });
  await symlink(libraryRoot, mirror);
  return { folder, bytes: Buffer.byteLength(html) };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function summary(samples) {
  const pick = (key) => median(samples.map((sample) => sample[key]));
  return {
    drawnMs: pick('drawnMs'), loadMs: pick('loadMs'), heapUsed: pick('heapUsed'), nodes: pick('nodes'),
    imageRequests: Math.max(...samples.map((sample) => sample.imageRequests)),
    cards: Math.min(...samples.map((sample) => sample.cards)),
  };
}

const libraryRoot = join(benchRoot, `cards-${CARD_COUNT}`);
await generateLibrary(libraryRoot);

const server = await startServer({ root: libraryRoot });
const browser = await launchBrowser();
let floorFolder = null;
let floorServer = null;
try {
  const floor = await makeFloorFolder(browser, server.url, libraryRoot);
  floorFolder = floor.folder;
  floorServer = await startStaticServer(floorFolder);
  // One unmeasured load each, so both sides start with the same warm disk cache.
  await measure(browser, server.url);
  await measure(browser, floorServer.url);
  const ours = [];
  const floors = [];
  for (let run = 0; run < runs; run += 1) {
    ours.push(await measure(browser, server.url));
    floors.push(await measure(browser, floorServer.url));
    process.stdout.write(`run ${run + 1}: page ${ours.at(-1).drawnMs.toFixed(0)} ms, floor ${floors.at(-1).drawnMs.toFixed(0)} ms\n`);
  }
  const page = summary(ours);
  const base = summary(floors);
  const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
  const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
  const verdict = page.drawnMs / base.drawnMs <= 1.5 ? 'met' : 'NOT met';
  process.stdout.write(`page ${page.drawnMs.toFixed(0)} ms / floor ${base.drawnMs.toFixed(0)} ms = ${ratio(page.drawnMs, base.drawnMs)}; heap ${mib(page.heapUsed)} / ${mib(base.heapUsed)}; image requests ${page.imageRequests} / ${base.imageRequests}\n`);
  writeSection('cards', [
    '## Cards page',
    '',
    `${CARD_COUNT.toLocaleString('en')} characters, each with its own small PNG hero image (seeded; kept in ${libraryRoot}), shown by \`figurarium serve\` in Debian's Chromium (headless, ${VIEWPORT.width} x ${VIEWPORT.height}, a fresh browser context per load), against a floor in the same run: the page exactly as it drew the cards, saved without its scripts with styles.css and the mascot, served by a plain node file server on 127.0.0.1 with the same images reachable under the same addresses. Median of ${runs} alternating loads after one unmeasured load of each. Measured ${new Date().toISOString().slice(0, 10)} on this machine (${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end).`,
    '',
    `"Cards drawn" is the time from the start of navigation to the first animation frame in which the first screen of cards (${FIRST_SCREEN_CARDS}) is in the document (watched from before any page script). Only the cards near the view exist; the floor holds the same ones. Memory is the JavaScript heap in use after a forced garbage collection, once the images near the viewport have arrived (CDP \`Performance.getMetrics\`); DOM nodes from the same call.`,
    '',
    '| | page | floor | page / floor | goal |',
    '|---|---|---|---|---|',
    `| cards drawn (ms) | ${page.drawnMs.toFixed(0)} | ${base.drawnMs.toFixed(0)} | ${ratio(page.drawnMs, base.drawnMs)} | ≤ 1.50x (${verdict}) |`,
    `| load event (ms) | ${page.loadMs.toFixed(0)} | ${base.loadMs.toFixed(0)} | ${ratio(page.loadMs, base.loadMs)} | |`,
    `| JS heap used | ${mib(page.heapUsed)} | ${mib(base.heapUsed)} | ${ratio(page.heapUsed, base.heapUsed)} | |`,
    `| DOM nodes | ${page.nodes} | ${base.nodes} | ${ratio(page.nodes, base.nodes)} | |`,
    `| image requests (/asset/) | ${page.imageRequests} | ${base.imageRequests} | | far below ${CARD_COUNT}: only images near the viewport |`,
    `| cards in the document | ${page.cards} | ${base.cards} | | those near the view, of ${CARD_COUNT} |`,
    '',
    `The floor page is ${mib(floor.bytes)} of HTML. Reproduce: \`bench/run cards\` (or \`node bench/cards.mjs\`; FIGURARIUM_BENCH_RUNS sets the number of loads, FIGURARIUM_BENCH_DIR where the library is kept, default /tmp/figurarium-bench). Needs build/figurarium and /usr/bin/chromium.`,
  ].join('\n'));
} finally {
  await browser.close();
  if (floorServer) await floorServer.stop();
  await server.stop();
  if (floorFolder) await rm(floorFolder, { recursive: true, force: true });
}
