// Each newer generation data reader against the floor of reading the file's first 64 KB, in
// one process on the same files (bench/generation_data_bench.cpp): ComfyUI's WebP (still, and
// animated with its EXIF chunk after the frames), InvokeAI 2.x, SwarmUI, and the stealth text
// of 2048 px PNGs, with and without hidden text.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32, deflateSync, gzipSync } from 'node:zlib';

import { writeSection } from './report.mjs';
import { seededRandom } from './seeded-random.mjs';

const top = new URL('..', import.meta.url).pathname;
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || join(tmpdir(), 'figurarium-bench');
const perKind = Number(process.env.FIGURARIUM_BENCH_IMAGES || 200);
const stealthCount = Number(process.env.FIGURARIUM_BENCH_STEALTH_IMAGES || 20);
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 5);
const program = join(top, 'build/generation_data_bench');
const IMAGE_BYTES = 1000 * 1000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function pngChunk(type, data) {
  const typeAndData = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typeAndData));
  return Buffer.concat([length, typeAndData, crc]);
}

function riffChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32LE(data.length);
  return Buffer.concat([Buffer.from(type, 'latin1'), length, data, data.length % 2 ? Buffer.alloc(1) : Buffer.alloc(0)]);
}

const random = seededRandom(20261216);
const noise = Buffer.alloc(2 * IMAGE_BYTES);
for (let index = 0; index < noise.length; index += 1) {
  noise[index] = Math.floor(random() * 256);
}

function graph(seed) {
  return JSON.stringify({
    4: { class_type: 'CheckpointLoaderSimple', inputs: { ckpt_name: 'juggernautXL.safetensors' } },
    5: { class_type: 'EmptyLatentImage', inputs: { width: 832, height: 1216, batch_size: 1 } },
    6: { class_type: 'CLIPTextEncode', inputs: { text: 'a lighthouse at dusk, fog, cinematic lighting', clip: ['4', 1] } },
    7: { class_type: 'CLIPTextEncode', inputs: { text: 'blurry, lowres', clip: ['4', 1] } },
    3: { class_type: 'KSampler', inputs: { seed, steps: 25, cfg: 4.02, sampler_name: 'dpmpp_2m', scheduler: 'karras',
      denoise: 1, model: ['4', 0], positive: ['6', 0], negative: ['7', 0], latent_image: ['5', 0] } },
    8: { class_type: 'VAEDecode', inputs: { samples: ['3', 0], vae: ['4', 2] } },
    9: { class_type: 'SaveAnimatedWEBP', inputs: { filename_prefix: 'ComfyUI', images: ['8', 0], fps: 6 } },
  });
}

// A little-endian TIFF whose IFD0 holds Make "workflow:..." and Model "prompt:...".
function ifd0Tiff(texts) {
  const entries = Buffer.alloc(2 + 12 * texts.length + 4);
  entries.writeUInt16LE(texts.length, 0);
  let valueOffset = 8 + entries.length;
  const values = [];
  texts.forEach(([tag, text], index) => {
    const value = Buffer.from(`${text}\0`, 'utf8');
    const at = 2 + 12 * index;
    entries.writeUInt16LE(tag, at);
    entries.writeUInt16LE(2, at + 2);
    entries.writeUInt32LE(value.length, at + 4);
    entries.writeUInt32LE(valueOffset, at + 8);
    valueOffset += value.length;
    values.push(value);
  });
  return Buffer.concat([Buffer.from('II*\0\x08\0\0\0', 'latin1'), entries, ...values]);
}

function webpFile(seed, frames) {
  const exif = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'),
    ifd0Tiff([[0x010f, `workflow:${JSON.stringify({ nodes: Array.from({ length: 30 }, (_, id) => ({ id, pos: [id, id] })) })}`],
      [0x0110, `prompt:${graph(seed)}`]])]);
  const parts = [Buffer.from('WEBP', 'latin1'), riffChunk('VP8X', Buffer.from([frames > 0 ? 0x0a : 0x08, 0, 0, 0, 0x3f, 3, 0, 0xbf, 4, 0]))];
  const offset = Math.floor(random() * (noise.length - IMAGE_BYTES));
  if (frames > 0) {
    parts.push(riffChunk('ANIM', Buffer.alloc(6)));
    const frameSize = Math.floor(IMAGE_BYTES / frames);
    for (let frame = 0; frame < frames; frame += 1) {
      parts.push(riffChunk('ANMF', noise.subarray(offset + frame * frameSize, offset + (frame + 1) * frameSize)));
    }
  } else {
    parts.push(riffChunk('VP8L', noise.subarray(offset, offset + IMAGE_BYTES)));
  }
  // ComfyUI's savers put the EXIF chunk after the image data.
  parts.push(riffChunk('EXIF', exif));
  const body = Buffer.concat(parts);
  const header = Buffer.alloc(8);
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(body.length, 4);
  return Buffer.concat([header, body]);
}

