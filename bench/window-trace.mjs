// Traces where the window's time goes while the page does one thing over and over: types a
// search and clears it, or opens a detail view and goes back. Starts the window on the
// 1,000-character library, waits for its first screen and for the thumbnails the page has the
// host prepare, then runs `perf record -g` on the window's processes (the UI process and its
// WebKitWebProcess) for the length of the loop. Prints per step the CPU time each process
// (and the X server) used, which moves far less with the machine's load than wall-clock time,
// and the page's own split: the handler (input event to its return, with the style and layout
// it forces), and the frame after it (painting).
//   tests/desktop/run bench/window-trace.mjs          (see docs/ARCHITECTURE.md for findings)
// FIGURARIUM_TRACE=keys|detail|tiny|field|idle (keys; tiny: a one-pixel change per frame;
//   field: the search field's text typed with nobody listening; idle: nothing), FIGURARIUM_TRACE_ROUNDS (20), FIGURARIUM_TRACE_PERF=0 (no perf) or =stat
//   (counts uprobes named probe_figurarium:*, set beforehand with `perf probe -x
//   build/figurarium-window`, e.g. on the scheme handlers), FIGURARIUM_TRACE_OUT (a folder
//   for perf's data; /tmp by default), FIGURARIUM_TRACE_VARIANT (a change made to the page
//   first, to see what a part costs: no-history, no-shadow, no-box-shadow, hard-shadow,
//   small-blur, no-detail-shadow, detail-box-shadow, no-strip, no-detail-gallery, no-radius, no-transition, no-images, no-cards, fixed-grid-height, no-card-text,
//   cards-display-none, contain-field, contain-toolbar, unfocused (the field typed into without the focus),
//   field-text (the search field as a plain text field), field-fixed, no-scroller, bare-field (a plain input of
//   the page's own typed into instead);
//   several joined by +), FIGURARIUM_TRACE_ENV (JSON:
//   more environment for the window), FIGURARIUM_TRACE_SHOT (a screenshot's name),
//   FIGURARIUM_TRACE_ALL=1 (every step's figure), FIGURARIUM_TRACE_UI (another page folder),
//   FIGURARIUM_TRACE_FRESH=1 (renditions and the smaller thumbnail classes removed first).
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { REPO, saveScreenshot, startDesktop } from '../tests/desktop/support/desktop.mjs';

const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const library = join(benchRoot, 'heroes-1000');
const what = process.env.FIGURARIUM_TRACE || 'keys';
const rounds = Number(process.env.FIGURARIUM_TRACE_ROUNDS || 20);
const withPerf = process.env.FIGURARIUM_TRACE_PERF !== '0';
const out = process.env.FIGURARIUM_TRACE_OUT || tmpdir();
const say = (text) => process.stdout.write(`# ${text}\n`);

function descendants(pid) {
  const lines = execFileSync('ps', ['-eo', 'pid=,ppid=,comm='], { encoding: 'utf8' }).trim().split('\n');
  const rows = lines.map((line) => line.trim().split(/\s+/)).map(([p, pp, comm]) => ({ pid: Number(p), ppid: Number(pp), comm }));
  const found = [];
  const walk = (parent) => {
    for (const row of rows.filter((r) => r.ppid === parent)) {
      found.push(row);
      walk(row.pid);
    }
  };
  walk(pid);
  return found;
}

function pageFirstScreen(done) {
  const check = () => {
    const images = [...document.querySelectorAll('#cards-container .card[data-name] img')];
    if (images.length > 0 && images.every((image) => image.complete) && document.body.dataset.started === 'true') {
      done(performance.now());
    } else {
      requestAnimationFrame(check);
    }
  };
  check();
}

