// Where a first detail view's time goes in Chromium against `figurarium serve`: per view,
// every request the view made with its resource timing (asked, sent, first byte, last byte,
// relative to the click), the click's handler, and the hero's load. The library is the
// 1,000-character one of 1 MB PNGs; the cache keeps only the cards' 512-pixel class, so each
// view is its item's first, as on a user's first visit.
//   node bench/detail-trace.mjs     (FIGURARIUM_TRACE_DETAILS: views, 6; FIGURARIUM_BENCH_DIR;
//   FIGURARIUM_TRACE_PROFILE=1: the click's handler sampled, time per function of the page)
// Its cache (detail-trace-cache in the bench folder) is filled on the first run.
import { existsSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../tests/e2e/support/browser.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';

const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const library = join(benchRoot, 'heroes-1000');
const cache = join(benchRoot, 'detail-trace-cache');
const views = Number(process.env.FIGURARIUM_TRACE_DETAILS || 6);
const say = (text) => process.stdout.write(`${text}\n`);
const profile = process.env.FIGURARIUM_TRACE_PROFILE === '1';

function printProfile(cpuProfile) {
  const byId = new Map(cpuProfile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of cpuProfile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  // Inclusive time of each function under the click's handler, and self time of what it calls.
  const inclusive = new Map();
  const self = new Map();
  const name = (node) => `${node.callFrame.functionName || '(anonymous)'}`;
  for (let index = 0; index < cpuProfile.samples.length; index += 1) {
    const ms = (cpuProfile.timeDeltas[index + 1] ?? 0) / 1000;
    const stack = [];
    for (let id = cpuProfile.samples[index]; id !== undefined; id = parent.get(id)) stack.push(name(byId.get(id)));
    if (!stack.includes('showDetailView')) continue;
    for (const entry of new Set(stack)) inclusive.set(entry, (inclusive.get(entry) ?? 0) + ms);
    self.set(stack[0], (self.get(stack[0]) ?? 0) + ms);
  }
  say(`    inclusive: ${[...inclusive].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', ')}`);
  say(`    self: ${[...self].sort((a, b) => b[1] - a[1]).slice(0, 12).map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', ')}`);
}

if (!existsSync(join(library, '.generated'))) throw new Error(`run bench/big-library.mjs first: ${library} is missing`);
for (const made of [['morvaleth-figurarium', 'renditions'], ['thumbnails', 'normal'], ['thumbnails', 'large']]) {
  await rm(join(cache, ...made), { recursive: true, force: true });
}

// One view: clicks card `index`, waits for the hero and then every picture in the view.
function pageView(index, done) {
  const afterNextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    performance.clearResourceTimings();
    performance.setResourceTimingBufferSize(10000);
    await afterNextFrame();
    const card = document.querySelectorAll('#cards-container .card[data-name]')[index];
    const started = performance.now();
    card.click();
    const handler = performance.now() - started;
    let hero = document.getElementById('detail-hero');
    while (!(hero.complete && hero.naturalWidth > 0 && hero.src)) {
      await afterNextFrame();
      hero = document.getElementById('detail-hero');
    }
    const heroLoaded = performance.now() - started;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const shown = performance.now() - started;
    const pictures = () => [...document.querySelectorAll('#detail-view img')]
      .filter((image) => image.getAttribute('src') && image.getClientRects().length > 0);
    const waitedFrom = performance.now();
    while (!(document.querySelector('#thumbnail-list img') && pictures().every((image) => image.complete))
      && performance.now() - waitedFrom < 10000) await afterNextFrame();
    const requests = performance.getEntriesByType('resource').map((entry) => ({
      name: decodeURIComponent(entry.name.replace(/^.*\/asset\//, '').replace(/\?token=[^&]*&?/, '?')).slice(-60),
      asked: Math.round(entry.startTime - started),
      sent: Math.round(entry.requestStart - started),
      firstByte: Math.round(entry.responseStart - started),
      done: Math.round(entry.responseEnd - started),
    }));
    document.getElementById('back-btn')?.click();
    await afterNextFrame();
    await afterNextFrame();
    done({ handler, heroLoaded, shown, hero: hero.currentSrc || hero.src, requests });
  })().catch((error) => done(String(error)));
}

const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_ARGS] });
const server = await startServer({ root: library, env: { XDG_CACHE_HOME: cache } });
try {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.started === 'true'
    && document.querySelector('#cards-container .card[data-name] img'));
  // The cards' thumbnails prepared, as the user's cache would hold them.
  await page.waitForFunction(() => document.getElementById('thumbnail-progress')?.classList.contains('hidden'),
    null, { timeout: 600000, polling: 1000 });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  say(`load ${loadavg().map((value) => value.toFixed(1)).join(' ')}`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  for (let index = 0; index < views; index += 1) {
    if (profile) await cdp.send('Profiler.start');
    const view = await page.evaluate((at) => new Promise((resolve) => {
      // eslint-disable-next-line no-new-func
      new Function(`return (${at.source})`)()(at.index, resolve);
    }), { source: pageView.toString(), index });
    if (typeof view === 'string') throw new Error(view);
    if (profile) printProfile((await cdp.send('Profiler.stop')).profile);
    say(`view ${index}: handler ${view.handler.toFixed(0)} ms, hero loaded ${view.heroLoaded.toFixed(0)}, shown ${view.shown.toFixed(0)}; ${view.hero.replace(/^.*\?/, '?')}`);
    for (const request of view.requests.sort((a, b) => a.asked - b.asked)) {
      say(`  asked ${request.asked} sent ${request.sent} first byte ${request.firstByte} done ${request.done}  ${request.name}`);
    }
  }
  say(`load ${loadavg().map((value) => value.toFixed(1)).join(' ')}`);
} finally {
  await server.stop();
  await browser.close();
}
