// Thumbnails from a cold cache: `thumbs:prepare` over the 1,000 hero images of the big-library
// benchmark (made by bench/big-library.mjs) on a fresh `figurarium serve` with an empty cache,
// against libvips' own vipsthumbnail over the same files, one process per core, in the same run.
import { spawn } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { cpus, tmpdir } from 'node:os';
import { join } from 'node:path';

import { startServer } from '../tests/e2e/support/server.mjs';
import { writeSection } from './report.mjs';

const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const library = join(benchRoot, 'heroes-1000');
const SIZE = 256;

// As the scanner writes them: every byte but the unreserved ones percent-encoded, the
// slashes too, after "asset://localhost/".
function assetUrl(file) {
  const encoded = Array.from(Buffer.from(file, 'utf8'))
    .map((byte) => (/[A-Za-z0-9\-._~]/.test(String.fromCharCode(byte)) ? String.fromCharCode(byte) : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`))
    .join('');
  return `asset://localhost/${encoded}`;
}

async function plugin(server, name, args) {
  const answer = await fetch(`${server.origin}/plugin`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Cookie: `figurarium_token_${server.port}=${server.token}`, Origin: server.origin },
    body: JSON.stringify({ name, args }),
  });
  const body = await answer.json();
  if (!body.ok) throw new Error(`${name}: ${body.error}`);
  return body.value;
}

async function ours(heroes) {
  const server = await startServer({ root: library });
  try {
    const started = process.hrtime.bigint();
    await plugin(server, 'thumbs:prepare', { assetUrls: heroes.map(assetUrl), size: SIZE });
    for (;;) {
      const progress = await plugin(server, 'thumbs:progress', {});
      if (progress.done + progress.failed >= progress.total) {
        return { ms: Number(process.hrtime.bigint() - started) / 1e6, failed: progress.failed, total: progress.total };
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  } finally {
    await server.stop();
  }
}

async function floor(heroes) {
  const output = await mkdtemp(join(tmpdir(), 'figurarium-bench-vips-'));
  const workers = cpus().length;
  const started = process.hrtime.bigint();
  await Promise.all(Array.from({ length: workers }, (_, worker) => new Promise((resolve, reject) => {
    const share = heroes.filter((_, index) => index % workers === worker);
    const child = spawn('sh', ['-c', `for f in "$@"; do vipsthumbnail "$f" --size ${SIZE} -o "$0/%s-${worker}.png" || exit 1; done`, output, ...share], { stdio: 'ignore' });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`vipsthumbnail failed (${code})`))));
  })));
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  await rm(output, { recursive: true, force: true });
  return ms;
}

if (!existsSync(join(library, '.generated'))) throw new Error(`run bench/big-library.mjs first: ${library} is missing`);
const heroes = readdirSync(join(library, 'Characters')).map((name) => join(library, 'Characters', name, 'Foundation', 'hero.png'));
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 3);
const samples = [];
for (let run = 0; run < runs; run += 1) {
  const mine = await ours(heroes);
  const theirs = await floor(heroes);
  samples.push({ ms: mine.ms, floorMs: theirs, failed: mine.failed, total: mine.total });
  process.stdout.write(`cold thumbnails: ours ${mine.ms.toFixed(0)} ms (${mine.total} queued, ${mine.failed} failed), vipsthumbnail ${theirs.toFixed(0)} ms\n`);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = median(samples.map((sample) => sample.ms));
const floorMs = median(samples.map((sample) => sample.floorMs));
const ratio = floorMs / ms;
await writeFile(join(tmpdir(), 'figurarium-thumbnails-cold.json'), JSON.stringify(samples));
writeSection('thumbnails-cold', [
  '## Thumbnails from a cold cache',
  '',
  `${heroes.length} hero images of the big-library benchmark (1024 x 1024 PNG, about 1 MB each) made into ${SIZE} px thumbnails: \`thumbs:prepare\` on a fresh \`figurarium serve\` with an empty cache, timed until \`thumbs:progress\` reports all done, against \`vipsthumbnail --size ${SIZE}\` over the same files, one process per core (${cpus().length}), in the same run. Medians of ${runs} alternating runs. Measured ${new Date().toISOString().slice(0, 10)} on this machine.`,
  '',
  '| | ours | vipsthumbnail | throughput ours / floor | goal |',
  '|---|---|---|---|---|',
  `| ${heroes.length} thumbnails | ${ms.toFixed(0)} ms (${(heroes.length / ms * 1000).toFixed(1)}/s) | ${floorMs.toFixed(0)} ms (${(heroes.length / floorMs * 1000).toFixed(1)}/s) | ${ratio.toFixed(2)}x | ≥ 0.8x (${ratio >= 0.8 ? 'met' : 'NOT met'}) |`,
  '',
  'Reproduce: `bench/run thumbs` (needs the library bench/big-library.mjs made, and vipsthumbnail from libvips-tools).',
].join('\n'));
