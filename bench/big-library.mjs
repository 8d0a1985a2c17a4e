// Big libraries in the browser host: 1,000 characters with their own 1 MB, 1024 px PNG heroes
// and 10,000 characters, each figure beside a floor measured in the same run.
//   - `figurarium invoke get_root_folder` against starting /bin/true
//   - the scan's answer fetched by the page against the same request by curl
//   - the first screen of loaded card images (warm cache) against a static copy of that screen
//   - scrolling the grid to the bottom against the full-size grid (every card, original images)
//   - 10,000 characters: first cards and DOM nodes
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { cp, mkdir, mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { cpus, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { chromium } from 'playwright-core';

import { CHROMIUM_ARGS, CHROMIUM_PATH, newPage } from '../tests/e2e/support/browser.mjs';
import { pngBytes } from '../tests/e2e/support/library.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { startStaticServer } from '../tests/e2e/support/static-server.mjs';
import { heroPng } from './hero-images.mjs';
import { writeSection } from './report.mjs';
import { copyPageLook } from './static-page.mjs';

const top = new URL('..', import.meta.url).pathname;
const binary = join(top, 'build', 'figurarium');
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const VIEWPORT = { width: 1280, height: 900 };
const CARD_SELECTOR = '#cards-container .card[data-name]';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const ms = (value) => `${value.toFixed(0)}`;
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
const verdict = (ok) => (ok ? 'met' : 'NOT met');
const say = (text) => process.stdout.write(`${text}\n`);

// --- libraries -------------------------------------------------------------------------

function characterName(index) {
  return `Figur ${String(index).padStart(5, '0')} ${['Ärger', 'Lumen', 'Ñandú', 'Sæther', 'Kōji'][index % 5]}`;
}

async function writeCharacter(root, index, heroBytes) {
  const name = characterName(index);
  const folder = join(root, 'Characters', name);
  for (const sub of ['Foundation', 'Angles', 'Shots', 'Voice']) await mkdir(join(folder, sub), { recursive: true });
  await writeFile(join(folder, 'Foundation', 'hero.png'), heroBytes);
  await writeFile(join(folder, '_meta.json'), JSON.stringify({
    name, shortPrompt: `portrait of ${name}, soft light`, personen: [], orte: [], promptHistory: [],
  }, null, 2));
}

async function makeLibrary(root, count, heroFor) {
  const marker = join(root, '.generated');
  const stamp = `${count}:v2`;
  if (existsSync(marker) && readFileSync(marker, 'utf8') === stamp) return;
  say(`generating ${count} characters in ${root}`);
  await rm(root, { recursive: true, force: true });
  for (const category of ['Characters', 'Locations', 'Projects']) await mkdir(join(root, category), { recursive: true });
  for (let index = 0; index < count; index += 1) await writeCharacter(root, index, heroFor(index));
  await writeFile(marker, stamp);
}

function heroFiles(root) {
  return readdirSync(join(root, 'Characters')).map((name) => join(root, 'Characters', name, 'Foundation', 'hero.png'))
    .filter((file) => existsSync(file));
}

function assetUrl(file) {
  const encoded = Array.from(Buffer.from(file, 'utf8'))
    .map((byte) => (/[A-Za-z0-9\-._~/]/.test(String.fromCharCode(byte)) ? String.fromCharCode(byte) : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`))
    .join('');
  return `asset://localhost${encoded}`;
}

// --- the browser -----------------------------------------------------------------------

// Each browser gets a marker on its command line, so its processes can be told from the
// Chromiums of anything else running on this machine.
async function launch() {
  const marker = `--figurarium-bench=${process.pid}-${Math.random().toString(36).slice(2)}`;
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...CHROMIUM_ARGS, marker] });
  browser.marker = marker;
  return browser;
}

function browserMainPid(marker) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const commandLine = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (commandLine.includes(marker) && !commandLine.some((part) => part.startsWith('--type='))) return Number(entry);
    } catch { /* gone meanwhile */ }
  }
  throw new Error('the benchmark browser process was not found');
}

