// The library index and the images' generation data: what a host's start reads when nothing
// changed (goal: no image), and the time of read_image_prompts over a library of small PNGs
// without an index (as before it), with a new one (the first start) and with a warm one (every
// start after), each a process of its own (bench/image_index_bench.cpp).
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { generateImages } from './generate-images.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const count = Number(process.env.FIGURARIUM_BENCH_IMAGES || 2000);
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const imageBytes = 8 * 1024;
const changedCount = 20;
const program = join(top, 'build/image_index_bench');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function loadAverage() {
  return spawnSync('cat', ['/proc/loadavg']).stdout.toString().split(' ').slice(0, 3).join(' ');
}

const build = spawnSync('cmake', ['--build', join(top, 'build'), '--target', 'image_index_bench'], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const root = join(benchRoot, `small-images-${count}`);
mkdirSync(root, { recursive: true });
const images = generateImages(root, count, imageBytes).map((image) => image.path);
process.stdout.write(`images: ${images.length} of about ${imageBytes / 1024} KB in ${root}\n`);
const work = mkdtempSync(join(tmpdir(), 'figurarium-bench-index-'));
mkdirSync(join(work, 'data/MorvalethFigurarium'), { recursive: true });
writeFileSync(join(work, 'data/MorvalethFigurarium/config.json'), JSON.stringify({ rootFolder: root }));
const list = join(work, 'list.txt');
writeFileSync(list, `${images.join('\n')}\n`);
// A file where the cache folder should be: the index cannot be made, as on a read-only or full disk.
writeFileSync(join(work, 'blocked'), '');

function start(cacheHome) {
  const result = spawnSync(program, [list], {
    env: { ...process.env, XDG_DATA_HOME: join(work, 'data'), XDG_CACHE_HOME: cacheHome },
    encoding: 'utf8',
  });
  if (result.status !== 0) throw new Error(`image_index_bench failed: ${result.stderr}${result.stdout}`);
  return JSON.parse(result.stdout);
}

const samples = { none: [], first: [], warm: [], changed: [] };
start(join(work, 'blocked')); // brings the files into the page cache for every run after
for (let run = 0; run < runs; run += 1) {
  const cacheHome = join(work, `cache-${run}`);
  mkdirSync(cacheHome);
  samples.none.push(start(join(work, 'blocked')));
  samples.first.push(start(cacheHome));
  samples.warm.push(start(cacheHome));
  const time = new Date(Date.now() - 1000 * (run + 1));
  for (let index = 0; index < changedCount; index += 1) {
    utimesSync(images[(run * 97 + index * 89) % images.length], time, time);
  }
  samples.changed.push(start(cacheHome));
  process.stdout.write(`run ${run + 1}: none ${samples.none[run].ms.toFixed(0)} ms, first ${samples.first[run].ms.toFixed(0)} ms, warm ${samples.warm[run].ms.toFixed(0)} ms (read ${samples.warm[run].read}), ${changedCount} changed ${samples.changed[run].ms.toFixed(0)} ms (read ${samples.changed[run].read})\n`);
}
const indexBytes = Number(spawnSync('du', ['-sb', join(work, 'cache-0')]).stdout.toString().split('\t')[0]);
rmSync(work, { recursive: true, force: true });

const pick = (kind, key) => median(samples[kind].map((sample) => sample[key]));
const floor = { ms: pick('none', 'ms'), cpu: pick('none', 'cpuMs') };
const row = (label, kind, goal) => {
  const ms = pick(kind, 'ms');
  const cpu = pick(kind, 'cpuMs');
  return `| ${label} | ${pick(kind, 'read')} | ${ms.toFixed(0)} (${cpu.toFixed(0)}) | ${(ms / floor.ms).toFixed(2)}x (${(cpu / floor.cpu).toFixed(2)}x) | ${goal} |`;
};
const warmRead = Math.max(...samples.warm.map((sample) => sample.read));
const changedRead = Math.max(...samples.changed.map((sample) => sample.read));
const table = [
  '| start | images read | read_image_prompts over all, ms (CPU ms) | against no index, wall (CPU) | goal |',
  '|---|---|---|---|---|',
  row('no index (the cache folder unusable; as before the index)', 'none', 'the floor'),
  row('first start: the index made', 'first', ''),
  row('second start, nothing changed', 'warm', `0 read (${warmRead === 0 ? 'met' : 'NOT met'})`),
  row(`second start, ${changedCount} images touched`, 'changed', `${changedCount} read (${changedRead === changedCount ? 'met' : 'NOT met'})`),
  `| again in the same process, warm index | ${pick('warm', 'againRead')} | ${pick('warm', 'againMs').toFixed(0)} (${pick('warm', 'againCpuMs').toFixed(0)}) | ${(pick('warm', 'againMs') / floor.ms).toFixed(2)}x (${(pick('warm', 'againCpuMs') / floor.cpu).toFixed(2)}x) | |`,
  `| again in the same process, no index (kept in memory) | ${pick('none', 'againRead')} | ${pick('none', 'againMs').toFixed(0)} (${pick('none', 'againCpuMs').toFixed(0)}) | ${(pick('none', 'againMs') / floor.ms).toFixed(2)}x (${(pick('none', 'againCpuMs') / floor.cpu).toFixed(2)}x) | |`,
];
const load = loadAverage();
process.stdout.write(`${table.join('\n')}\nindex: ${indexBytes} bytes; load average ${load}\n`);
writeSection('image-index', [
  '## The library index: image data between starts',
  '',
  `${count} small PNGs (bench/generate-images.mjs at about ${imageBytes / 1024} KB: 45% with the web UI's "parameters" text, 35% with ComfyUI's "prompt" graph and "workflow", 20% without generation data), read through \`read_image_prompts\` in calls of 200 as the page makes them, by \`build/image_index_bench\`: each start a process of its own, so nothing is kept in memory from one to the next; the files are in the page cache for all. "No index" points XDG_CACHE_HOME at a file, so the index cannot be made and the commands work as before it; its time is the floor. Median of ${runs} runs (a new index each), milliseconds of wall-clock time with the process's CPU time in brackets. Measured ${new Date().toISOString().slice(0, 10)} on this machine (${spawnSync('nproc').stdout.toString().trim()} cores, load average ${load}).`,
  '',
  ...table,
  '',
  'With small images already in the page cache, reading one costs about what finding its row does, so a warm start here saves images read rather than time; the first start pays for storing (one transaction per call of 200). Images of 1 MB, or a disk the images are not cached from, make the read the larger part (bench/generation-data.mjs). The wall-clock times of this loaded machine vary by 2x from run to run; the CPU times are steadier.',
  '',
  `The index of the ${count} images takes ${(indexBytes / 1024).toFixed(0)} KiB (${(indexBytes / count).toFixed(0)} bytes an image, with the whole record of each).`,
  '',
  'Reproduce: `bench/run index` (or `node bench/image-index.mjs`; FIGURARIUM_BENCH_IMAGES, FIGURARIUM_BENCH_RUNS, FIGURARIUM_BENCH_DIR).',
].join('\n'));