// Types the text and clears it, `rounds` times; per keystroke the handler's time and the time
// to the frame after it.
function pageKeys(text, rounds, quiet, done) {
  const field = document.getElementById('library-search');
  if (!window.traceUnfocused) field.focus();
  const afterNextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const nextFrameStart = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  const soon = () => new Promise((resolve) => setTimeout(() => resolve(performance.now()), 0));
  (async () => {
    const steps = { handler: [], layout: [], toFrame: [], paint: [], frame: [] };
    performance.setResourceTimingBufferSize(100000);
    const loopStart = performance.now();
    for (let round = 0; round < rounds; round += 1) {
      for (let length = 0; length <= Math.max(1, text.length) - (text === '' ? 1 : 0); length += 1) {
        await afterNextFrame();
        const started = performance.now();
        if (text === '') {
          // Only a one-pixel mark changes: what any frame costs.
          let mark = document.getElementById('trace-mark');
          if (!mark) {
            mark = document.createElement('div');
            mark.id = 'trace-mark';
            mark.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px';
            document.body.append(mark);
          }
          mark.style.background = length % 2 ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)';
        } else {
          field.value = text.slice(0, (length + 1) % (text.length + 1));
          // quiet: only the field's text changes, as if the page did not listen.
          if (!quiet) field.dispatchEvent(new Event('input', { bubbles: true }));
        }
        const handled = performance.now();
        // Style and layout, forced here so that they are not counted as painting.
        void document.getElementById('cards-container').offsetHeight;
        void document.documentElement.getBoundingClientRect();
        const laidOut = performance.now();
        const frameStart = await nextFrameStart();
        const after = await soon();
        steps.handler.push(handled - started);
        steps.layout.push(laidOut - handled);
        steps.toFrame.push(frameStart - laidOut);
        steps.paint.push(after - frameStart);
        steps.frame.push(after - started);
      }
    }
    const resources = performance.getEntriesByType('resource').filter((entry) => entry.startTime >= loopStart);
    steps.resources = [resources.length];
    steps.distinctResources = [new Set(resources.map((entry) => entry.name)).size];
    done(steps);
  })().catch((error) => done(String(error)));
}

function pageDetail(rounds, done) {
  const afterNextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const handler = [];
    const frame = [];
    const hero = [];
    const settled = [];
    const back = [];
    for (let round = 0; round < rounds; round += 1) {
      const card = document.querySelectorAll('#cards-container .card[data-name]')[round % 8];
      await afterNextFrame();
      const started = performance.now();
      card.click();
      handler.push(performance.now() - started);
      await afterNextFrame();
      frame.push(performance.now() - started);
      // Looked up after the click: the hero is a new element for each address.
      const image = document.getElementById('detail-hero');
      while (!(image.complete && image.naturalWidth > 0)) {
        await afterNextFrame();
      }
      await afterNextFrame();
      hero.push(performance.now() - started);
      // Every picture of the view loaded before leaving it, so that its whole cost is counted.
      const pictures = () => [...document.querySelectorAll('#detail-view img')]
        .filter((picture) => picture.getAttribute('src') && picture.getClientRects().length > 0);
      const waitedFrom = performance.now();
      while (!(document.querySelector('#thumbnail-list img') && pictures().every((picture) => picture.complete))
        && performance.now() - waitedFrom < 10000) await afterNextFrame();
      settled.push(performance.now() - started);
      const leaving = performance.now();
      document.getElementById('back-btn')?.click();
      await afterNextFrame();
      back.push(performance.now() - leaving);
    }
    // Marks the page may carry while a step is looked into (t:<n> <name>): the time from each to the next.
    const marks = performance.getEntriesByType('mark').filter((mark) => mark.name.startsWith('t:'));
    const between = {};
    for (let i = 1; i < marks.length; i += 1) {
      if (marks[i].name.startsWith('t:0 ')) continue;
      (between[marks[i].name] ??= []).push(marks[i].startTime - marks[i - 1].startTime);
    }
    done({ handler, frame, hero, settled, back, ...between });
  })().catch((error) => done(String(error)));
}

// CPU time (user + system, ms) each process has used so far, from /proc.
function cpuTimes(processes) {
  const tick = 100;
  return Object.fromEntries(processes.map(({ pid, comm }) => {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      return [`${comm}:${pid}`, ((Number(fields[11]) + Number(fields[12])) * 1000) / tick];
    } catch {
      return [`${comm}:${pid}`, 0];
    }
  }));
}

