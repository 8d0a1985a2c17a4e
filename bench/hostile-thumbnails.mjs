// Serve's memory while it prepares the thumbnails of a library holding hostile images (the
// probe's: a 35-byte GIF declaring a 65535 x 65535 screen, PNG and JPEG headers declaring
// billions of pixels, a progressive JPEG, GIF and WebP animations of thousands of large
// frames) among ordinary ones, against the same host preparing the ordinary ones alone, in
// the same run. The peak is the process's VmHWM once all the work is through.
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { hostileImages } from '../tests/e2e/support/hostile-images.mjs';
import { pngBytes } from '../tests/e2e/support/library.mjs';
import { startServer } from '../tests/e2e/support/server.mjs';
import { writeSection } from './report.mjs';

const ORDINARY = Number(process.env.FIGURARIUM_BENCH_IMAGES || 200);
const COPIES = 5;
const say = (text) => process.stdout.write(`${text}\n`);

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

const peakMegabytes = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

async function prepare(root, files) {
  const server = await startServer({ root });
  try {
    const started = process.hrtime.bigint();
    await plugin(server, 'thumbs:prepare', { assetUrls: files.map(assetUrl), size: 256 });
    let progress;
    for (;;) {
      progress = await plugin(server, 'thumbs:progress', {});
      if (progress.done + progress.failed >= progress.total) break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return { ms: Number(process.hrtime.bigint() - started) / 1e6, peak: peakMegabytes(server.process.pid), ...progress };
  } finally {
    await server.stop();
  }
}

const work = join(tmpdir(), `figurarium-bench-hostile-${process.pid}`);
const root = join(work, 'library');
const ordinary = [];
const hostile = [];
try {
  for (let index = 0; index < ORDINARY; index += 1) {
    const folder = join(root, 'Characters', `Ordinary ${index}`, 'Foundation');
    await mkdir(folder, { recursive: true });
    const file = join(folder, 'hero.png');
    await writeFile(file, pngBytes({ width: 1024, height: 768, color: [index % 256, 90, 200, 255] }));
    ordinary.push(file);
  }
  for (let copy = 0; copy < COPIES; copy += 1) {
    const folder = join(root, 'Characters', `Hostile ${copy}`, 'Foundation');
    await mkdir(folder, { recursive: true });
    for (const [name, bytes] of Object.entries(hostileImages())) {
      const file = join(folder, name);
      await writeFile(file, bytes);
      hostile.push(file);
    }
  }
  const load = loadavg()[0].toFixed(1);
  const floor = await prepare(root, ordinary);
  say(`ordinary only: ${floor.total} images in ${floor.ms.toFixed(0)} ms, peak ${floor.peak.toFixed(0)} MB`);
  const mixed = await prepare(root, [...hostile, ...ordinary]);
  say(`with hostile: ${mixed.total} images (${mixed.failed} refused) in ${mixed.ms.toFixed(0)} ms, peak ${mixed.peak.toFixed(0)} MB`);
  const met = mixed.peak < 300 && mixed.failed === hostile.length;
  writeSection('hostile-thumbnails', `## Thumbnails of a library holding hostile images

\`thumbs:prepare\` at 256 px on a fresh \`figurarium serve\` with an empty cache over ${ORDINARY} ordinary 1024 x 768 PNGs and ${hostile.length} hostile images (${COPIES} copies each of: a 35-byte GIF declaring a 65535 x 65535 screen, a GIF of 2000 frames of 9000 x 9000, PNG and JPEG headers declaring 50000 x 50000 and 65500 x 65500, a progressive JPEG of 10000 x 9000, a WebP animation of 1000 frames of 9000 x 9000), hostile ones queued first; the floor is the same host preparing the ordinary images alone, in the same run. Peak memory is serve's VmHWM once the work is through. Load average ${load} before the run; measured ${new Date().toISOString().slice(0, 10)} on this machine.

| | images | refused | time | peak memory | goal |
|---|---|---|---|---|---|
| ordinary only (floor) | ${floor.total} | ${floor.failed} | ${floor.ms.toFixed(0)} ms | ${floor.peak.toFixed(0)} MB | |
| with the hostile images | ${mixed.total} | ${mixed.failed} | ${mixed.ms.toFixed(0)} ms | ${mixed.peak.toFixed(0)} MB (${(mixed.peak / floor.peak).toFixed(2)}x the floor) | < 300 MB, every hostile one refused (${met ? 'met' : 'missed'}) |

Before the image limits, the GIF alone grew serve by about 120 MB/s past 7 GB. Reproduce: \`bench/run hostile\` (FIGURARIUM_BENCH_IMAGES).`);
} finally {
  await rm(work, { recursive: true, force: true });
}
