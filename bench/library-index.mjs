// The library index's items and questions at 1,000 and 10,000 items (FIGURARIUM_BENCH_SIZES,
// e.g. "1000,10000,100000"): the whole scan without an index against the last known library
// from a warm index, a reconciliation of the unchanged library against a plain walk stat-ing
// the same folders, the images a second start reads, a generation-data filter over ten image
// rows an item (at most 100,000), the index's size; and the start of `figurarium invoke`, for
// a command that reads and for one that writes and keeps the index in step. Writes its
// section of bench/README.md.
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
  const images = Math.min(size * 10, 100000);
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

// `figurarium invoke` start: a command that reads only the settings, one that opens the
// index and answers from it, and one that writes an item, with no index for its library (the
// write makes none) and with one (the write keeps it in step).
// Every round starts each program once, in turn, so that all of them meet the same moments of
// the machine's other work; the median of 21 rounds.
const startRounds = 21;
function startTimes(starts) {
  const times = starts.map(() => []);
  for (let round = 0; round < startRounds; round++) {
    starts.forEach(({ program, args, env }, index) => {
      const start = process.hrtime.bigint();
      const done = spawnSync(program, args, { env: env || process.env });
      times[index].push(Number(process.hrtime.bigint() - start) / 1e6);
      if (done.status !== 0) throw new Error(done.stderr.toString());
    });
  }
  return times.map((each) => each.sort((a, b) => a - b)[Math.floor(each.length / 2)]);
}
const invoke = (command, args, env) => ({ program: join(top, 'build', 'figurarium'), args: ['invoke', command, args], env });
function invokeEnv(root) {
  const dataHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-data-'));
  const cacheHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-cache-'));
  mkdirSync(join(dataHome, 'MorvalethFigurarium'), { recursive: true });
  writeFileSync(join(dataHome, 'MorvalethFigurarium', 'config.json'), JSON.stringify({ rootFolder: root }));
  return { PATH: process.env.PATH, HOME: dataHome, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: cacheHome };
}
const smallRoot = join(benchRoot, `index-library-${sizes[0]}`);
const env = invokeEnv(smallRoot);
spawnSync(join(top, 'build', 'figurarium'), ['invoke', 'scan_structure', '{}'], { env, maxBuffer: 1 << 28 });
// The writes go to a library of their own (a copy of one generated item), never to the
// generated ones, which other benchmarks read.
const writeRoot = mkdtempSync(join(tmpdir(), 'figurarium-bench-writes-'));
mkdirSync(join(writeRoot, 'Characters', 'Ann', 'Shots'), { recursive: true });
writeFileSync(join(writeRoot, 'Characters', 'Ann', '_meta.json'), JSON.stringify({ name: 'Ann', shortPrompt: 'red coat' }));
const noIndexEnv = invokeEnv(writeRoot);
const indexedEnv = invokeEnv(writeRoot);
spawnSync(join(top, 'build', 'figurarium'), ['invoke', 'scan_structure', '{}'], { env: indexedEnv });
const write = '{"itemType":"personen","itemName":"Ann","shortPrompt":"red coat, rain"}';
const invokeLoad = load();
const [trueStart, rootStart, queryStart, writeNoIndexStart, writeIndexedStart] = startTimes([
  { program: '/bin/true', args: [] },
  invoke('get_root_folder', '{}', env),
  invoke('count_generation_data', '{"field":"model"}', env),
  invoke('update_prompt', write, noIndexEnv),
  invoke('update_prompt', write, indexedEnv),
]);
const invokeLoadAfter = load();
for (const folder of [env, noIndexEnv, indexedEnv].flatMap((each) => [each.XDG_DATA_HOME, each.XDG_CACHE_HOME]).concat(writeRoot))
  rmSync(folder, { recursive: true, force: true });
console.log(`true ${trueStart.toFixed(1)} ms, invoke get_root_folder ${rootStart.toFixed(1)} ms, count_generation_data ${queryStart.toFixed(1)} ms, update_prompt ${writeNoIndexStart.toFixed(1)} / ${writeIndexedStart.toFixed(1)} ms (load ${invokeLoad})`);

const ms = (value) => value.toFixed(value < 10 ? 2 : 0);
const ratio = (value, floor) => `${(value / floor).toFixed(2)}x`;
const met = (ok) => (ok ? 'met' : 'not met');
const date = new Date().toISOString().slice(0, 10);
const mediaNote = sizes.some((size) => mediaScaleFor(size) !== 1)
  ? ` (at ${sizes.filter((size) => mediaScaleFor(size) !== 1).join(', ')} items half as many, about ten, to keep the library's writing under a minute)`
  : '';