// The renderer processes of one browser (children of its main process with --type=renderer).
function rendererPids(browserPid) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const commandLine = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!commandLine.includes('--type=renderer')) continue;
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      let ancestor = Number(/PPid:\s+(\d+)/.exec(status)[1]);
      for (let depth = 0; depth < 4 && ancestor > 1; depth += 1) {
        if (ancestor === browserPid) { pids.push(Number(entry)); break; }
        ancestor = Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${ancestor}/status`, 'utf8'))[1]);
      }
    } catch { /* gone meanwhile */ }
  }
  return pids;
}

function peakResidentBytes(pids) {
  let total = 0;
  for (const pid of pids) {
    try {
      total += Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
    } catch { /* gone */ }
  }
  return total;
}

// Installed before any page script: notes the first animation frame in which cards are in
// the document, and the first in which every card image inside the viewport has loaded (or
// shows its placeholder).
function watchFirstScreen(selector) {
  const check = () => {
    const cards = [...document.querySelectorAll(selector)];
    if (cards.length && window.__firstCardAt === undefined) window.__firstCardAt = performance.now();
    const visible = cards.filter((card) => {
      const box = card.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth;
    });
    const images = visible.map((card) => card.querySelector('img')).filter(Boolean);
    if (images.length && images.every((image) => image.complete)) {
      window.__firstScreenAt = performance.now();
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}

async function firstScreen(browser, url) {
  const page = await newPage(browser, null, VIEWPORT);
  await page.context().addInitScript(watchFirstScreen, CARD_SELECTOR);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__firstScreenAt !== undefined, null, { timeout: 120000, polling: 50 });
  const sample = await page.evaluate(() => ({ firstCard: window.__firstCardAt, firstScreen: window.__firstScreenAt }));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  sample.nodes = metrics.find((entry) => entry.name === 'Nodes')?.value ?? NaN;
  await page.close();
  return sample;
}

// A static copy of the first screen as the page drew it: no scripts, the card images saved as
// files beside it (the very bytes the page was given), styles and mascot copied.
async function makeFirstScreenFloor(browser, url) {
  const page = await newPage(browser, null, VIEWPORT);
  await page.context().addInitScript(watchFirstScreen, CARD_SELECTOR);
  await page.goto(url);
  await page.waitForFunction(() => window.__firstScreenAt !== undefined, null, { timeout: 120000 });
  const folder = await mkdtemp(join(tmpdir(), 'figurarium-bench-screen-'));
  await mkdir(join(folder, 'images'));
  const sources = await page.evaluate(() => [...document.querySelectorAll('#cards-container img')].map((image) => image.currentSrc || image.src));
  const local = new Map();
  for (const [index, source] of sources.entries()) {
    if (local.has(source) || source.startsWith('data:')) continue;
    const answer = await page.context().request.get(source);
    const file = `images/${index}.png`;
    await writeFile(join(folder, file), await answer.body());
    local.set(source, `/${file}`);
  }
  const html = await page.evaluate((map) => {
    const copy = document.documentElement.cloneNode(true);
    for (const script of copy.querySelectorAll('script')) script.remove();
    for (const image of copy.querySelectorAll('#cards-container img')) {
      const absolute = new URL(image.getAttribute('src'), location.href).href;
      if (map[absolute]) image.setAttribute('src', map[absolute]);
    }
    return `<!DOCTYPE html>\n${copy.outerHTML}`;
  }, Object.fromEntries(local));
  await page.close();
  await writeFile(join(folder, 'index.html'), html);
  await copyPageLook(top, folder);
  return folder;
}

// Scrolls to the bottom in steps of 300 px per frame, as a wheel or a held key would, and
// records frame times, the bytes of every image answer and the pixels of every card image
// decoded. Memory is the renderer's peak resident size, so each scroll gets its own browser.
async function scrollToBottom(url, imageRoute) {
  const browser = await launch();
  try {
    const page = await newPage(browser, null, VIEWPORT);
    let bytes = 0;
    page.on('requestfinished', async (request) => {
      if (!imageRoute(new URL(request.url()))) return;
      try { bytes += (await request.sizes()).responseBodySize; } catch { /* page closing */ }
    });
    await page.goto(url);
    await page.waitForSelector(CARD_SELECTOR, { timeout: 120000 });
    await page.evaluate(() => {
      window.__decoded = new Map();
      document.addEventListener('load', (event) => {
        const image = event.target;
        if (image instanceof HTMLImageElement) window.__decoded.set(image.currentSrc, image.naturalWidth * image.naturalHeight);
      }, true);
    });
    const frames = await page.evaluate(() => new Promise((resolve) => {
      // The page scrolls its main area, not the document.
      const scroller = [document.querySelector('main.main'), document.scrollingElement]
        .find((element) => element && element.scrollHeight > element.clientHeight + 10) ?? document.scrollingElement;
      const times = [];
      let last = performance.now();
      const step = (now) => {
        times.push(now - last);
        last = now;
        const before = scroller.scrollTop;
        scroller.scrollTop += 300;
        if (scroller.scrollTop === before) { resolve(times.slice(1)); return; }
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    }));
    // The images of the last screen arrive.
    await page.waitForFunction(() => [...document.querySelectorAll('#cards-container img')]
      .filter((image) => { const box = image.getBoundingClientRect(); return box.top < innerHeight && box.bottom > 0; })
      .every((image) => image.complete), null, { timeout: 120000 });
    const pixels = await page.evaluate(() => [...window.__decoded.values()].reduce((sum, value) => sum + value, 0));
    const memory = peakResidentBytes(rendererPids(browserMainPid(browser.marker)));
    await page.close();
    return { frames, bytes, pixels, memory };
  } finally {
    await browser.close();
  }
}


// The grid as the page drew it before thumbnails and windowing (the page of commit
// FULL_GRID_COMMIT): every card in the document, each with its original image, lazily loaded,
// in that page's markup and styles, without scripts.
const FULL_GRID_COMMIT = '6da880e';

async function makeFullSizeFloor(root, heroes) {
  const folder = await mkdtemp(join(tmpdir(), 'figurarium-bench-full-'));
  const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
  const cards = heroes.map((file, index) => {
    const src = `/asset${assetUrl(file).slice('asset://localhost'.length)}`;
    const name = escape(characterName(index));
    return `<div class="card" data-name="${name}"><img class="card-image" src="${src}" alt="${name}" loading="lazy" decoding="async">`
      + `<div class="card-body"><h3 class="card-title">${name}</h3><p class="card-subtitle">portrait of ${name}, soft light</p></div></div>`;
  }).join('');
  const show = (path) => execFileSync('git', ['-C', top, 'show', `${FULL_GRID_COMMIT}:${path}`], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const html = show('ui/index.html')
    .replace(/<script[\s\S]*?<\/script>/g, '')
    .replace('<div id="cards-container" class="cards-grid"></div>', `<div id="cards-container" class="cards-grid">${cards}</div>`)
;
  await writeFile(join(folder, 'index.html'), html);
  await writeFile(join(folder, 'styles.css'), show('ui/styles.css'));
  await cp(join(top, 'ui', 'assets'), join(folder, 'assets'), { recursive: true });
  const mirror = join(folder, 'asset', root);
  await mkdir(dirname(mirror), { recursive: true });
  await symlink(root, mirror);
  return folder;
}

// --- the measurements ------------------------------------------------------------------

function timeCommand(command, args) {
  const started = process.hrtime.bigint();
  const result = spawnSync('/usr/bin/time', ['-f', '%M', command, ...args], { encoding: 'utf8', env: { ...process.env } });
  const elapsed = Number(process.hrtime.bigint() - started) / 1e6;
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')} failed: ${result.stderr}`);
  return { ms: elapsed, kilobytes: Number(result.stderr.trim().split('\n').at(-1)) };
}

