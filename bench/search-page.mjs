// Searching and sorting the cards in Chromium at 10,000 characters, through the page's own
// controls, each figure beside a floor measured in the same page:
//   - a keystroke: the input event until the grid is laid out again, against filtering a
//     plain array of the same records (lower-cased name and prompt) and laying out the
//     first screen of plain cards of its matches
//   - a change of sort: the change event until the grid is laid out again, the first time
//     an order is chosen after the page loaded (cold) and again later (warm), against
//     sorting the plain array with the same comparison and laying out its first screen
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser, newPage } from '../tests/e2e/support/browser.mjs';
import { pngBytes } from '../tests/e2e/support/library.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const loads = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const VIEWPORT = { width: 1280, height: 900 };
const CHARACTER_COUNT = 10000;
// Typed one key at a time, then erased one key at a time: from 10,000 matches to 20 and back.
const TYPED = 'lumen 004';

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const median = (values) => percentile(values, 0.5);
const fixed = (value) => value.toFixed(2);
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
const verdict = (ok) => (ok ? 'met' : 'NOT met');
const say = (text) => process.stdout.write(`${text}\n`);

// The same library as the big-library benchmark (small-10000), made here when it is missing.
function characterName(index) {
  return `Figur ${String(index).padStart(5, '0')} ${['Ärger', 'Lumen', 'Ñandú', 'Sæther', 'Kōji'][index % 5]}`;
}

async function makeLibrary(root) {
  const marker = join(root, '.generated');
  const stamp = `${CHARACTER_COUNT}:v2`;
  if (existsSync(marker) && readFileSync(marker, 'utf8') === stamp) return;
  say(`generating ${CHARACTER_COUNT} characters in ${root}`);
  await rm(root, { recursive: true, force: true });
  for (const category of ['Characters', 'Locations', 'Projects']) await mkdir(join(root, category), { recursive: true });
  for (let index = 0; index < CHARACTER_COUNT; index += 1) {
    const name = characterName(index);
    const folder = join(root, 'Characters', name);
    for (const sub of ['Foundation', 'Angles', 'Shots', 'Voice']) await mkdir(join(folder, sub), { recursive: true });
    await writeFile(join(folder, 'Foundation', 'hero.png'), pngBytes({ width: 96, height: 72, color: [index % 256, (index * 7) % 256, 120, 255] }));
    await writeFile(join(folder, '_meta.json'), JSON.stringify({
      name, shortPrompt: `portrait of ${name}, soft light`, personen: [], orte: [], promptHistory: [],
    }, null, 2));
  }
  await writeFile(marker, stamp);
}

// Installed in the page: the floor's plain array (the records of the same scan) and its
// first screen of plain cards, in a container of the grid's width beside it.
function installFloor() {
  return window.__FIGURARIUM__.invoke('scan_structure').then((data) => {
    const records = data.personen;
    const lowered = records.map((item) => `${item.name}\n${item.shortPrompt ?? ''}`.toLowerCase());
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:0;top:0;width:1200px;display:grid;grid-template-columns:repeat(4,1fr);gap:24px;visibility:hidden';
    document.body.append(box);
    const firstScreen = (items) => {
      box.replaceChildren(...items.slice(0, 40).map((item) => {
        const card = document.createElement('div');
        card.className = 'card';
        card.textContent = item.name;
        return card;
      }));
      return box.getBoundingClientRect().height;
    };
    const collator = new Intl.Collator('en', { numeric: true });
    const imageCount = (item) => (item.heroImage ? 1 : 0) + (item.foundation?.length ?? 0) + (item.angles?.length ?? 0) + (item.shots?.length ?? 0);
    const comparators = {
      name: (a, b) => collator.compare(a.name, b.name),
      newest: (a, b) => (b.modified ?? 0) - (a.modified ?? 0),
      images: (a, b) => imageCount(b) - imageCount(a),
    };
    window.__floor = {
      keystroke(query) {
        const started = performance.now();
        const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
        const found = records.filter((item, index) => terms.every((term) => lowered[index].includes(term)));
        firstScreen(found);
        return performance.now() - started;
      },
      sort(order) {
        const started = performance.now();
        const list = order === 'library' ? [...records] : [...records].sort(comparators[order]);
        firstScreen(list);
        return performance.now() - started;
      },
    };
    return records.length;
  });
}

const nextFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));

// One keystroke through the page's field: the input event, then the grid laid out.
async function pageKeystroke(text) {
  const field = document.getElementById('library-search');
  const grid = document.getElementById('cards-container');
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const started = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  grid.getBoundingClientRect();
  void grid.querySelector('.card')?.offsetHeight;
  return { ms: performance.now() - started, cards: grid.querySelectorAll('.card:not(.add-new)').length, scrollTop: document.querySelector('main.main').scrollTop };
}

async function pageSort(order) {
  const select = document.getElementById('library-sort');
  const grid = document.getElementById('cards-container');
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const started = performance.now();
  select.value = order;
  select.dispatchEvent(new Event('change', { bubbles: true }));
  grid.getBoundingClientRect();
  void grid.querySelector('.card')?.offsetHeight;
  return { ms: performance.now() - started, first: grid.querySelector('.card')?.dataset.name ?? null };
}