function textChunk(keyword, text) {
  return pngChunk('tEXt', Buffer.concat([Buffer.from(`${keyword}\0`, 'latin1'), Buffer.from(text, 'latin1')]));
}

function pngWithTexts(texts) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(832, 0);
  header.writeUInt32BE(1216, 4);
  header[8] = 8;
  header[9] = 2;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header)];
  for (const [keyword, text] of texts) parts.push(textChunk(keyword, text));
  const offset = Math.floor(random() * (noise.length - IMAGE_BYTES));
  for (let at = 0; at < IMAGE_BYTES; at += 65536) {
    parts.push(pngChunk('IDAT', noise.subarray(offset + at, offset + Math.min(IMAGE_BYTES, at + 65536))));
  }
  parts.push(pngChunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

function invoke2(seed) {
  const prompt = 'a lighthouse at dusk [blurry, lowres] cinematic lighting';
  return pngWithTexts([
    ['Dream', `"${prompt}" -s 50 -S ${seed} -W 512 -H 768 -C 7.5 -A k_lms`],
    ['sd-metadata', JSON.stringify({ model: 'stable diffusion', model_weights: 'stable-diffusion-1.5', model_hash: 'cc6cb27103',
      app_id: 'invoke-ai/InvokeAI', app_version: '2.2.5', image: { prompt: [{ prompt, weight: 1 }], steps: 50, cfg_scale: 7.5,
        height: 768, width: 512, seed, type: 'txt2img', sampler: 'k_lms', variations: [] } })],
  ]);
}

function swarm(seed) {
  return pngWithTexts([['parameters', JSON.stringify({ sui_image_params: { prompt: 'a red fox in snow <lora:fur:0.6>',
    negativeprompt: 'cartoon', model: 'OfficialStableDiffusion/sd_xl_base_1.0', seed, steps: 28, cfgscale: 6.5, width: 1024,
    height: 1024, sampler: 'dpmpp_2m', scheduler: 'karras', loras: ['fur'], swarm_version: '0.9.2.1' },
  sui_extra_data: { date: '2024-09-01', prep_time: '0.01 sec', generation_time: '5.12 sec' } })]]);
}

// A 2048 x 2048 RGBA PNG (a soft gradient with noise, up-filtered as encoders do), its text
// hidden gzip-compressed in the alpha channel's lowest bits, or nothing hidden.
function stealthPng(seed, hidden) {
  const size = 2048;
  const stride = size * 4;
  const pixels = Buffer.alloc(size * stride);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const at = y * stride + x * 4;
      pixels[at] = (x >> 3) & 0xff;
      pixels[at + 1] = (y >> 3) & 0xff;
      pixels[at + 2] = ((x + y) >> 4) & 0xff;
      pixels[at + 3] = 0xff;
    }
  }
  if (hidden) {
    const text = `a lantern in the rain\nNegative prompt: sunny\nSteps: 24, Sampler: Euler a, CFG scale: 5.5, Seed: ${seed}, Size: 2048x2048, Model: animagine_xl`;
    const payload = gzipSync(Buffer.from(text, 'utf8'));
    const head = Buffer.alloc(19);
    head.write('stealth_pngcomp', 0, 'latin1');
    head.writeUInt32BE(payload.length * 8, 15);
    const data = Buffer.concat([head, payload]);
    for (let bit = 0; bit < data.length * 8; bit += 1) {
      const value = (data[bit >> 3] >> (7 - (bit & 7))) & 1;
      const x = Math.floor(bit / size);
      const y = bit % size;
      pixels[y * stride + x * 4 + 3] = 0xfe | value;
    }
  }
  const raw = Buffer.alloc(size * (stride + 1));
  for (let y = 0; y < size; y += 1) {
    raw[y * (stride + 1)] = 2;
    for (let at = 0; at < stride; at += 1) {
      const above = y > 0 ? pixels[(y - 1) * stride + at] : 0;
      raw[y * (stride + 1) + 1 + at] = (pixels[y * stride + at] - above) & 0xff;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 6;
  const compressed = deflateSync(raw, { level: 6 });
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header)];
  for (let at = 0; at < compressed.length; at += 65536) parts.push(pngChunk('IDAT', compressed.subarray(at, at + 65536)));
  parts.push(pngChunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

const kinds = [
  ['ComfyUI WebP, EXIF after the image data', perKind, (seed) => webpFile(seed, 0), 'webp'],
  ['ComfyUI animated WebP, 48 frames, EXIF after them', perKind, (seed) => webpFile(seed, 48), 'webp'],
  ['InvokeAI 2.x "Dream" and "sd-metadata"', perKind, invoke2, 'png'],
  ['SwarmUI "sui_image_params"', perKind, swarm, 'png'],
  ['stealth PNG 2048 px, text hidden', stealthCount, (seed) => stealthPng(seed, true), 'png'],
  ['stealth PNG 2048 px, nothing hidden', stealthCount, (seed) => stealthPng(seed, false), 'png'],
];

const root = join(benchRoot, `readers-${perKind}-${stealthCount}`);
const build = spawnSync('cmake', ['--build', join(top, 'build'), '--target', 'generation_data_bench'], { stdio: 'inherit' });
if (build.status !== 0) process.exit(1);
const lists = kinds.map(([label, count, make, extension], kindIndex) => {
  const folder = join(root, 'Characters', `Kind ${kindIndex}`, 'Shots');
  mkdirSync(folder, { recursive: true });
  const paths = [];
  for (let index = 0; index < count; index += 1) {
    const path = join(folder, `image ${index}.${extension}`);
    if (!existsSync(path)) writeFileSync(path, make(1000000 + index));
    paths.push(path);
  }
  return { label, paths };
});

const dataHome = mkdtempSync(join(tmpdir(), 'figurarium-bench-data-'));
mkdirSync(join(dataHome, 'MorvalethFigurarium'));
writeFileSync(join(dataHome, 'MorvalethFigurarium/config.json'), JSON.stringify({ rootFolder: root }));
const rows = [];
for (const { label, paths } of lists) {
  const list = join(dataHome, 'list.txt');
  writeFileSync(list, `${paths.join('\n')}\n`);
  const samples = [];
  for (let run = 0; run < runs; run += 1) {
    const result = spawnSync(program, [list], { env: { ...process.env, XDG_DATA_HOME: dataHome }, encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`generation_data_bench failed: ${result.stderr}${result.stdout}`);
    samples.push(JSON.parse(result.stdout));
  }
  const pick = (key) => median(samples.map((sample) => sample[key]));
  const row = { label, files: paths.length, floorCpu: pick('floorCpuMs'), readerCpu: pick('readerCpuMs'), floorWall: pick('floorMs'),
    readerWall: pick('readerMs'), found: samples[0].found };
  rows.push(row);
  process.stdout.write(`${label}: floor ${row.floorCpu.toFixed(1)} ms CPU, reader ${row.readerCpu.toFixed(1)} ms CPU, found ${row.found}\n`);
}
rmSync(dataHome, { recursive: true, force: true });

const load = readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
const isStealth = (row) => row.label.startsWith('stealth');
const table = [
  '| images | floor: first 64 KB, CPU (wall) | reader, CPU (wall) | reader speed / floor speed, CPU (wall) | per image, CPU | with data found | goal |',
  '|---|---|---|---|---|---|---|',
  ...rows.map((row) => {
    const ratio = row.floorCpu / row.readerCpu;
    const perImage = row.readerCpu / row.files;
    const goal = isStealth(row) ? `under 50 ms: ${perImage < 50 ? 'met' : 'NOT met'}` : `≥ 0.50x: ${ratio >= 0.5 ? 'met' : 'NOT met'}`;
    return `| ${row.label} (${row.files}) | ${row.floorCpu.toFixed(0)} (${row.floorWall.toFixed(0)}) | ${row.readerCpu.toFixed(0)} (${row.readerWall.toFixed(0)}) | ${ratio.toFixed(2)}x (${(row.floorWall / row.readerWall).toFixed(2)}x) | ${perImage.toFixed(2)} ms | ${row.found} | ${goal} |`;
  }),
];
writeSection('gendata-readers', [
  '### The newer readers',
  '',
  `Each reader on files laid out as its tool writes them (bench/generation-readers.mjs, seeded), read by \`build/generation_data_bench\` against the same floor (open, one pread of the first 64 KB, close) in the same process: ${perKind} files of about 1 MB per kind, ${stealthCount} stealth PNGs of 2048 x 2048 RGBA. The WebP files keep their EXIF chunk after the image data as ComfyUI's savers do, so the reader reads past the head. The stealth reader inflates and unfilters the image rows it needs: those of the first column down to the signature when nothing is hidden, all rows when text is. Milliseconds of CPU time of the process, wall-clock time in brackets; median of ${runs} processes, each the better of two passes. Measured ${new Date().toISOString().slice(0, 10)} on this machine (${spawnSync('nproc').stdout.toString().trim()} cores, load average ${load}).`,
  '',
  ...table,
  '',
  "The WebP goal is not met: the floor reads the head only, while ComfyUI's EXIF chunk lies after the image data, so a still image costs two more reads (the chunk's header and its block) and an animation four headers past the head and then one read of the file's last 64 KB, which holds the EXIF chunk; the parsing itself is the same as for ComfyUI PNGs.",
  '',
  `Reproduce: \`bench/run gendata-readers\` (or \`node bench/generation-readers.mjs\`; FIGURARIUM_BENCH_IMAGES sets the files per kind, FIGURARIUM_BENCH_STEALTH_IMAGES the stealth PNGs, FIGURARIUM_BENCH_RUNS the processes).`,
].join('\n'));
