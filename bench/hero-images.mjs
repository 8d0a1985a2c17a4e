// Hero images like our users' generated portraits: 1024 x 1024 RGB PNGs of about 1 MB, each
// one different (its own colours, shapes and grain), so neither the browser nor a cache can
// stand one decoded picture in for another. Seeded: the same index gives the same bytes.
import { deflateSync } from 'node:zlib';
import { seededRandom } from './seeded-random.mjs';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typeAndData = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typeAndData));
  return Buffer.concat([length, typeAndData, crc]);
}

// A smooth background in two colours, a few soft discs and a fine grain: the grain is what
// makes a PNG of this size weigh about a megabyte, as generated images do.
export function heroPng(index, { size = 1024, grain = 3 } = {}) {
  const random = seededRandom(index * 7919 + 13);
  const from = [random() * 255, random() * 255, random() * 255];
  const to = [random() * 255, random() * 255, random() * 255];
  const discs = Array.from({ length: 4 }, () => ({
    x: random() * size, y: random() * size, r: size * (0.08 + random() * 0.2),
    color: [random() * 255, random() * 255, random() * 255],
  }));
  const rowBytes = size * 3 + 1;
  const raw = Buffer.alloc(rowBytes * size);
  let noise = (index * 2654435761) >>> 0;
  for (let y = 0; y < size; y += 1) {
    const row = y * rowBytes;
    raw[row] = 0;
    for (let x = 0; x < size; x += 1) {
      const t = (x + y) / (2 * size);
      let r = from[0] + (to[0] - from[0]) * t;
      let g = from[1] + (to[1] - from[1]) * t;
      let b = from[2] + (to[2] - from[2]) * t;
      for (const disc of discs) {
        const dx = x - disc.x;
        const dy = y - disc.y;
        if (dx * dx + dy * dy < disc.r * disc.r) [r, g, b] = [(r + disc.color[0]) / 2, (g + disc.color[1]) / 2, (b + disc.color[2]) / 2];
      }
      noise = (Math.imul(noise, 1664525) + 1013904223) >>> 0;
      const jitter = ((noise >>> 24) % (2 * grain + 1)) - grain;
      const offset = row + 1 + x * 3;
      raw[offset] = Math.max(0, Math.min(255, r + jitter));
      raw[offset + 1] = Math.max(0, Math.min(255, g + jitter));
      raw[offset + 2] = Math.max(0, Math.min(255, b + jitter));
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 6 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
