// Times `figurarium invoke scan_structure` (output included) on synthetic libraries against a
// floor program doing the same listings, stats and metadata reads with plain system calls.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { generateLibrary } from './generate-library.mjs';
import { writeSection } from './report.mjs';

const top = new URL('..', import.meta.url).pathname;
const binary = join(top, 'build/figurarium');
const floor = join(top, 'build/scan_floor');
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 9);

function measure(command, args, env) {
  const started = process.hrtime.bigint();
  const result = spawnSync('/usr/bin/time', ['-f', '%M', command, ...args], {
    env, maxBuffer: 1 << 30, encoding: 'buffer',
  });
  const milliseconds = Number(process.hrtime.bigint() - started) / 1e6;
  if (result.status !== 0) throw new Error(`${command} failed: ${result.stderr}`);
  const lines = result.stderr.toString().trim().split('\n');
  return { milliseconds, peakKilobytes: Number(lines[lines.length - 1]), output: result.stdout };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function series(command, args, env) {
  measure(command, args, env);  // warm the cache
  const samples = Array.from({ length: runs }, () => measure(command, args, env));
  const outputs = new Set(samples.map((sample) => sample.output.toString('base64')));
  return {
    milliseconds: median(samples.map((sample) => sample.milliseconds)),
    peakKilobytes: Math.max(...samples.map((sample) => sample.peakKilobytes)),
    identical: outputs.size === 1,
    bytes: samples[0].output.length,
  };
}

const build = spawnSync('cmake', ['--build', join(top, 'build'), '--target', 'scan_floor', 'figurarium'], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);

const rows = [];
for (const itemCount of [1000, 10000]) {
  const root = join(benchRoot, `library-${itemCount}`);
  mkdirSync(root, { recursive: true });
  process.stdout.write(`generating ${itemCount} items in ${root}\n`);
  generateLibrary(root, itemCount);
  const dataHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-data-'));
  mkdirSync(join(dataHome, 'MorvalethFigurarium'));
  writeFileSync(join(dataHome, 'MorvalethFigurarium/config.json'), JSON.stringify({ rootFolder: root }));
  const env = { ...process.env, XDG_DATA_HOME: dataHome };
  const scan = series(binary, ['invoke', 'scan_structure'], env);
  const startup = series(binary, ['invoke', 'get_root_folder'], env);
  const floorOne = series(floor, [root, '1'], env);
  const floorTwo = series(floor, [root, '2'], env);
  rmSync(dataHome, { recursive: true, force: true });
  rows.push({ itemCount, scan, startup, floorOne, floorTwo });
  process.stdout.write(`${itemCount} items: scan ${scan.milliseconds.toFixed(1)} ms, floor ${floorOne.milliseconds.toFixed(1)} / ${floorTwo.milliseconds.toFixed(1)} ms (1 / 2 threads)\n`);
}

const table = [
  '| items | scan (ms) | program start alone (ms) | floor, 1 thread (ms) | floor, 2 threads (ms) | scan / floor 1t | scan / floor 2t | scan µs per item | scan peak memory | output | identical across runs |',
  '|---|---|---|---|---|---|---|---|---|---|---|',
  ...rows.map(({ itemCount, scan, startup, floorOne, floorTwo }) => `| ${itemCount} | ${scan.milliseconds.toFixed(1)} | ${startup.milliseconds.toFixed(1)} | ${floorOne.milliseconds.toFixed(1)} | ${floorTwo.milliseconds.toFixed(1)} | ${(scan.milliseconds / floorOne.milliseconds).toFixed(2)}x | ${(scan.milliseconds / floorTwo.milliseconds).toFixed(2)}x | ${(scan.milliseconds * 1000 / itemCount).toFixed(0)} | ${(scan.peakKilobytes / 1024).toFixed(1)} MiB | ${(scan.bytes / 1048576).toFixed(1)} MiB | ${scan.identical ? 'yes' : 'NO'} |`),
];
writeSection('scan', [
  '## Library scan',
  '',
  `\`figurarium invoke scan_structure\` with its output, median of ${runs} warm runs (process start included for both sides), against \`build/scan_floor\`: the same directory listings, item stats and metadata reads with plain system calls and no JSON, encoding or sorting. Libraries from bench/generate-library.mjs (seeded; 70% characters, 20% locations, 10% projects; about 20 media names per item; names with blanks and non-ASCII letters). Measured ${new Date().toISOString().slice(0, 10)} on this machine (${spawnSync('nproc').stdout.toString().trim()} cores).`,
  '',
  ...table,
  '',
  'The scan column includes starting the program; "program start alone" is `invoke get_root_folder`, most of which is loading the WebKitGTK and GTK libraries the window host links. Loading the desktop host as a module only when the window opens would take that off every `invoke`.',
  '',
  'Reproduce: `./dev bench scan` (libraries are kept in $FIGURARIUM_BENCH_DIR, default /tmp/figurarium-bench).',
].join('\n'));