function invokeStartup() {
  const samples = { ours: [], floor: [] };
  for (let run = 0; run < 21; run += 1) {
    samples.ours.push(timeCommand(binary, ['invoke', 'get_root_folder']));
    samples.floor.push(timeCommand('/bin/true', []));
  }
  const pick = (list, key) => median(list.map((sample) => sample[key]));
  return {
    ms: pick(samples.ours, 'ms'), kilobytes: Math.max(...samples.ours.map((sample) => sample.kilobytes)),
    floorMs: pick(samples.floor, 'ms'), floorKilobytes: Math.max(...samples.floor.map((sample) => sample.kilobytes)),
  };
}

async function scanThroughBrowserAndCurl(browser, server) {
  const page = await newPage(browser, server.url, VIEWPORT);
  await page.waitForSelector(CARD_SELECTOR, { timeout: 120000 });
  const browserTimes = [];
  const curlTimes = [];
  const body = JSON.stringify({ name: 'scan_structure', args: {} });
  for (let run = 0; run < runs + 1; run += 1) {
    browserTimes.push(await page.evaluate(async (text) => {
      const started = performance.now();
      const answer = await fetch('/invoke', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: text });
      await answer.text();
      return performance.now() - started;
    }, body));
    const curl = spawnSync('curl', ['-s', '-o', '/dev/null', '-w', '%{time_total}', '-H', `Cookie: figurarium_token_${server.port}=${server.token}`,
      '-H', `Origin: ${server.origin}`, '-H', 'Content-Type: application/json', '--data-binary', body, `${server.origin}/invoke`], { encoding: 'utf8' });
    curlTimes.push(Number(curl.stdout) * 1000);
  }
  await page.close();
  return { browser: median(browserTimes.slice(1)), curl: median(curlTimes.slice(1)) };
}

