// Reading the generation data of many 1 MB PNGs against the floor of reading just the first
// 64 KB of each, in the same process and run (bench/generation_data_bench.cpp); then a plain
// search over the prompts found, timed per query.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { generateImages } from './generate-images.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const count = Number(process.env.FIGURARIUM_BENCH_IMAGES || 10000);
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const program = join(top, 'build/generation_data_bench');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * share) - 1)];
}

const build = spawnSync('cmake', ['--build', join(top, 'build'), '--target', 'generation_data_bench'], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const root = join(benchRoot, `images-${count}`);
mkdirSync(root, { recursive: true });
process.stdout.write(`images: ${count} in ${root}\n`);
const images = generateImages(root, count);
const dataHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-data-'));
mkdirSync(join(dataHome, 'MorvalethFigurarium'));
writeFileSync(join(dataHome, 'MorvalethFigurarium/config.json'), JSON.stringify({ rootFolder: root }));

function measure(paths) {
  const list = join(dataHome, 'list.txt');
  writeFileSync(list, `${paths.join('\n')}\n`);
  const samples = [];
  for (let run = 0; run < runs; run += 1) {
    // A new library index for each process: "first time" reads every image and stores it.
    const cacheHome = mkdtempSync(join(dataHome, 'cache-'));
    const result = spawnSync(program, [list], { env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: cacheHome }, encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`generation_data_bench failed: ${result.stderr}${result.stdout}`);
    samples.push(JSON.parse(result.stdout));
  }
  const pick = (key) => median(samples.map((sample) => sample[key]));
  return {
    files: paths.length,
    floorMs: pick('floorMs'),
    readerMs: pick('readerMs'),
    commandMs: pick('commandMs'),
    commandCachedMs: pick('commandCachedMs'),
    floorCpuMs: pick('floorCpuMs'),
    readerCpuMs: pick('readerCpuMs'),
    commandCpuMs: pick('commandCpuMs'),
    commandCachedCpuMs: pick('commandCachedCpuMs'),
    found: samples[0].found,
  };
}

const kinds = [
  ['all', images],
  ['web UI "parameters"', images.filter((image) => image.kind === 'webui')],
  ['ComfyUI "prompt" and "workflow"', images.filter((image) => image.kind === 'comfyui')],
  ['no generation data', images.filter((image) => image.kind === 'none')],
];
const rows = [];
for (const [label, subset] of kinds) {
  const figures = measure(subset.map((image) => image.path));
  rows.push({ label, ...figures });
  process.stdout.write(`${label}: floor ${figures.floorMs.toFixed(1)} ms (CPU ${figures.floorCpuMs.toFixed(1)}), reader ${figures.readerMs.toFixed(1)} ms (CPU ${figures.readerCpuMs.toFixed(1)}), command ${figures.commandMs.toFixed(1)} ms, cached ${figures.commandCachedMs.toFixed(1)} ms\n`);
}
rmSync(dataHome, { recursive: true, force: true });

// The search the page will run over the prompts read: every word of the query in the
// prompt, letter case ignored, over texts lower-cased once when they are read.
const prompts = images.filter((image) => image.prompt !== null).map((image) => image.prompt.toLocaleLowerCase());
const queryWords = ['knight', 'fog', 'straße', 'red hair', 'golden', 'kapella', 'détaillé', 'zzz', 'a', 'neon rain'];
const times = [];
let matches = 0;
for (let round = 0; round < 50; round += 1) {
  for (const query of queryWords) {
    const words = query.split(' ');
    const started = performance.now();
    matches = prompts.filter((prompt) => words.every((word) => prompt.includes(word))).length;
    times.push(performance.now() - started);
  }
}
const searchP95 = percentile(times, 0.95);

const cpuRatio = (row) => row.floorCpuMs / row.readerCpuMs;
const wallRatio = (row) => row.floorMs / row.readerMs;
const all = rows[0];
const cell = (wall, cpu) => `${wall.toFixed(0)} (${cpu.toFixed(0)})`;
const table = [
  '| images | floor: first 64 KB | reader | command, first time | command, again | reader speed / floor speed, CPU (wall) | with data found | goal ≥ 0.50x |',
  '|---|---|---|---|---|---|---|---|',
  ...rows.map((row) => `| ${row.label} (${row.files}) | ${cell(row.floorMs, row.floorCpuMs)} | ${cell(row.readerMs, row.readerCpuMs)} | ${cell(row.commandMs, row.commandCpuMs)} | ${cell(row.commandCachedMs, row.commandCachedCpuMs)} | ${cpuRatio(row).toFixed(2)}x (${wallRatio(row).toFixed(2)}x) | ${row.found} | ${row === all ? (cpuRatio(row) >= 0.5 ? 'met' : 'NOT met') : ''} |`),
];
const load = spawnSync('cat', ['/proc/loadavg']).stdout.toString().split(' ')[0];
writeSection('gendata', [
  '## Generation data in images',
  '',
  `${count} PNG images of about 1 MB each (bench/generate-images.mjs, seeded: 45% with the web UI's "parameters" text, 35% with ComfyUI's "prompt" graph and its larger "workflow", 20% without generation data; text before 64 KB IDAT chunks), read by \`build/generation_data_bench\` in one process against a floor in the same run: open, one pread of the first 64 KB, close. "Reader" is the container walk and text parsing on an open file; "command, first time" is \`read_generation_data\` as the hosts run it (settings, the root rule with links resolved, the JSON answer, storing in the library index, a new one for each process), "again" the same calls answered from the index (one open and fstat and one lookup each). Page cache warm for both sides; median of ${runs} processes, each the better of two passes. Milliseconds of wall-clock time, with the CPU time of the process (user and system) in brackets: the machine runs other work, which stretches wall-clock time at random, so the goal is judged on CPU time. Measured ${new Date().toISOString().slice(0, 10)} on this machine (${spawnSync('nproc').stdout.toString().trim()} cores, load average ${load}).`,
  '',
  ...table,
  '',
  `Search over the ${prompts.length} prompts found (every query word in the prompt, letter case ignored, on texts lower-cased once when read), ${times.length} queries in node: 95th percentile ${searchP95.toFixed(2)} ms per query against one frame of 16.7 ms (${searchP95 <= 16.7 ? 'met' : 'NOT met'}); the last query matched ${matches}. The search field itself comes with the issue that adds it; this times the matching it will do.`,
  '',
  'Images without generation data cost more than the floor: their chunks are walked to the end in case text follows the image data (one 8-byte read per 64 KB chunk).',
  '',
  `Reproduce: \`bench/run gendata\` (or \`node bench/generation-data.mjs\`; FIGURARIUM_BENCH_IMAGES sets the number of images, FIGURARIUM_BENCH_RUNS the processes, FIGURARIUM_BENCH_DIR where the images are kept, default /tmp/figurarium-bench). About ${Math.round(count / 1000)} GB of disk.`,
].join('\n'));
