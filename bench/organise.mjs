// Organising many items at once, in Chromium against `figurarium serve`, on 10,000
// characters that carry tags and ratings, each figure beside a floor measured in the same run:
//   - select all and add a tag (one change_item_tags call per record, two at a time), from
//     the dialog's confirm until its toast, against the same number of plain update_prompt
//     calls made the same way (two at a time) from the same page
//   - filtering by a tag: "tag:villain" typed key by key and erased, the input event until
//     the grid is laid out again, against filtering a plain array of the same records by
//     their lower-cased tags and laying out a first screen of plain cards
//   - Ctrl+A on 1,000 items, then the batch trash and its undo, against the same 1,000
//     trash_item and restore_from_trash calls made two at a time from the page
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
const loads = Number(process.env.FIGURARIUM_BENCH_RUNS || 3);
const VIEWPORT = { width: 1280, height: 900 };
const CHARACTER_COUNT = Number(process.env.FIGURARIUM_BENCH_CHARACTERS || 10000);
const TRASHED_COUNT = CHARACTER_COUNT / 10;
const counted = (n) => n.toLocaleString('en');
const TAGS = ['villain', 'hero', 'Sci Fi', 'noir', 'Bösewicht', 'pilot', 'crew', 'extra', 'lead', 'cameo'];
// Every tenth character carries "cameo": the thousand the trash benchmark takes.
const TRASHED_TAG = 'cameo';
const TYPED = 'tag:villain';

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const median = (values) => percentile(values, 0.5);
const fixed = (value) => value.toFixed(1);
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
const say = (text) => process.stdout.write(`${text}\n`);

function characterName(index) {
  return `Figur ${String(index).padStart(5, '0')} ${['Ärger', 'Lumen', 'Ñandú', 'Sæther', 'Kōji'][index % 5]}`;
}

function tagsOf(index) {
  const tags = [TAGS[index % 9], TAGS[(index * 7 + 3) % 9]];
  if (index % 10 === 0) tags.push(TRASHED_TAG);
  return [...new Set(tags)];
}

async function makeLibrary(root) {
  const marker = join(root, '.generated');
  const stamp = `${CHARACTER_COUNT}:tags-v2`;
  if (existsSync(marker) && readFileSync(marker, 'utf8') === stamp) return;
  say(`generating ${CHARACTER_COUNT} characters with tags and ratings in ${root}`);
  await rm(root, { recursive: true, force: true });
  for (const category of ['Characters', 'Locations', 'Projects']) await mkdir(join(root, category), { recursive: true });
  for (let index = 0; index < CHARACTER_COUNT; index += 1) {
    const name = characterName(index);
    const folder = join(root, 'Characters', name);
    for (const sub of ['Foundation', 'Angles', 'Shots', 'Voice']) await mkdir(join(folder, sub), { recursive: true });
    await writeFile(join(folder, 'Foundation', 'hero.png'), pngBytes({ width: 96, height: 72, color: [index % 256, (index * 7) % 256, 120, 255] }));
    await writeFile(join(folder, '_meta.json'), JSON.stringify({
      name, shortPrompt: `portrait of ${name}, soft light`, personen: [], orte: [], promptHistory: [],
      tags: tagsOf(index), rating: index % 6,
    }, null, 2));
  }
  await writeFile(marker, stamp);
}

// In the page: plain calls two at a time, as the batch makes them, and the keystroke floor.
function installFloor() {
  return window.__FIGURARIUM__.invoke('scan_structure').then((data) => {
    const records = data.personen;
    const tags = records.map((item) => (item.tags ?? []).map((tag) => tag.toLowerCase()));
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:0;top:0;width:1200px;display:grid;grid-template-columns:repeat(4,1fr);gap:24px;visibility:hidden';
    document.body.append(box);
    window.__floor = {
      names: records.map((item) => item.name),
      prompts: Object.fromEntries(records.map((item) => [item.name, item.shortPrompt])),
      async calls(items, call) {
        const started = performance.now();
        let next = 0;
        const worker = async () => {
          while (next < items.length) {
            const item = items[next];
            next += 1;
            await call(item);
          }
        };
        await Promise.all([worker(), worker()]);
        return performance.now() - started;
      },
      keystroke(query) {
        const started = performance.now();
        const wanted = query.startsWith('tag:') ? query.slice(4).toLowerCase() : null;
        const found = records.filter((item, index) => wanted === null || wanted === '' || tags[index].includes(wanted));
        box.replaceChildren(...found.slice(0, 40).map((item) => {
          const card = document.createElement('div');
          card.textContent = item.name;
          return card;
        }));
        box.getBoundingClientRect();
        return performance.now() - started;
      },
    };
    return records.length;
  });
}

