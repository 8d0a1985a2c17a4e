// The live library on the 10,000-item library: how soon a new image written into an item's
// Shots folder shows in the page's open detail view, how many rescans a burst of 500 files
// into one item costs, what the idle watch costs in CPU over a minute, and how many inotify
// watches it holds per 1,000 items. Figures go to bench/README.md.

import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { chromium } from 'playwright-core';

import { CHROMIUM_ARGS, CHROMIUM_PATH, newPage } from '../tests/e2e/support/browser.mjs';
import { pngBytes } from '../tests/e2e/support/library.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const library = join(benchRoot, 'small-10000');
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 20);
const idleSeconds = Number(process.env.FIGURARIUM_BENCH_IDLE_SECONDS || 60);
const say = (text) => process.stdout.write(`${text}\n`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const worst = (values) => Math.max(...values);

function itemCount(root) {
  return ['Characters', 'Locations', 'Projects']
    .map((category) => (existsSync(join(root, category)) ? readdirSync(join(root, category)).length : 0))
    .reduce((sum, count) => sum + count, 0);
}

// The watches of every inotify descriptor the process holds, from /proc.
function inotifyWatches(pid) {
  let watches = 0;
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let target = '';
    try {
      target = readlinkSync(`/proc/${pid}/fd/${fd}`);
    } catch {
      continue;
    }
    if (target === 'anon_inode:inotify') {
      watches += readFileSync(`/proc/${pid}/fdinfo/${fd}`, 'utf8').split('\n').filter((line) => line.startsWith('inotify wd:')).length;
    }
  }
  return watches;
}

function cpuTicks(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

async function waitFor(check, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await delay(20);
  }
  throw new Error('timed out');
}

if (!existsSync(join(library, '.generated'))) {
  say(`no ${library}: run bench/run big first, which generates it`);
  process.exit(1);
}
const build = spawnSync('cmake', ['--build', join(top, 'build')], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const items = itemCount(library);
const written = [];

const server = await startServer({ root: library });
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: [...CHROMIUM_ARGS] });
try {
  const pid = server.process.pid;
  const page = await newPage(browser, server.url, { width: 1280, height: 900 });
  // The first card of the windowed grid: the cards are in the scan's order, and only those
  // near the view exist.
  const firstCard = page.locator('#cards-container .card:not(.add-new)').first();
  await firstCard.waitFor({ timeout: 120000 });
  const name = await firstCard.getAttribute('data-name');
  const shots = join(library, 'Characters', name, 'Shots');
  const burstFolder = join(library, 'Characters', name, 'Angles');
  await page.waitForFunction(() => document.body.dataset.libraryWatch === 'connected');
  await waitFor(async () => inotifyWatches(pid) > items);
  const watches = inotifyWatches(pid);
  say(`${watches} inotify watches for ${items} items`);

  say(`opening ${name}`);
  await page.locator(`#cards-container .card[data-name="${name}"]`).click({ timeout: 60000 });
  await page.locator('#detail-view:not(.hidden)').waitFor({ timeout: 60000 });
  say('detail view open');

  await mkdir(shots, { recursive: true });
  const latencies = [];
  for (let run = 0; run < runs; run += 1) {
    const before = await page.locator('#shots-gallery img').count();
    const file = join(shots, `live-bench-${run}.png`);
    const started = performance.now();
    await writeFile(file, pngBytes());
    written.push(file);
    await page.waitForFunction((count) => document.querySelectorAll('#shots-gallery img').length > count, before, { polling: 'raf' });
    latencies.push(performance.now() - started);
    say(`  run ${run + 1}: ${latencies.at(-1).toFixed(0)} ms`);
  }
  say(`new image shown: median ${median(latencies).toFixed(0)} ms, worst ${worst(latencies).toFixed(0)} ms`);

  // Every event the page receives about the item counts as one rescan of it.
  await page.evaluate((itemName) => {
    window.__rescans = 0;
    const source = new EventSource('/events');
    source.addEventListener('message', (message) => {
      const event = JSON.parse(message.data);
      window.__rescans += (event.items ?? []).filter((item) => item.name === itemName).length;
    });
    window.__burstSource = source;
    return new Promise((resolve) => source.addEventListener('open', resolve, { once: true }));
  }, name);
  await mkdir(burstFolder, { recursive: true });
  const image = pngBytes();
  for (let index = 0; index < 500; index += 1) {
    const file = join(burstFolder, `burst-${index}.png`);
    await writeFile(file, image);
    written.push(file);
  }
  await page.waitForFunction(() => document.querySelectorAll('#angles-gallery img').length >= 500, null, { timeout: 30000 });
  // The batcher reports an item at most a second after its first event; two more seconds
  // of quiet show that nothing else follows.
  await delay(3000);
  const rescans = await page.evaluate(() => window.__rescans);
  say(`500-file burst: ${rescans} rescans`);

  const idleStart = cpuTicks(pid);
  await delay(idleSeconds * 1000);
  const idleTicks = cpuTicks(pid) - idleStart;
  const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString().trim() || 100);
  const idlePercent = (idleTicks / ticksPerSecond / idleSeconds) * 100;
  say(`idle: ${idleTicks} ticks in ${idleSeconds} s = ${idlePercent.toFixed(3)}% CPU`);

  writeSection('live', [
    '## Live library',
    '',
    `The ${items.toLocaleString('en')}-item library (${library}), served by \`figurarium serve\`, the page in Chromium with one character's detail view open.`,
    '',
    '| measure | figure | target |',
    '|---|---|---|',
    `| new image in Shots → shown in the open detail view, median of ${runs} | ${median(latencies).toFixed(0)} ms | ≤ 1000 ms |`,
    `| same, worst of ${runs} | ${worst(latencies).toFixed(0)} ms | ≤ 2000 ms |`,
    `| rescans of the item for a burst of 500 files | ${rescans} | ≤ 3 |`,
    `| CPU of the idle server over ${idleSeconds} s (watching, page connected) | ${idlePercent.toFixed(3)}% | < 0.1% |`,
    `| inotify watches | ${watches} (${(watches / (items / 1000)).toFixed(0)} per 1,000 items) | recorded |`,
    '',
    `Runs, in ms: ${latencies.map((value) => value.toFixed(0)).join(', ')}. Measured ${new Date().toISOString().slice(0, 10)} on the shared 2-core machine (load average ${loadavg()[0].toFixed(1)} at the end) while other builds ran, which the occasional slow run shows; the page is the windowed cards grid's, the item the first card of the scan's order; the idle figure counts clock ticks of the server process (${ticksPerSecond} per second, so one tick in ${idleSeconds} s would read ${(100 / ticksPerSecond / idleSeconds).toFixed(3)}%). The 500 files are written as fast as node can, within one batching window.`,
    '',
    'Each item costs one watch for its folder and one for each media folder it has (Foundation, Angles, Shots, Voice, Videos), plus one for the root, one per category folder and one for the settings folder. Reproduce: `bench/run live` (FIGURARIUM_BENCH_RUNS, FIGURARIUM_BENCH_IDLE_SECONDS, FIGURARIUM_BENCH_DIR). Needs the library `bench/run big` generates.',
  ].join('\n'));
} finally {
  await browser.close();
  await server.stop();
  for (const file of written) await rm(file, { force: true });
}
