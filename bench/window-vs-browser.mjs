// The same measures in the desktop window and in `serve` under Chromium, in one run, as
// ratios: the first screen of loaded card images (warm and cold thumbnail cache), the first
// and later search keystrokes to the frame after the cards changed, a detail view opened
// until its hero shows, and the cards scrolled to the bottom (1,000 and 10,000 characters). Every figure is taken inside the page by the same code in both hosts,
// with the page's own performance marks beside it. Runs inside the desktop tests' X server:
//   tests/desktop/run bench/window-vs-browser.mjs      (bench/run window does this)
import { existsSync, readdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { chromium } from 'playwright-core';

import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../tests/e2e/support/browser.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { REPO, startDesktop } from '../tests/desktop/support/desktop.mjs';
import { writeSection } from './report.mjs';

const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 1);
const library = join(benchRoot, 'heroes-1000');
const bigLibrary = join(benchRoot, 'small-10000');
const typed = 'lumen';
// A scroll moves this far per animation frame, as a wheel or a held key would.
const SCROLL_STEP = 300;

// How the window painted: forced, or as it chooses on this machine (docs/ARCHITECTURE.md).
function windowPainting() {
  if (process.env.FIGURARIUM_RENDERING) return `forced with FIGURARIUM_RENDERING=${process.env.FIGURARIUM_RENDERING}`;
  let nodes = [];
  try {
    nodes = readdirSync('/dev/dri').filter((name) => name.startsWith('renderD'));
  } catch {
    // no /dev/dri at all
  }
  return nodes.length
    ? `as it chooses on this machine (render nodes: ${nodes.join(', ')})`
    : 'as it chooses on this machine: on the CPU without GL compositing, there being no GPU render node';
}

const percentile = (values, share) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const say = (text) => process.stdout.write(`# ${text}\n`);

// --- in the page (the same functions run in both hosts) --------------------------------

// performance.now() at the first frame in which every card image inside the viewport has
// loaded, and the page's marks.
function pageFirstScreen(done) {
  const check = () => {
    const cards = [...document.querySelectorAll('#cards-container .card[data-name]')];
    const images = cards.filter((card) => {
      const box = card.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight;
    }).map((card) => card.querySelector('img')).filter(Boolean);
    if (images.length > 0 && images.every((image) => image.complete)) {
      const marks = Object.fromEntries(performance.getEntriesByType('mark').filter((mark) => mark.name.startsWith('figurarium:'))
        .map((mark) => [mark.name.slice('figurarium:'.length), Math.round(mark.startTime)]));
      // Per card: the picture's decoded pixels and bytes against the card's own pixels.
      const ratio = devicePixelRatio;
      const pixels = images.map((image) => (image.naturalWidth * image.naturalHeight)
        / Math.max(1, image.clientWidth * ratio * image.clientHeight * ratio));
      const bytes = images.map((image) => performance.getEntriesByName(image.currentSrc || image.src)[0]?.encodedBodySize ?? 0)
        .filter((size) => size > 0);
      done({
        firstScreen: performance.now(), marks, cards: images.length,
        pixelsPerCard: pixels.reduce((sum, value) => sum + value, 0) / pixels.length,
        bytesPerCard: bytes.length ? bytes.reduce((sum, value) => sum + value, 0) / bytes.length : null,
      });
    } else {
      requestAnimationFrame(check);
    }
  };
  check();
}

// Each keystroke: the time from the input event to the frame after the cards changed.
function pageKeystrokes(text, done) {
  const field = document.getElementById('library-search');
  field.focus();
  const afterNextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const times = [];
    // Typed, emptied and typed again: the emptying brings every card back.
    const steps = [...Array.from({ length: text.length }, (_, index) => text.slice(0, index + 1)), '',
      ...Array.from({ length: text.length }, (_, index) => text.slice(0, index + 1))];
    for (const value of steps) {
      await afterNextFrame();
      const started = performance.now();
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await afterNextFrame();
      times.push(performance.now() - started);
    }
    field.value = '';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    await afterNextFrame();
    done(times);
  })().catch((error) => done(String(error)));
}