async function measure(browser, server) {
  const samples = { keystroke: [], keystrokeFloor: [], cold: [], warm: [], sortFloor: [] };
  const keystrokes = [...Array.from(TYPED, (_, index) => TYPED.slice(0, index + 1)), ...Array.from(TYPED, (_, index) => TYPED.slice(0, TYPED.length - index - 1))];
  for (let load = 0; load < loads; load += 1) {
    const page = await newPage(browser, null, VIEWPORT);
    // Every load starts from library order: the remembered sort of an earlier load is dropped.
    await page.addInitScript(() => localStorage.removeItem('morvaleth-sort'));
    await page.goto(server.url);
    await page.waitForSelector('#cards-container .card[data-name]', { timeout: 120000 });
    const count = await page.evaluate(installFloor);
    if (count !== CHARACTER_COUNT) throw new Error(`the page holds ${count} characters`);
    await page.evaluate(nextFrames);

    for (const order of ['name', 'newest', 'images', 'library']) {
      samples.cold.push({ order, ...(await page.evaluate(pageSort, order)) });
      samples.sortFloor.push({ order, ms: await page.evaluate((o) => window.__floor.sort(o), order) });
    }
    for (const order of ['name', 'newest', 'images', 'library']) {
      samples.warm.push({ order, ...(await page.evaluate(pageSort, order)) });
    }
    for (let round = 0; round < 3; round += 1) {
      for (const text of keystrokes) {
        const result = await page.evaluate(pageKeystroke, text);
        if (result.scrollTop !== 0) throw new Error(`the grid is not at its top after typing "${text}"`);
        samples.keystroke.push(result.ms);
        samples.keystrokeFloor.push(await page.evaluate((q) => window.__floor.keystroke(q), text));
      }
    }
    const narrowed = await page.evaluate(pageKeystroke, TYPED);
    if (narrowed.cards !== 20) throw new Error(`"${TYPED}" shows ${narrowed.cards} cards, 20 expected`);
    await page.close();
  }
  return samples;
}

const build = spawnSync('cmake', ['--build', join(top, 'build')], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const root = join(benchRoot, 'small-10000');
await makeLibrary(root);
const server = await startServer({ root });
const browser = await launchBrowser();
let samples;
const loadBefore = loadavg()[0];
try {
  samples = await measure(browser, server);
} finally {
  await browser.close();
  await server.stop();
}

const ms = (list) => list.map((sample) => (typeof sample === 'number' ? sample : sample.ms));
const keystrokeP95 = percentile(samples.keystroke, 0.95);
const keystrokeFloorP95 = percentile(samples.keystrokeFloor, 0.95);
const byOrder = (list, order) => ms(list.filter((sample) => sample.order === order));
const sortRows = ['name', 'newest', 'images', 'library'].map((order) => {
  const cold = byOrder(samples.cold, order);
  const warm = byOrder(samples.warm, order);
  const floor = byOrder(samples.sortFloor, order);
  return { order, coldMax: Math.max(...cold), coldMedian: median(cold), warmMedian: median(warm), floorMedian: median(floor) };
});
const worstSort = Math.max(...sortRows.map((row) => row.coldMax));
const date = new Date().toISOString().slice(0, 10);
// The machine is shared: a busy one stretches the slowest keystrokes first.
const load = `load average ${loadBefore.toFixed(1)} before the run and ${loadavg()[0].toFixed(1)} after it, on ${cpus().length} cores`;

const lines = [
  `### In the page (Chromium)`,
  '',
  `The page's own search field and sort menu at ${CHARACTER_COUNT.toLocaleString('en')} characters (the big-library benchmark's small-10000), in Debian's Chromium (headless, ${VIEWPORT.width}x${VIEWPORT.height}) against \`figurarium serve\`. A figure is the time from the input or change event until the grid is laid out again (script, style and layout of the cards in view); the floor is the same operation on a plain array of the same scan's records in the same page: lower-cased substring tests, or the same comparison, then a first screen of 40 plain cards laid out. Keystrokes type "${TYPED}" key by key and erase it again (10,000 matches down to 20 and back), ${samples.keystroke.length} of them over ${loads} page loads. A sort is cold the first time an order is chosen after the page loaded. Measured ${date} on this machine (${load}).`,
  '',
  '| | page (ms) | floor (ms) | page / floor | goal |',
  '|---|---|---|---|---|',
  `| one keystroke, p95 | ${fixed(keystrokeP95)} | ${fixed(keystrokeFloorP95)} | ${ratio(keystrokeP95, keystrokeFloorP95)} | 16 ms: ${verdict(keystrokeP95 <= 16)} |`,
  `| one keystroke, median | ${fixed(median(samples.keystroke))} | ${fixed(median(samples.keystrokeFloor))} | ${ratio(median(samples.keystroke), median(samples.keystrokeFloor))} | |`,
  ...sortRows.map((row) => `| sort: ${row.order}, cold (median / worst) | ${fixed(row.coldMedian)} / ${fixed(row.coldMax)} | ${fixed(row.floorMedian)} | ${ratio(row.coldMedian, row.floorMedian)} | 100 ms: ${verdict(row.coldMax <= 100)} |`),
  ...sortRows.map((row) => `| sort: ${row.order}, warm (median) | ${fixed(row.warmMedian)} | ${fixed(row.floorMedian)} | ${ratio(row.warmMedian, row.floorMedian)} | |`),
  '',
  `Worst change of sort: ${fixed(worstSort)} ms. Reproduce: \`bench/run findpage\` (or \`node bench/search-page.mjs\`).`,
];
say(lines.join('\n'));
writeSection('findpage', lines.join('\n'));