// The X server the window draws on (tests/desktop/run starts it on $DISPLAY).
function xServer() {
  const lines = execFileSync('ps', ['-eo', 'pid=,args='], { encoding: 'utf8' }).trim().split('\n');
  const line = lines.find((each) => each.includes(`Xvfb ${process.env.DISPLAY} `));
  return line ? [{ pid: Number(line.trim().split(/\s+/)[0]), comm: 'Xvfb' }] : [];
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const p95 = (values) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * 0.95))];
const figures = (values) => `median ${median(values).toFixed(1)} ms, p95 ${p95(values).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;

test(`window trace: ${what}`, { timeout: 1800000 }, async () => {
  if (!existsSync(join(library, '.generated'))) throw new Error(`run bench/big-library.mjs first: ${library} is missing`);
  say(`load average ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  const cache = join(benchRoot, 'trace-cache');
  // FIGURARIUM_TRACE_FRESH=1: only the thumbnails the cards had prepared are kept, so each
  // detail view of the first rounds is its item's first (renditions and the smaller classes go).
  if (process.env.FIGURARIUM_TRACE_FRESH === '1') {
    for (const made of [['morvaleth-figurarium', 'renditions'], ['thumbnails', 'normal'], ['thumbnails', 'large']]) {
      rmSync(join(cache, ...made), { recursive: true, force: true });
    }
  }
  // FIGURARIUM_TRACE_UI: another page folder (the page as it was, to compare in one sitting).
  const desktop = await startDesktop({ root: library, uiDir: process.env.FIGURARIUM_TRACE_UI || join(REPO, 'ui'), env: { XDG_CACHE_HOME: cache, ...(process.env.FIGURARIUM_TRACE_ENV ? JSON.parse(process.env.FIGURARIUM_TRACE_ENV) : {}) } });
  let perf = null;
  try {
    await desktop.browser.setTimeout({ script: 1200000 });
    const run = (fn, ...args) => desktop.browser.executeAsync(fn, ...args);
    say(`first screen ${(await run(pageFirstScreen)).toFixed(0)} ms`);
    // The thumbnails the page asks the host to make ahead compete for the cores: wait for them
    // unless told not to, so the trace shows the step itself.
    if (process.env.FIGURARIUM_TRACE_WAIT_THUMBNAILS !== '0') {
      for (let quiet = 0; quiet < 3;) {
        const line = await desktop.browser.execute(() => {
          const progress = document.getElementById('thumbnail-progress');
          return progress && !progress.classList.contains('hidden') ? progress.textContent : null;
        });
        quiet = line === null ? quiet + 1 : 0;
        if (line !== null) say(`thumbnails: ${line}`);
        await new Promise((resolve) => setTimeout(resolve, 5000));
      }
    }
    if (process.env.FIGURARIUM_TRACE_SHOT) say(`screenshot ${await saveScreenshot(desktop.browser, process.env.FIGURARIUM_TRACE_SHOT)}`);
    const processes = desktop.windowPids().flatMap((pid) => [{ pid, comm: 'figurarium' }, ...descendants(pid)]);
    say(`processes: ${processes.map((p) => `${p.comm}:${p.pid}`).join(' ')}`);
    if (withPerf) {
      const file = join(out, `window-trace-${what}.perf.data`);
      // FIGURARIUM_TRACE_PERF=stat counts the window's scheme requests and bridge messages
      // instead, through uprobes set beforehand (perf probe -x build/figurarium-window ...).
      const args = process.env.FIGURARIUM_TRACE_PERF === 'stat'
        ? ['stat', '-e', 'probe_figurarium:*', '-p', String(processes[0].pid)]
        : ['record', '-g', '-F', '499', '-o', file, '-p', processes.map((p) => p.pid).join(',')];
      perf = spawn('perf', args, { stdio: 'inherit' });
      await new Promise((resolve) => setTimeout(resolve, 1000));
      say(`perf writes ${file}`);
    }
    // FIGURARIUM_TRACE_VARIANT: a change made to the page before the loop, to see what a part costs.
    const variant = process.env.FIGURARIUM_TRACE_VARIANT;
    if (variant) {
      say(`variant: ${variant}`);
      await desktop.browser.execute((names) => names.split('+').forEach((name) => {
        const style = (text) => { const element = document.createElement('style'); element.textContent = text; document.head.append(element); };
        if (name === 'no-detail-shadow') style('.pane-layout,.pane-thumbnail-bar,.foundation-gallery-section,.tags-section{box-shadow:none!important}');
        if (name === 'detail-box-shadow') style('.pane-layout,.pane-thumbnail-bar,.foundation-gallery-section,.tags-section{box-shadow:var(--shadow)!important;border-image:none!important}');
        if (name === 'no-strip') style('#thumbnail-list{visibility:hidden!important}');
        if (name === 'no-detail-gallery') style('#foundation-gallery{visibility:hidden!important}');
        if (name === 'no-history') { history.replaceState = () => {}; history.pushState = () => {}; }
        if (name === 'no-shadow') style('.card{box-shadow:none!important;transition:none!important;border-radius:0!important}');
        if (name === 'no-box-shadow') style('.card{box-shadow:none!important}');
        if (name === 'hard-shadow') style('.card{box-shadow:0 0 0 1px rgba(0,0,0,0.06),0 2px 0 rgba(0,0,0,0.06)!important}');
        if (name === 'small-blur') style('.card{box-shadow:0 1px 3px rgba(0,0,0,0.12)!important}');
        if (name === 'no-radius') style('.card{border-radius:0!important}');
        if (name === 'no-transition') style('.card{transition:none!important}');
        if (name === 'no-images') style('.card-image{visibility:hidden!important}');
        if (name === 'no-cards') style('#cards-container{visibility:hidden!important}');
        if (name === 'fixed-grid-height') style('#cards-container{height:200000px!important}');
        if (name === 'no-card-text') style('.card-body{visibility:hidden!important}');
        if (name === 'cards-display-none') style('#cards-container>.card{display:none!important}');
        if (name === 'contain-field') style('.library-search-box{contain:strict;height:40px}');
        if (name === 'contain-toolbar') style('.library-toolbar{contain:layout paint}');
        if (name === 'unfocused') window.traceUnfocused = true;
        if (name === 'field-text') document.getElementById('library-search').type = 'text';
        if (name === 'field-fixed') style('.library-search-box{position:fixed!important;top:0;left:0;width:300px;z-index:99}');
        if (name === 'no-scroller') style('.main{overflow:visible!important}');
        if (name === 'bare-field') {
          document.getElementById('library-search').id = 'library-search-real';
          const bare = document.createElement('input');
          bare.id = 'library-search';
          bare.style.cssText = 'position:fixed;left:4px;bottom:4px;width:200px;height:24px';
          document.body.append(bare);
        }
      }), variant);
    }
    const watched = [...processes, ...xServer()];
    const cpuBefore = cpuTimes(watched);
    const started = Date.now();
    const pageIdle = (count, done) => {
      const times = [];
      const tick = () => setTimeout(() => { times.push(100); if (times.length < count) tick(); else done({ idle: times }); }, 100);
      tick();
    };
    const loops = { detail: () => run(pageDetail, rounds), idle: () => run(pageIdle, rounds * 10), tiny: () => run(pageKeys, '', rounds * 6, false), keys: () => run(pageKeys, 'lumen', rounds, false), field: () => run(pageKeys, 'lumen', rounds, true) };
    const result = await loops[what]();
    if (typeof result === 'string') throw new Error(result);
    const cpuAfter = cpuTimes(watched);
    const steps = result.handler?.length ?? Object.values(result)[0].length;
    say(`${what}: ${rounds} rounds (${steps} steps) in ${Date.now() - started} ms`);
    say(`  CPU ms per step: ${Object.keys(cpuAfter).map((key) => `${key} ${((cpuAfter[key] - cpuBefore[key]) / steps).toFixed(1)}`).join(', ')}`);
    for (const [name, values] of Object.entries(result)) say(`  ${name}: ${figures(values)}${process.env.FIGURARIUM_TRACE_ALL ? ` [${values.map((v) => v.toFixed(0)).join(' ')}]` : ''}`);
  } finally {
    if (perf) {
      await new Promise((resolve) => { perf.once('exit', resolve); perf.kill('SIGINT'); });
    }
    await desktop.stop();
    say(`load average ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  }
});