// A click on the first card until the detail view's hero has loaded and a frame showed it.
function pageOpenDetail(done) {
  const card = document.querySelector('#cards-container .card[data-name]');
  const started = performance.now();
  card.click();
  const check = () => {
    // Looked up anew: the hero is a new element for each address.
    const hero = document.getElementById('detail-hero');
    const view = document.getElementById('detail-view');
    if (view && !view.classList.contains('hidden') && hero.complete && hero.naturalWidth > 0 && hero.src) {
      requestAnimationFrame(() => done(performance.now() - started));
    } else {
      requestAnimationFrame(check);
    }
  };
  requestAnimationFrame(check);
}

// The detail views of the first `count` cards one after the other, each from the click on
// its card to a frame after its hero loaded, with the cards shown again between them once
// the view's pictures have all loaded: per
// view the total, the click's handler, the first frame after it and, where the host reports
// it, the hero's response (request start to its last byte).
function pageOpenDetails(count, done) {
  const afterNextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const views = [];
    for (let index = 0; index < count; index += 1) {
      const card = document.querySelectorAll('#cards-container .card[data-name]')[index];
      await afterNextFrame();
      const started = performance.now();
      card.click();
      const handler = performance.now() - started;
      await afterNextFrame();
      const frame = performance.now() - started;
      const hero = document.getElementById('detail-hero');
      while (!(hero.complete && hero.naturalWidth > 0 && hero.src)) await afterNextFrame();
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const total = performance.now() - started;
      const entry = performance.getEntriesByName(hero.currentSrc || hero.src).at(-1);
      views.push({ total, handler, frame, response: entry ? entry.responseEnd - entry.startTime : null, src: hero.currentSrc || hero.src });
      // As a user looks at the view before leaving it: every picture in it loaded, so no
      // view waits for the host still making the one before's.
      const pictures = () => [...document.querySelectorAll('#detail-view img')]
        .filter((image) => image.getAttribute('src') && image.getClientRects().length > 0);
      const waitedFrom = performance.now();
      while (!(document.querySelector('#thumbnail-list img') && pictures().every((image) => image.complete))
        && performance.now() - waitedFrom < 10000) await afterNextFrame();
      document.getElementById('back-btn')?.click();
      await afterNextFrame();
      await afterNextFrame();
    }
    done(views);
  })().catch((error) => done(String(error)));
}

// Back from the detail view to the cards, at the top.
function pageBackToCards(done) {
  document.getElementById('back-btn')?.click();
  const check = () => {
    const cards = document.querySelector('#cards-container .card[data-name]');
    if (cards && !document.getElementById('home-view')?.classList.contains('hidden')) {
      document.querySelector('main.main').scrollTop = 0;
      requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
    } else {
      requestAnimationFrame(check);
    }
  };
  check();
}

// Scrolls the cards towards the bottom, `step` pixels per animation frame, for at most
// `frames` frames (one call of a webdriver must not outlast its timeout); answers the gaps
// between frames, and at the bottom the time until the card images in view loaded.
function pageScroll(step, frames, done) {
  const scroller = document.querySelector('main.main');
  const times = [];
  let last = performance.now();
  const frame = (now) => {
    times.push(now - last);
    last = now;
    const before = scroller.scrollTop;
    scroller.scrollTop += step;
    if (scroller.scrollTop !== before) {
      if (times.length > frames) {
        done({ frames: times.slice(1), atBottom: false });
      } else {
        requestAnimationFrame(frame);
      }
      return;
    }
    const started = performance.now();
    const settled = () => {
      const images = [...document.querySelectorAll('#cards-container .card[data-name] img')].filter((image) => {
        const box = image.getBoundingClientRect();
        return box.bottom > 0 && box.top < innerHeight;
      });
      if (images.every((image) => image.complete)) {
        done({ frames: times.slice(1), atBottom: true, lastImages: performance.now() - started });
      } else {
        requestAnimationFrame(settled);
      }
    };
    requestAnimationFrame(settled);
  };
  requestAnimationFrame(frame);
}