async function pageKeystroke(text) {
  const field = document.getElementById('library-search');
  const grid = document.getElementById('cards-container');
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const started = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  grid.getBoundingClientRect();
  void grid.querySelector('.card')?.offsetHeight;
  return performance.now() - started;
}

// Selects every card the search shows, runs a batch from its dialog and waits for its toast.
async function pageBatch({ query, action, fill }) {
  const field = document.getElementById('library-search');
  field.value = query;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  document.getElementById('cards-container').focus();
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', ctrlKey: true, bubbles: true }));
  const selected = document.getElementById('selection-count').textContent;
  document.querySelector(`#selection-bar [data-batch="${action}"]`).click();
  if (fill) document.getElementById('batch-tag').value = fill;
  const toastsBefore = document.querySelectorAll('.toast').length;
  const started = performance.now();
  document.getElementById('batch-confirm-btn').click();
  await new Promise((resolve) => {
    const check = () => (document.querySelector('.toast .toast-action') && !document.getElementById('batch-modal').classList.contains('active') ? resolve() : requestAnimationFrame(check));
    check();
  });
  void toastsBefore;
  return { ms: performance.now() - started, selected, message: document.querySelector('.toast').firstChild.textContent };
}

async function pageUndo() {
  const started = performance.now();
  document.querySelector('.toast .toast-action').click();
  await new Promise((resolve) => {
    const check = () => (document.querySelector('.toast')?.textContent.startsWith('Undone') ? resolve() : requestAnimationFrame(check));
    check();
  });
  return performance.now() - started;
}

async function measure(browser, server) {
  const samples = { tag: [], tagFloor: [], keystroke: [], keystrokeFloor: [], trash: [], undo: [], trashFloor: [], restoreFloor: [] };
  const keystrokes = [...Array.from(TYPED, (_, index) => TYPED.slice(0, index + 1)), ...Array.from(TYPED, (_, index) => TYPED.slice(0, TYPED.length - index - 1))];
  for (let load = 0; load < loads; load += 1) {
    const page = await newPage(browser, null, VIEWPORT);
    page.on('dialog', (dialog) => dialog.accept().catch(() => {}));
    await page.addInitScript(() => localStorage.setItem('morvaleth-language', 'en'));
    await page.goto(server.url);
    await page.waitForSelector('#cards-container .card[data-name]', { timeout: 120000 });
    say(`load ${load + 1}/${loads}: cards shown`);
    const count = await page.evaluate(installFloor);
    if (count !== CHARACTER_COUNT) throw new Error(`the page holds ${count} characters`);

    for (let round = 0; round < 3; round += 1) {
      for (const text of keystrokes) {
        samples.keystroke.push(await page.evaluate(pageKeystroke, text));
        samples.keystrokeFloor.push(await page.evaluate((q) => window.__floor.keystroke(q), text));
      }
    }

    say(`load ${load + 1}: ${samples.keystroke.length} keystrokes timed`);
    // A tag of its own per load, so every call changes its record.
    const tag = `bench ${Date.now()} ${load}`;
    const tagged = await page.evaluate(pageBatch, { query: '', action: 'addTag', fill: tag });
    if (tagged.selected !== `${counted(CHARACTER_COUNT)} selected`) throw new Error(`select all picked ${tagged.selected}`);
    if (!tagged.message.startsWith(`Tag “${tag}” added to ${counted(CHARACTER_COUNT)}`)) throw new Error(`the batch said "${tagged.message}"`);
    samples.tag.push(tagged.ms);
    say(`load ${load + 1}: tagged ${counted(CHARACTER_COUNT)} in ${fixed(tagged.ms)} ms`);
    // The tag goes again while its toast still offers Undo, so the records stay as generated.
    await page.evaluate(pageUndo);
    say(`load ${load + 1}: tag undone; floor of update_prompt calls`);
    samples.tagFloor.push(await page.evaluate(() => window.__floor.calls(window.__floor.names, (name) =>
      window.__FIGURARIUM__.invoke('update_prompt', { itemType: 'personen', itemName: name, shortPrompt: window.__floor.prompts[name] }))));

    const trashed = await page.evaluate(pageBatch, { query: `tag:${TRASHED_TAG}`, action: 'trash' });
    if (trashed.selected !== `${counted(TRASHED_COUNT)} selected`) throw new Error(`Ctrl+A picked ${trashed.selected}`);
    samples.trash.push(trashed.ms);
    say(`load ${load + 1}: trashed ${counted(TRASHED_COUNT)} in ${fixed(trashed.ms)} ms; undoing`);
    samples.undo.push(await page.evaluate(pageUndo));
    const floor = await page.evaluate(async (wanted) => {
      const names = window.__floor.names.filter((_, index) => index % 10 === 0);
      if (names.length !== wanted) throw new Error(`${names.length} names for the floor`);
      const places = [];
      const trash = await window.__floor.calls(names, async (name) => places.push(await window.__FIGURARIUM__.invoke('trash_item', { itemType: 'personen', name })));
      const restore = await window.__floor.calls(places, (place) => window.__FIGURARIUM__.invoke('restore_from_trash', place));
      return { trash, restore };
    }, TRASHED_COUNT);
    samples.trashFloor.push(floor.trash);
    samples.restoreFloor.push(floor.restore);
    say(`load ${load + 1}: done`);
    await page.close();
  }
  return samples;
}