const lines = [
  '## The library index: items at start-up, and questions over the images',
  '',
  `Libraries made by bench/generate-library.mjs (empty media files; items of the three kinds, about twenty media names each${mediaNote}), kept in ${benchRoot} and reused while their marker matches. Measured in one process by \`build/library_index_bench\`, which closes the index before each step that stands for a start, as a new process finds it; the files are in the page cache. Median of ${runs} runs, milliseconds of wall-clock time; the load average beside each size (2 cores shared with other work). Measured ${date} on this machine. "First cards" here is the native answer the page draws them from: the whole scan (no index, as before) against the last known library read from the index (\`library_snapshot\`); the page's own drawing and the host's transfer come on top of both.`,
  '',
  '| items | scan without index (floor) | first scan, index stored | last known library, warm index | against the scan | reconcile unchanged | plain walk (floor) | against the walk | of it, opening the index | items read by the reconcile | load |',
  '|---|---|---|---|---|---|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.size} | ${ms(row.scanWithoutIndexMs)} | ${ms(row.firstScanMs)} | ${ms(row.snapshotMs)} | ${ratio(row.snapshotMs, row.scanWithoutIndexMs)} | ${ms(row.reconcileMs)} | ${ms(row.plainWalkMs)} | ${ratio(row.reconcileMs, row.plainWalkMs)} (goal ≤ 1.5x: ${met(row.reconcileMs <= 1.5 * row.plainWalkMs)}) | ${ms(row.indexOpenMs)} | ${row.reconcileItemsRead} | ${row.load} |`),
  '',
  `Goals: the last known library within 300 ms at every size: ${rows.map((row) => `${row.size} items ${ms(row.snapshotMs)} ms (${met(row.snapshotMs <= 300)})`).join(', ')}; the answer is ${rows.map((row) => `${(row.answerBytes / 1048576).toFixed(1)} MiB`).join(', ')}, which the page no longer waits for: it asks for its first screen first (the section "First cards from a warm index, by parts"). The reconciliation and the walk are measured in turns (median of ${rows[0].reconcileRuns} pairs), so both meet the same load. At 1,000 items both are steps of 10 to 100 ms, and on two cores shared with other work their ratio still moves with the load from run to run (on 2026-12-16 from 0.48x to 1.65x at load averages of 4 to 14; 1.28x to 1.36x in three runs of 15 pairs at 3.7); from 10,000 items on the stats dominate and it stays within the goal. What the reconciliation adds to the walk's stats is a start's fixed work: opening the index (the column before last), reading every item's stamps from it, and the category listings' checks for leftovers.`,
  '',
  'The page reads every image\'s prompts in the background at each start (`read_image_prompts`, calls of 200): the first start reads them all into the index, a second start (a new process, nothing changed) should read none:',
  '',
  '| items | images listed | first start: images read, ms | second start: images read (goal 0), ms | load |',
  '|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.size} | ${row.libraryImages} | ${row.firstStartImagesRead}, ${ms(row.firstStartImagesMs)} | ${row.secondStartImagesRead} (${met(row.secondStartImagesRead === 0)}), ${ms(row.secondStartImagesMs)} | ${row.load} |`),
  '',
  `Generation data over ten synthetic image rows an item, at most 100,000 (prompts of about 300 characters, 20 models, 8 samplers, 0 to 3 of 50 LoRAs), each one query, median of ${Math.max(runs, 9)} runs:`,
  '',
  '| items | image rows | filter model + sampler | filter LoRA | count per model | count per LoRA | full-text search (two words) | goal ≤ 50 ms (filters and counts) | load |',
  '|---|---|---|---|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.size} | ${row.images} | ${ms(row.filterModelMs)} (${row.filterModelMatches} found) | ${ms(row.filterLoraMs)} (${row.filterLoraMatches}) | ${ms(row.countModelsMs)} | ${ms(row.countLorasMs)} | ${ms(row.searchMs)} (${row.searchMatches}) | ${met(Math.max(row.filterModelMs, row.filterLoraMs, row.countModelsMs, row.countLorasMs) <= 50)} | ${row.load} |`),
  '',
  'The full-text search answers every match, sorted by path, with no limit: its callers filter the cards by the images found and count them, which a first page of matches would get wrong. Words as common as these (most images) are found by walking the paths\' own index rather than reading a wide row per match.',
  '',
  `Index size: ${rows.map((row) => `${Math.round(row.indexBytesPerItem)} bytes an item and ${Math.round(row.indexBytesPerImage)} bytes an image row at ${row.size} items`).join('; ')} (SQLite pages, the log included; an item row holds the scan's record of the item, an image row the whole record of its generation data).`,
  '',
  `\`figurarium invoke\` start (from node, each program started once a round in turn, median of ${startRounds} rounds; load average ${invokeLoad} before and ${invokeLoadAfter} after), against starting /bin/true the same way (${ms(trueStart)} ms, the floor); goal 10 ms above it:`,
  '',
  '| command | ms | against /bin/true | above it, ms |',
  '|---|---|---|---|',
  ...[
    ['`get_root_folder` (reads the settings)', rootStart],
    [`\`count_generation_data\` (opens the index, one query over the ${sizes[0]}-item library, no image rows)`, queryStart],
    ['`update_prompt` of one item, its library without an index (none is made)', writeNoIndexStart],
    ['`update_prompt` of one item, the index kept in step (opened, the item scanned and stored)', writeIndexedStart],
  ].map(([name, value]) => `| ${name} | ${ms(value)} | ${ratio(value, trueStart)} | ${ms(value - trueStart)} |`),
  '',
  'Reproduce: `bench/run index` (or `node bench/library-index.mjs`; FIGURARIUM_BENCH_SIZES, FIGURARIUM_BENCH_RUNS, FIGURARIUM_BENCH_DIR).',
];
writeSection('library-index', lines.join('\n'));
console.log(lines.join('\n'));