// The scroll's floor: the same scroller, as tall, with the cards put aside for a plain block
// of the same height, scrolled from the top to the bottom by the same step; the cards come
// back after. What a frame of scrolling costs the engine here with no card to show.
function pageScrollFloor(step, done) {
  const scroller = document.querySelector('main.main');
  const cards = document.getElementById('cards-container');
  const plain = document.createElement('div');
  plain.style.height = `${cards.scrollHeight}px`;
  cards.style.display = 'none';
  cards.after(plain);
  scroller.scrollTop = 0;
  const times = [];
  let last = performance.now();
  const frame = (now) => {
    times.push(now - last);
    last = now;
    const before = scroller.scrollTop;
    scroller.scrollTop += step;
    if (scroller.scrollTop !== before) {
      requestAnimationFrame(frame);
      return;
    }
    plain.remove();
    cards.style.display = '';
    scroller.scrollTop = 0;
    done({ frames: times.slice(1) });
  };
  requestAnimationFrame(frame);
}

// The line the page shows while the host prepares thumbnails, or null.
function pageThumbnailProgress() {
  const line = document.getElementById('thumbnail-progress');
  return line && !line.classList.contains('hidden') ? line.textContent : null;
}

// --- the hosts ----------------------------------------------------------------------------

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// A cold start fills the thumbnail cache for the warm one: it waits until the host has
// prepared every card's thumbnail (the page's progress line gone three times in a row).
async function untilThumbnailsPrepared(name, read) {
  for (let quiet = 0; quiet < 3;) {
    const line = await read();
    quiet = line === null ? quiet + 1 : 0;
    if (line !== null) say(`${name}: ${line}`);
    await pause(line === null ? 1000 : 10000);
  }
}

// The scroll to the bottom, in calls of up to 300 frames.
async function scrollToBottom(run) {
  const frames = [];
  for (;;) {
    const part = await run(pageScroll, SCROLL_STEP, 300);
    frames.push(...part.frames);
    if (part.atBottom) return { frames, lastImages: part.lastImages };
  }
}

// The warm start's steps, the same in both hosts: `run(fn, ...args)` runs a page function.
async function warmSteps(run) {
  const keys = await run(pageKeystrokes, typed);
  const detail = await run(pageOpenDetail);
  await run(pageBackToCards);
  const scroll = await scrollToBottom(run);
  const scrollFloor = await run(pageScrollFloor, SCROLL_STEP);
  return { keys, detail, scroll, scrollFloor };
}

// 10,000 characters: the first screen, the thumbnails prepared, then the scroll.
async function bigScroll(name, run, progress) {
  await run(pageFirstScreen);
  await untilThumbnailsPrepared(name, progress);
  const scroll = await scrollToBottom(run);
  return { ...scroll, floor: (await run(pageScrollFloor, SCROLL_STEP)).frames };
}

// FIGURARIUM_BENCH_ONLY=detail: only the detail views, in a start on a cache of its own kept
// between runs (made on the first), with only the thumbnails the cards had prepared (the
// 512-pixel class) kept: renditions and the smaller classes the detail view asks for are
// removed first, so every view is the first of its item, as on a user's first visit.
const detailOnly = process.env.FIGURARIUM_BENCH_ONLY === 'detail';
const detailViews = Number(process.env.FIGURARIUM_BENCH_DETAILS || 8);

async function detailSteps(name, run, progress) {
  await untilThumbnailsPrepared(name, progress);
  await pause(2000);
  return { details: await run(pageOpenDetails, detailViews) };
}