// --- the run ---------------------------------------------------------------------------

const build = spawnSync('cmake', ['--build', join(top, 'build')], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const thousand = join(benchRoot, 'heroes-1000');
const tenThousand = join(benchRoot, 'small-10000');
await makeLibrary(thousand, 1000, (index) => heroPng(index));
await makeLibrary(tenThousand, 10000, (index) => pngBytes({ width: 96, height: 72, color: [index % 256, (index * 7) % 256, 120, 255] }));
// bench/run window needs only the libraries.
if (process.argv.includes('--libraries-only')) process.exit(0);
const heroes = heroFiles(thousand);
const originalBytes = heroes.reduce((sum, file) => sum + statSync(file).size, 0);
const originalPixels = heroes.length * 1024 * 1024;

const startup = invokeStartup();
say(`invoke get_root_folder ${startup.ms.toFixed(1)} ms ${startup.kilobytes} KB (true: ${startup.floorMs.toFixed(1)} ms)`);

const server = await startServer({ root: thousand });
const browser = await launch();
const folders = [];
let staticServer = null;
try {
  const scan = await scanThroughBrowserAndCurl(browser, server);
  say(`scan: browser ${scan.browser.toFixed(0)} ms, curl ${scan.curl.toFixed(0)} ms`);

  // Warm cache from here on.
  const screenFloor = await makeFirstScreenFloor(browser, server.url);
  folders.push(screenFloor);
  staticServer = await startStaticServer(screenFloor);
  await firstScreen(browser, server.url);
  await firstScreen(browser, staticServer.url);
  const ours = [];
  const floors = [];
  for (let run = 0; run < runs; run += 1) {
    ours.push(await firstScreen(browser, server.url));
    floors.push(await firstScreen(browser, staticServer.url));
    say(`first screen: page ${ours.at(-1).firstScreen.toFixed(0)} ms, floor ${floors.at(-1).firstScreen.toFixed(0)} ms`);
  }
  const screen = { ours: median(ours.map((s) => s.firstScreen)), floor: median(floors.map((s) => s.firstScreen)), nodes: median(ours.map((s) => s.nodes)) };
  await staticServer.stop();
  staticServer = null;

  const scrolled = await scrollToBottom(server.url, (url) => url.pathname.startsWith('/asset/'));
  const fullFloor = await makeFullSizeFloor(thousand, heroes);
  folders.push(fullFloor);
  staticServer = await startStaticServer(fullFloor);
  const scrolledFull = await scrollToBottom(staticServer.url, (url) => url.pathname.startsWith('/asset/'));
  await staticServer.stop();
  staticServer = null;
  const p95 = percentile(scrolled.frames, 0.95);
  const p95Full = percentile(scrolledFull.frames, 0.95);
  say(`scroll: p95 ${p95.toFixed(1)} ms (full ${p95Full.toFixed(1)}), ${mib(scrolled.bytes)} fetched, renderer ${mib(scrolled.memory)} (full ${mib(scrolledFull.memory)})`);

  await server.stop();
  const big = await startServer({ root: tenThousand });
  let large;
  try {
    await firstScreen(browser, big.url);
    const samples = [];
    for (let run = 0; run < runs; run += 1) samples.push(await firstScreen(browser, big.url));
    large = { firstCard: median(samples.map((s) => s.firstCard)), nodes: median(samples.map((s) => s.nodes)) };
  } finally {
    await big.stop();
  }
  say(`10,000: first card ${large.firstCard.toFixed(0)} ms, ${large.nodes} nodes (1,000: ${screen.nodes})`);

  const date = new Date().toISOString().slice(0, 10);
  writeSection('big-library', [
    '## Big libraries in the browser',
    '',
    `A library of 1,000 characters, each with its own 1024 x 1024 PNG hero of about 1 MB (bench/hero-images.mjs: gradients, discs and grain, all different; ${mib(originalBytes)} in all), and one of 10,000 characters with small heroes, in ${benchRoot}. \`figurarium serve\` in Debian's Chromium (headless, ${VIEWPORT.width} x ${VIEWPORT.height}, a fresh context per load); every figure beside its floor from the same run. Medians of ${runs} runs. Measured ${date} on this machine (${cpus().length} cores).`,
    '',
    '| what | ours | floor | ours / floor | goal |',
    '|---|---|---|---|---|',
    `| \`invoke get_root_folder\`: time | ${startup.ms.toFixed(1)} ms | ${startup.floorMs.toFixed(1)} ms (\`/bin/true\`) | ${ratio(startup.ms, startup.floorMs)} | ≤ 10 ms (${verdict(startup.ms <= 10)}) |`,
    `| \`invoke get_root_folder\`: peak resident | ${(startup.kilobytes / 1024).toFixed(1)} MiB | ${(startup.floorKilobytes / 1024).toFixed(1)} MiB | ${ratio(startup.kilobytes, startup.floorKilobytes)} | ≤ 10 MB (${verdict(startup.kilobytes * 1024 <= 10e6)}) |`,
    `| scan answer, 1,000 items: page's fetch vs curl | ${ms(scan.browser)} ms | ${ms(scan.curl)} ms | ${ratio(scan.browser, scan.curl)} | ≤ 1.2x (${verdict(scan.browser <= 1.2 * scan.curl)}) |`,
    `| warm cache: first screen of loaded card images | ${ms(screen.ours)} ms | ${ms(screen.floor)} ms (static copy of that screen) | ${ratio(screen.ours, screen.floor)} | ≤ 1.0 s and ≤ 1.5x (${verdict(screen.ours <= 1000 && screen.ours <= 1.5 * screen.floor)}) |`,
    `| scroll to the bottom: pixels decoded | ${(scrolled.pixels / 1e6).toFixed(1)} MP | ${(originalPixels / 1e6).toFixed(1)} MP (the originals) | ${(scrolled.pixels / originalPixels).toFixed(3)} | ≤ 0.125 (${verdict(scrolled.pixels <= originalPixels / 8)}) |`,
    `| scroll to the bottom: image bytes fetched | ${mib(scrolled.bytes)} | ${mib(originalBytes)} (the originals) | ${(scrolled.bytes / originalBytes).toFixed(3)} | ≤ 0.25 (${verdict(scrolled.bytes <= originalBytes / 4)}) |`,
    `| scroll to the bottom: 95th percentile frame | ${p95.toFixed(1)} ms | ${p95Full.toFixed(1)} ms (full-size grid) | ${ratio(p95, p95Full)} | ≤ 20 ms (${verdict(p95 <= 20)}) |`,
    `| scroll to the bottom: renderer peak resident | ${mib(scrolled.memory)} | ${mib(scrolledFull.memory)} (full-size grid) | ${(scrolled.memory / scrolledFull.memory).toFixed(2)} | ≤ 0.33 (${verdict(scrolled.memory <= scrolledFull.memory / 3)}) |`,
    `| 10,000 characters: first cards | ${ms(large.firstCard)} ms | | | ≤ 1.0 s (${verdict(large.firstCard <= 1000)}) |`,
    `| DOM nodes: 10,000 vs 1,000 characters | ${large.nodes} | ${screen.nodes} | ${ratio(large.nodes, screen.nodes)} | does not grow (${verdict(large.nodes <= screen.nodes * 1.1)}) |`,
    '',
    'The first screen is the first animation frame in which every card image inside the viewport has loaded, counted from the start of navigation; its floor is that screen saved without scripts, with the very thumbnail files the page was given, from a plain node file server. The full-size grid is the grid as it was drawn before thumbnails and windowing: all 1,000 cards in the document with their original images, lazily loaded. Scrolling moves 300 px per animation frame; frame times are the gaps between frames; the renderer\'s peak resident size is read from /proc with a fresh browser per scroll.',
    '',
    'Thumbnails from a cold cache have their own section below. Reproduce: `bench/run big` (or `node bench/big-library.mjs`; FIGURARIUM_BENCH_RUNS, FIGURARIUM_BENCH_DIR). Needs build/figurarium, /usr/bin/chromium and curl.',
  ].join('\n'));
} finally {
  await browser.close();
  if (staticServer) await staticServer.stop();
  await server.stop().catch(() => {});
  for (const folder of folders) await rm(folder, { recursive: true, force: true });
}
