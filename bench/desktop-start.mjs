// The desktop window on a library of 1,000 characters with 1 MB heroes (made by
// bench/big-library.mjs): from the window process's start to the first screen of loaded card
// images, through the desktop tests' machinery. Run inside their X server and session bus:
//   tests/desktop/run bench/desktop-start.mjs      (bench/run desktop does this)
import { readFileSync, existsSync } from 'node:fs';
import { tmpdir, cpus } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { REPO, startDesktop } from '../tests/desktop/support/desktop.mjs';
import { writeSection } from './report.mjs';

const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const library = join(benchRoot, 'heroes-1000');
// Kept across starts, so the thumbnails the first (unmeasured) start made serve the others.
const thumbnailCache = join(benchRoot, 'desktop-cache');

// The wall-clock time (ms since the epoch) at which a process started.
function processStartedAt(pid) {
  const bootSeconds = Number(/btime (\d+)/.exec(readFileSync('/proc/stat', 'utf8'))[1]);
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[19]);
  return bootSeconds * 1000 + (ticks * 1000) / 100;
}

async function oneStart() {
  const startedPolling = Date.now();
  const desktop = await startDesktop({ root: library, uiDir: join(REPO, 'ui'), env: { XDG_CACHE_HOME: thumbnailCache } });
  try {
    const [pid] = desktop.windowPids();
    const started = processStartedAt(pid);
    let shownAt;
    for (;;) {
      const ready = await desktop.browser.execute(() => {
        const cards = [...document.querySelectorAll('#cards-container .card[data-name]')];
        const images = cards.filter((card) => {
          const box = card.getBoundingClientRect();
          return box.bottom > 0 && box.top < innerHeight;
        }).map((card) => card.querySelector('img')).filter(Boolean);
        return images.length > 0 && images.every((image) => image.complete);
      });
      if (ready) { shownAt = Date.now(); break; }
      if (Date.now() - startedPolling > 60000) throw new Error('the first screen never loaded');
    }
    return shownAt - started;
  } finally {
    await desktop.stop();
  }
}

test('desktop window: process start to the first screen of loaded cards', { timeout: 600000 }, async () => {
  if (!existsSync(join(library, '.generated'))) throw new Error(`run bench/big-library.mjs first: ${library} is missing`);
  await oneStart();
  const samples = [];
  for (let run = 0; run < runs; run += 1) {
    samples.push(await oneStart());
    process.stdout.write(`# desktop first screen ${samples.at(-1).toFixed(0)} ms\n`);
  }
  const median = [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)];
  writeSection('desktop-start', [
    '## The desktop window',
    '',
    `\`figurarium\` (the window) on the 1,000-character library of the section above, under Xvfb through WebKitWebDriver (the desktop tests' machinery, warm thumbnail cache of its own): from the window process's start (/proc) to the first moment the page reports every card image inside the viewport loaded (polled through WebDriver, so a few tens of milliseconds late at worst). Median of ${runs} starts after one unmeasured start. Measured ${new Date().toISOString().slice(0, 10)} on this machine (${cpus().length} cores).`,
    '',
    '| what | ms | goal |',
    '|---|---|---|',
    `| process start to first screen of loaded cards | ${median.toFixed(0)} (runs: ${samples.map((value) => value.toFixed(0)).join(', ')}) | ≤ 1500 (${median <= 1500 ? 'met' : 'NOT met'}) |`,
    '',
    'Reproduce: `bench/run desktop` (needs the library bench/big-library.mjs made).',
  ].join('\n'));
});
