// The library index's items and questions at 1,000 and 10,000 items (FIGURARIUM_BENCH_SIZES,
// e.g. "1000,10000,100000"): the whole scan without an index against the last known library
// from a warm index, a reconciliation of the unchanged library against a plain walk stat-ing
// the same folders, a generation-data filter over ten image rows an item, the index's size;
// and the start of `figurarium invoke`. Writes its section of bench/README.md.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { generateLibrary } from './generate-library.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const sizes = (process.env.FIGURARIUM_BENCH_SIZES || '1000,10000').split(',').map(Number);
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 3);

function load() {
  return spawnSync('cat', ['/proc/loadavg']).stdout.toString().split(' ').slice(0, 3).join(' ');
}

const build = spawnSync('cmake', ['--build', join(top, 'build'), '--target', 'library_index_bench', 'figurarium'], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

// Half the media names an item at 100,000 items (about ten, 1.3 million files in all): the
// full twenty would take millions of inodes for no different answer from the index.
function mediaScaleFor(size) {
  return size >= 100000 ? 0.5 : 1;
}

const rows = [];
for (const size of sizes) {
  const root = join(benchRoot, `index-library-${size}`);
  console.log(`library of ${size} items in ${root}`);
  generateLibrary(root, size, 42, mediaScaleFor(size));
  // Times this recent are not trusted by the index (a change in the same tick would not move
  // them): a library just made would be read again by every start for two seconds.
  await new Promise((resolve) => setTimeout(resolve, 2500));
  const work = mkdtempSync(join(tmpdir(), 'figurarium-bench-index-'));
  const images = size * 10;
  const result = spawnSync(join(top, 'build', 'library_index_bench'), [root, work, String(images), String(runs)], {
    stdio: ['ignore', 'pipe', 'inherit'],
    maxBuffer: 1 << 26,
  });
  rmSync(work, { recursive: true, force: true });
  if (result.status !== 0) {
    console.error(`library_index_bench failed for ${size} items`);
    process.exit(1);
  }
  const figures = JSON.parse(result.stdout.toString().trim().split('\n').pop());
  figures.size = size;
  figures.load = load();
  console.log(JSON.stringify(figures));
  rows.push(figures);
}

// `figurarium invoke` start: a command that reads only the settings, then one that opens the
// index and answers from it.
function invokeStart(command, args, env) {
  return invokeStartOf(join(top, 'build', 'figurarium'), ['invoke', command, args], env);
}
function invokeStartOf(program, args, env = process.env) {
  const times = [];
  for (let run = 0; run < 11; run++) {
    const start = process.hrtime.bigint();
    const done = spawnSync(program, args, { env });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (done.status !== 0) throw new Error(done.stderr.toString());
  }
  times.sort((a, b) => a - b);
  return times[5];
}
const dataHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-data-'));
const cacheHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-cache-'));
const smallRoot = join(benchRoot, `index-library-${sizes[0]}`);
mkdirSync(join(dataHome, 'MorvalethFigurarium'), { recursive: true });
writeFileSync(join(dataHome, 'MorvalethFigurarium', 'config.json'), JSON.stringify({ rootFolder: smallRoot }));
const env = { PATH: process.env.PATH, HOME: dataHome, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: cacheHome };
spawnSync(join(top, 'build', 'figurarium'), ['invoke', 'scan_structure', '{}'], { env, maxBuffer: 1 << 28 });
const invokeLoad = load();
const trueStart = invokeStartOf('/bin/true', []);
const rootStart = invokeStart('get_root_folder', '{}', env);
const queryStart = invokeStart('count_generation_data', '{"field":"model"}', env);
rmSync(dataHome, { recursive: true, force: true });
rmSync(cacheHome, { recursive: true, force: true });
console.log(`true ${trueStart.toFixed(1)} ms, invoke get_root_folder ${rootStart.toFixed(1)} ms, count_generation_data ${queryStart.toFixed(1)} ms (load ${invokeLoad})`);

const ms = (value) => value.toFixed(value < 10 ? 2 : 0);
const ratio = (value, floor) => `${(value / floor).toFixed(2)}x`;
const met = (ok) => (ok ? 'met' : 'not met');
const lines = [
  '## The library index: items at start-up, and questions over the images',
  '',
  `Libraries made by bench/generate-library.mjs (empty media files; items of the three kinds, about twenty media names each), kept in ${benchRoot} and reused while their marker matches. Measured in one process by \`build/library_index_bench\`, which closes the index before each step that stands for a start, as a new process finds it; the files are in the page cache. Median of ${runs} runs, milliseconds of wall-clock time; the load average beside each size (2 cores shared with other work). "First cards" here is the native answer the page draws them from: the whole scan (no index, as before) against the last known library read from the index (\`library_snapshot\`); the page's own drawing and the host's transfer come on top of both.`,
  '',
  '| items | scan without index (floor) | first scan, index stored | last known library, warm index | against the scan | reconcile unchanged | plain walk (floor) | against the walk | items read by the reconcile | load |',
  '|---|---|---|---|---|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.size} | ${ms(row.scanWithoutIndexMs)} | ${ms(row.firstScanMs)} | ${ms(row.snapshotMs)} | ${ratio(row.snapshotMs, row.scanWithoutIndexMs)} | ${ms(row.reconcileMs)} | ${ms(row.plainWalkMs)} | ${ratio(row.reconcileMs, row.plainWalkMs)} (goal ≤ 1.5x: ${met(row.reconcileMs <= 1.5 * row.plainWalkMs)}) | ${row.reconcileItemsRead} | ${row.load} |`),
  '',
  `Goals: the last known library within 300 ms at every size: ${rows.map((row) => `${row.size} items ${ms(row.snapshotMs)} ms (${met(row.snapshotMs <= 300)})`).join(', ')}; the answer is ${rows.map((row) => `${(row.answerBytes / 1048576).toFixed(1)} MiB`).join(' and ')}, which the page still receives whole. A second start reads no image when nothing changed (the image section above: 0 read) and, here, no item folder (the "items read" column).`,
  '',
  'Generation data over ten synthetic image rows an item (prompts of about 300 characters, 20 models, 8 samplers, 0 to 3 of 50 LoRAs), each one query:',
  '',
  '| image rows | filter model + sampler | filter LoRA | count per model | count per LoRA | full-text search (two words) | goal ≤ 50 ms | load |',
  '|---|---|---|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.images} | ${ms(row.filterModelMs)} (${row.filterModelMatches} found) | ${ms(row.filterLoraMs)} (${row.filterLoraMatches}) | ${ms(row.countModelsMs)} | ${ms(row.countLorasMs)} | ${ms(row.searchMs)} (${row.searchMatches}) | ${met(Math.max(row.filterModelMs, row.filterLoraMs, row.countModelsMs, row.countLorasMs) <= 50)} | ${row.load} |`),
  '',
  `Index size: ${rows.map((row) => `${Math.round(row.indexBytesPerItem)} bytes an item and ${Math.round(row.indexBytesPerImage)} bytes an image row at ${row.size} items`).join('; ')} (SQLite pages, the log included; an item row holds the scan's record of the item).`,
  '',
  `\`figurarium invoke\` start (median of 11 starts from node, load average ${invokeLoad}), against starting /bin/true the same way (${ms(trueStart)} ms, the floor): \`get_root_folder\` ${ms(rootStart)} ms (${ratio(rootStart, trueStart)}, ${ms(rootStart - trueStart)} ms above the floor), \`count_generation_data\` (opens the index, one query over the ${sizes[0]}-item library, no image rows) ${ms(queryStart)} ms (${ratio(queryStart, trueStart)}); goal 10 ms.`,
  '',
  'Reproduce: `bench/run index` (or `node bench/library-index.mjs`; FIGURARIUM_BENCH_SIZES, FIGURARIUM_BENCH_RUNS, FIGURARIUM_BENCH_DIR).',
];
writeSection('library-index', lines.join('\n'));
console.log(lines.join('\n'));
