// Writes a library of PNG images about 1 MB each, laid out as the generation tools write
// them: the web UI's "parameters" text, ComfyUI's "prompt" graph and "workflow", or no text
// at all, then the image data in 64 KB IDAT chunks. Seeded, so every run builds the same
// files; a marker file lets a later run reuse them.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32 } from 'node:zlib';
import { seededRandom } from './seeded-random.mjs';

const WORDS = [
  'portrait', 'knight', 'lighthouse', 'harbour', 'fog', 'dawn', 'dusk', 'neon', 'rain', 'forest', 'castle',
  'red hair', 'freckles', 'leather armor', 'cinematic lighting', 'bokeh', 'oil painting', 'watercolor',
  'Straße', 'Mondlicht', 'Schloss', 'détaillé', 'sharp focus', 'masterpiece', 'volumetric light', 'snow',
  'desert', 'spaceship', 'Kapella', 'android', 'smile', 'profile view', 'wide shot', 'close-up', 'golden hour',
];

function phrase(random, count) {
  return Array.from({ length: count }, () => WORDS[Math.floor(random() * WORDS.length)]).join(', ');
}

function chunk(type, data) {
  const typeAndData = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typeAndData));
  return Buffer.concat([length, typeAndData, crc]);
}

// iTXt, as writers do for text beyond Latin-1.
function textChunk(keyword, text) {
  return chunk('iTXt', Buffer.concat([Buffer.from(`${keyword}\0\0\0\0\0`, 'latin1'), Buffer.from(text, 'utf8')]));
}

function webuiText(random, prompt) {
  return `${prompt}\nNegative prompt: ${phrase(random, 6)}\nSteps: ${20 + Math.floor(random() * 20)}, Sampler: DPM++ 2M, ` +
    `Schedule type: Karras, CFG scale: 7, Seed: ${Math.floor(random() * 1e12)}, Size: 832x1216, Model hash: 31e35c80fc, ` +
    `Model: sdxl_base, Lora hashes: "detail: 1a2b, ink: 3c4d", Version: v1.10.1`;
}

function comfyTexts(random, prompt) {
  const graph = {
    4: { class_type: 'CheckpointLoaderSimple', inputs: { ckpt_name: 'juggernautXL.safetensors' } },
    5: { class_type: 'EmptyLatentImage', inputs: { width: 832, height: 1216, batch_size: 1 } },
    6: { class_type: 'CLIPTextEncode', inputs: { text: prompt, clip: ['4', 1] } },
    7: { class_type: 'CLIPTextEncode', inputs: { text: phrase(random, 6), clip: ['4', 1] } },
    3: { class_type: 'KSampler', inputs: { seed: Math.floor(random() * 1e12), steps: 25, cfg: 5.5, sampler_name: 'dpmpp_2m',
      scheduler: 'karras', denoise: 1, model: ['4', 0], positive: ['6', 0], negative: ['7', 0], latent_image: ['5', 0] } },
    8: { class_type: 'VAEDecode', inputs: { samples: ['3', 0], vae: ['4', 2] } },
    9: { class_type: 'SaveImage', inputs: { filename_prefix: 'ComfyUI', images: ['8', 0] } },
  };
  // The editor's layout: positions, sizes and widget values of the same nodes, much larger.
  const nodes = Array.from({ length: 40 }, (_, id) => ({
    id, type: 'Node', pos: [random() * 2000, random() * 2000], size: [315, 262], flags: {}, order: id, mode: 0,
    inputs: [{ name: 'model', type: 'MODEL', link: id }], outputs: [{ name: 'LATENT', type: 'LATENT', links: [id + 1] }],
    properties: { 'Node name for S&R': 'KSampler' }, widgets_values: [prompt.slice(0, 60), 25, 5.5, 'dpmpp_2m'],
  }));
  return [JSON.stringify(graph), JSON.stringify({ last_node_id: 40, nodes, links: [], groups: [], version: 0.4 })];
}

const IMAGE_BYTES = 1000 * 1000;
const IDAT_CHUNK = 64 * 1024;

function pngFile(random, kind, prompt, noise, imageBytes) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(832, 0);
  header.writeUInt32BE(1216, 4);
  header[8] = 8;
  header[9] = 2;
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header)];
  if (kind === 'webui') {
    parts.push(textChunk('parameters', webuiText(random, prompt)));
  } else if (kind === 'comfyui') {
    const [graph, workflow] = comfyTexts(random, prompt);
    parts.push(textChunk('prompt', graph), textChunk('workflow', workflow));
  }
  let written = parts.reduce((sum, part) => sum + part.length, 0) + 12;
  let offset = Math.floor(random() * (noise.length - imageBytes));
  while (written < imageBytes) {
    const size = Math.min(IDAT_CHUNK, imageBytes - written);
    parts.push(chunk('IDAT', noise.subarray(offset, offset + size)));
    offset += size;
    written += size + 12;
  }
  parts.push(chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

// 45% web UI, 35% ComfyUI, 20% without generation data; 100 images per item folder. Each
// about imageBytes (at least its texts).
export function generateImages(root, count, imageBytes = IMAGE_BYTES) {
  const marker = join(root, '.generated');
  const listFile = join(root, '.images');
  const made = imageBytes === IMAGE_BYTES ? String(count) : `${count} of ${imageBytes} bytes`;
  if (existsSync(marker) && readFileSync(marker, 'utf8') === made) {
    return JSON.parse(readFileSync(listFile, 'utf8'));
  }
  const random = seededRandom(20261215);
  const noise = Buffer.alloc(4 * imageBytes);
  for (let index = 0; index < noise.length; index += 1) {
    noise[index] = Math.floor(random() * 256);
  }
  const images = [];
  for (let index = 0; index < count; index += 1) {
    const folder = join(root, 'Characters', `Figur ${String(Math.floor(index / 100)).padStart(4, '0')}`, 'Shots');
    if (index % 100 === 0) {
      mkdirSync(folder, { recursive: true });
    }
    const roll = random();
    const kind = roll < 0.45 ? 'webui' : roll < 0.8 ? 'comfyui' : 'none';
    const prompt = phrase(random, 12 + Math.floor(random() * 40));
    const path = join(folder, `shot ${String(index % 100).padStart(2, '0')}.png`);
    writeFileSync(path, pngFile(random, kind, prompt, noise, imageBytes));
    images.push({ path, kind, prompt: kind === 'none' ? null : prompt });
  }
  writeFileSync(listFile, JSON.stringify(images));
  writeFileSync(marker, made);
  return images;
}