async function inWindow(cache, { cold, root = library }) {
  const desktop = await startDesktop({ root, uiDir: join(REPO, 'ui'), env: { XDG_CACHE_HOME: cache } });
  try {
    await desktop.browser.setTimeout({ script: 600000 });
    const run = (fn, ...args) => desktop.browser.executeAsync(fn, ...args);
    const progress = () => desktop.browser.execute(pageThumbnailProgress);
    if (root !== library) {
      return await bigScroll('window', run, progress);
    }
    const screen = await run(pageFirstScreen);
    if (detailOnly) return { ...screen, ...(await detailSteps('window', run, progress)) };
    if (cold) {
      await untilThumbnailsPrepared('window', progress);
      return screen;
    }
    return { ...screen, ...(await warmSteps(run)) };
  } finally {
    await desktop.stop();
  }
}

async function inBrowser(browser, cache, { cold, root = library }) {
  const server = await startServer({ root, env: { XDG_CACHE_HOME: cache } });
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  try {
    const page = await context.newPage();
    await page.goto(server.url);
    const run = (fn, ...args) => page.evaluate(([source, values]) => new Promise((resolve) => {
      // eslint-disable-next-line no-new-func
      new Function(`return (${source})`)()(...values, resolve);
    }), [fn.toString(), args]);
    const progress = () => page.evaluate(pageThumbnailProgress);
    if (root !== library) {
      return await bigScroll('browser', run, progress);
    }
    const screen = await run(pageFirstScreen);
    await page.waitForFunction(() => document.body.dataset.started === 'true');
    if (detailOnly) return { ...screen, ...(await detailSteps('browser', run, progress)) };
    if (cold) {
      await untilThumbnailsPrepared('browser', progress);
      return screen;
    }
    return { ...screen, ...(await warmSteps(run)) };
  } finally {
    await context.close();
    await server.stop();
  }
}

function summary(samples) {
  return {
    warm: median(samples.warm.map((s) => s.firstScreen)),
    cold: median(samples.cold.map((s) => s.firstScreen)),
    firstKey: median(samples.warm.map((s) => s.keys[0])),
    laterKeys: median(samples.warm.flatMap((s) => s.keys.slice(1))),
    laterKeysP95: percentile(samples.warm.flatMap((s) => s.keys.slice(1)), 0.95),
    detail: median(samples.warm.map((s) => s.detail)),
    scrollP95: median(samples.warm.map((s) => percentile(s.scroll.frames, 0.95))),
    bigScrollP95: samples.big.length ? median(samples.big.map((s) => percentile(s.frames, 0.95))) : NaN,
    scrollFloorP95: median(samples.warm.map((s) => percentile(s.scrollFloor.frames, 0.95))),
    bigScrollFloorP95: samples.big.length ? median(samples.big.map((s) => percentile(s.floor, 0.95))) : NaN,
    pixelsPerCard: median(samples.warm.map((s) => s.pixelsPerCard)),
    bytesPerCard: median(samples.warm.map((s) => s.bytesPerCard ?? 0)),
    marks: samples.warm.at(-1)?.marks ?? {},
  };
}