const build = spawnSync('cmake', ['--build', join(top, 'build')], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const root = join(benchRoot, `organise-${CHARACTER_COUNT}`);
await makeLibrary(root);
const dataHome = join(benchRoot, 'organise-data');
await rm(dataHome, { recursive: true, force: true });
const server = await startServer({ root, dataHome });
const browser = await launchBrowser();
const loadBefore = loadavg()[0];
let samples;
try {
  samples = await measure(browser, server);
} finally {
  await browser.close();
  await server.stop();
}

const date = new Date().toISOString().slice(0, 10);
const load = `load average ${loadBefore.toFixed(1)} before the run and ${loadavg()[0].toFixed(1)} after it, on ${cpus().length} cores`;
const tagMs = median(samples.tag);
const tagFloorMs = median(samples.tagFloor);
const keyP95 = percentile(samples.keystroke, 0.95);
const keyFloorP95 = percentile(samples.keystrokeFloor, 0.95);
const trashMs = median(samples.trash);
const undoMs = median(samples.undo);
const trashFloorMs = median(samples.trashFloor);
const restoreFloorMs = median(samples.restoreFloor);

const lines = [
  '## Organising many items',
  '',
  `${CHARACTER_COUNT.toLocaleString('en')} characters, each with two or three of ten tags and a rating (seeded; kept in ${root}), in Debian's Chromium (headless, ${VIEWPORT.width}x${VIEWPORT.height}) against \`figurarium serve\`, median of ${loads} page loads; floors are plain command calls made from the same page, two at a time as the batch makes them, or a plain array filtered in the same page. Measured ${date} on this machine (${load}).`,
  '',
  '| | page (ms) | floor (ms) | page / floor | goal |',
  '|---|---|---|---|---|',
  `| select all ${counted(CHARACTER_COUNT)} + add a tag (${counted(CHARACTER_COUNT)} change_item_tags) vs ${counted(CHARACTER_COUNT)} update_prompt | ${fixed(tagMs)} | ${fixed(tagFloorMs)} | ${ratio(tagMs, tagFloorMs)} | |`,
  `| filter by a tag, one keystroke, p95 (${samples.keystroke.length} keystrokes) | ${fixed(keyP95)} | ${fixed(keyFloorP95)} | ${ratio(keyP95, keyFloorP95)} | 16 ms: ${keyP95 <= 16 ? 'met' : 'NOT met'} |`,
  `| Ctrl+A on ${counted(TRASHED_COUNT)}, batch trash, until its toast, vs ${counted(TRASHED_COUNT)} trash_item | ${fixed(trashMs)} | ${fixed(trashFloorMs)} | ${ratio(trashMs, trashFloorMs)} | |`,
  `| its undo (restore and rescan of each), vs ${counted(TRASHED_COUNT)} restore_from_trash | ${fixed(undoMs)} | ${fixed(restoreFloorMs)} | ${ratio(undoMs, restoreFloorMs)} | |`,
  '',
  'Reproduce: `bench/run organise` (or `node bench/organise.mjs`; FIGURARIUM_BENCH_RUNS sets the number of loads, FIGURARIUM_BENCH_DIR where the library is kept).',
];
say(lines.join('\n'));
await writeSection('organise', lines.join('\n'));