test('window against browser: the same measures in one run', { timeout: 1800000 }, async () => {
  if (!existsSync(join(library, '.generated'))) throw new Error(`run bench/big-library.mjs first: ${library} is missing`);
  const loadBefore = loadavg();
  const load = loadBefore.map((value) => value.toFixed(1)).join(', ');
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_ARGS] });
  const scratch = await mkdtemp(join(tmpdir(), 'figurarium-window-bench-'));
  const hosts = { window: { warm: [], cold: [], big: [] }, browser: { warm: [], cold: [], big: [] } };
  try {
    // FIGURARIUM_BENCH_HOSTS=window measures one host only, for trying a change; no figures are written then.
    const only = process.env.FIGURARIUM_BENCH_HOSTS;
    if (detailOnly) {
      for (const [name, measure] of [['window', inWindow], ['browser', (cache, options) => inBrowser(browser, cache, options)]]) {
        if (only && only !== name) continue;
        const cache = join(benchRoot, `detail-cache-${name}`);
        for (const made of [['morvaleth-figurarium', 'renditions'], ['thumbnails', 'normal'], ['thumbnails', 'large']]) {
          await rm(join(cache, ...made), { recursive: true, force: true });
        }
        const { details } = await measure(cache, { cold: false });
        if (typeof details === 'string') throw new Error(details);
        const totals = details.map((view) => view.total);
        say(`${name}: detail views, load ${loadavg().map((value) => value.toFixed(1)).join(' ')}: median ${median(totals).toFixed(0)} ms; ${details.map((view) => `${view.total.toFixed(0)} (handler ${view.handler.toFixed(0)}, frame ${view.frame.toFixed(0)}, response ${view.response?.toFixed(0) ?? '?'})`).join(', ')}`);
        say(`${name}: hero ${details[0].src}`);
      }
      return;
    }
    for (const [name, measure] of [['window', inWindow], ['browser', (cache, options) => inBrowser(browser, cache, options)]]) {
      if (only && only !== name) continue;
      for (let run = 0; run < runs; run += 1) {
        // The cold start's cache, once it has every thumbnail, is the warm start's.
        const cache = join(scratch, `${name}-${run}`);
        say(`${name}: cold start ${run + 1} of ${runs}, then waiting for the thumbnails to be prepared`);
        const cold = await measure(cache, { cold: true });
        hosts[name].cold.push(cold);
        say(`${name}: cold first screen ${cold.firstScreen.toFixed(0)} ms; warm start ${run + 1} of ${runs}`);
        const warm = await measure(cache, { cold: false });
        hosts[name].warm.push(warm);
        say(`${name}: pixels/card ${warm.pixelsPerCard.toFixed(2)}x, bytes/card ${warm.bytesPerCard ?? '?'}, warm ${warm.firstScreen.toFixed(0)} ms, cold ${cold.firstScreen.toFixed(0)} ms, keys ${warm.keys.map((k) => k.toFixed(0)).join(' ')} ms, detail ${warm.detail.toFixed(0)} ms, scroll ${warm.scroll.frames.length} frames p95 ${percentile(warm.scroll.frames, 0.95).toFixed(1)} ms (floor ${percentile(warm.scrollFloor.frames, 0.95).toFixed(1)} ms), marks ${JSON.stringify(warm.marks)}`);
        // FIGURARIUM_BENCH_BIG=0 leaves out the 10,000 characters' scroll.
        if (process.env.FIGURARIUM_BENCH_BIG !== '0' && existsSync(join(bigLibrary, '.generated'))) {
          say(`${name}: 10,000 characters, ${run + 1} of ${runs}`);
          const big = await measure(join(scratch, `${name}-big-${run}`), { cold: false, root: bigLibrary });
          hosts[name].big.push(big);
          say(`${name}: 10,000 characters: scroll ${big.frames.length} frames p95 ${percentile(big.frames, 0.95).toFixed(1)} ms, max ${Math.max(...big.frames).toFixed(1)} ms; floor p95 ${percentile(big.floor, 0.95).toFixed(1)} ms`);
        }
      }
    }
  } finally {
    await browser.close();
    await rm(scratch, { recursive: true, force: true });
  }
  if (process.env.FIGURARIUM_BENCH_HOSTS) return;
  const loadAfter = loadavg().map((value) => value.toFixed(1)).join(', ');
  // Quiet: nothing else on the cores as the run began (the run's own two hosts load it after).
  const quietMachine = loadBefore[0] <= 1;
  const w = summary(hosts.window);
  const b = summary(hosts.browser);
  const row = (what, key, goal) => (Number.isNaN(w[key]) ? `| ${what} | not measured | | | ${goal} |` : `| ${what} | ${w[key].toFixed(0)} | ${b[key].toFixed(0)} | ${(w[key] / b[key]).toFixed(2)}x | ${goal} |`);
  writeSection('window-vs-browser', [
    '## The window against the browser',
    '',
    `The same measures in \`figurarium\` (the window, under Xvfb through WebKitWebDriver) and in \`figurarium serve\` under headless Chromium, in one run, on the 1,000-character library of 1 MB PNG heroes (bench/big-library.mjs), 1200 x 800 at device pixel ratio 1. Each figure is taken inside the page by the same code in both hosts (bench/window-vs-browser.mjs): the first screen from navigation start to the first frame in which every card image in the viewport has loaded; a keystroke from its input event to the frame after the cards changed (typing "${typed}", emptying the field and typing it again: ${2 * typed.length + 1} keystrokes); a detail view from the click on the first card to a frame after its hero loaded; a scroll from the top of the cards to the bottom, ${SCROLL_STEP} px per animation frame, frame times being the gaps between frames (1,000 characters in the warm start, after the detail view; 10,000 characters of small PNGs, bench/big-library.mjs, in a start of their own once their thumbnails are prepared). The window painted ${windowPainting()}. ${runs === 1 ? 'One start' : `Medians of ${runs} starts`} each (cold: an empty thumbnail cache; the window or tab then stays open until the host has prepared every card's thumbnail, and the warm start uses that cache). Measured ${new Date().toISOString().slice(0, 10)} on this machine (${cpus().length} cores), load average ${load} before and ${loadAfter} after${quietMachine ? ' (nothing else ran on the machine; the run\'s own two hosts raise it)' : ': a shared, loaded machine, so the ratios say more than the times'}.`,
    '',
    '| measure (ms) | window | browser | window / browser | goal |',
    '|---|---|---|---|---|',
    row('first screen, warm thumbnail cache', 'warm', '≤ 800 ms, ≤ 1.2x'),
    row('first screen, cold thumbnail cache', 'cold', '≤ 2000 ms, ≤ 1.2x'),
    row('first search keystroke', 'firstKey', '≤ 16 ms, ≤ 1.2x'),
    row('later keystrokes, median', 'laterKeys', '≤ 16 ms, ≤ 1.2x'),
    row('later keystrokes, 95th percentile', 'laterKeysP95', '≤ 16 ms, ≤ 1.2x'),
    row('open a detail view to its hero shown', 'detail', '≤ 150 ms, ≤ 1.2x'),
    row(`scroll to the bottom, 1,000 characters: 95th percentile frame`, 'scrollP95', '≤ 20 ms, ≤ 1.2x'),
    row(`scroll to the bottom, 10,000 characters: 95th percentile frame`, 'bigScrollP95', '≤ 20 ms, ≤ 1.2x'),
    row(`the floor of the 1,000 characters' scroll: a plain page as tall, 95th percentile frame`, 'scrollFloorP95', ''),
    row(`the floor of the 10,000 characters' scroll, likewise`, 'bigScrollFloorP95', ''),
    '',
    `The scrolls against their floors (the same scroller with a plain block as tall as the cards, the same step, in the same start): window ${(w.scrollP95 / w.scrollFloorP95).toFixed(2)}x and ${(w.bigScrollP95 / w.bigScrollFloorP95).toFixed(2)}x, browser ${(b.scrollP95 / b.scrollFloorP95).toFixed(2)}x and ${(b.bigScrollP95 / b.bigScrollFloorP95).toFixed(2)}x (1,000 and 10,000 characters). A floor above 20 ms is this machine's engine painting a scroll, not the page.`,
    '',
    `Per card on the first screen: decoded pixels ${w.pixelsPerCard.toFixed(2)}x (window) and ${b.pixelsPerCard.toFixed(2)}x (browser) the card image's own device pixels (goal ≤ 1.3x); ${b.bytesPerCard ? `${(b.bytesPerCard / 1024).toFixed(1)} KiB` : 'unknown'} per card in the browser (encoded body size; WebKit does not report it for its custom scheme).`,
    '',
    `The page's own marks (ms after navigation start, last warm start): window ${JSON.stringify(w.marks)}; browser ${JSON.stringify(b.marks)}.`,
    '',
    'Reproduce: `bench/run window` (needs the library bench/big-library.mjs made).',
  ].join('\n'));
});
