// Temporary libraries of real files for the end-to-end tests: item folders,
// `_meta.json` and `_voice.json` records, and small but valid PNG images made
// here (no image tool needed).

import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { deflateSync } from 'node:zlib';

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) {
      c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc = CRC_TABLE[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  }
  return (crc ^ 0xffffffff) >>> 0;
}

export function chunk(type, data) {
  const typeAndData = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typeAndData));
  return Buffer.concat([length, typeAndData, crc]);
}

// An RGBA image of one colour with a darker diagonal band, so screenshots show
// where each image lands.
export function pngBytes({ width = 64, height = 48, color = [253, 183, 7, 255] } = {}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 6; // colour type RGBA
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const rowStart = y * (width * 4 + 1);
    rows[rowStart] = 0; // filter: none
    for (let x = 0; x < width; x += 1) {
      const band = Math.abs(x * height - y * width) < width * height * 0.08;
      const offset = rowStart + 1 + x * 4;
      rows[offset] = band ? color[0] >> 1 : color[0];
      rows[offset + 1] = band ? color[1] >> 1 : color[1];
      rows[offset + 2] = band ? color[2] >> 1 : color[2];
      rows[offset + 3] = color[3];
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The image generators' layout: an iTXt "parameters" entry (UTF-8, as the web
// UIs write text beyond Latin-1) between the header and the image data.
export function pngWithParameters(text, options = {}) {
  const plain = pngBytes(options);
  const afterHeader = 8 + 25;
  const entry = Buffer.concat([Buffer.from('parameters\0\0\0\0\0', 'latin1'), Buffer.from(text, 'utf8')]);
  return Buffer.concat([plain.subarray(0, afterHeader), chunk('iTXt', entry), plain.subarray(afterHeader)]);
}

const PALETTE = [
  [253, 183, 7, 255],
  [16, 38, 79, 255],
  [64, 160, 120, 255],
  [200, 80, 90, 255],
  [120, 100, 200, 255],
  [60, 150, 210, 255],
];

export function paletteColor(index) {
  return PALETTE[index % PALETTE.length];
}

export async function makeTempDir(prefix = 'figurarium-e2e-') {
  return mkdtemp(path.join(os.tmpdir(), prefix));
}

export async function removeDir(folder) {
  await rm(folder, { recursive: true, force: true });
}

async function writeImages(folder, names, colorOffset) {
  await mkdir(folder, { recursive: true });
  let index = colorOffset;
  for (const name of names ?? []) {
    await writeFile(path.join(folder, name), pngBytes({ color: paletteColor(index) }));
    index += 1;
  }
}

// `tags` and `rating` are written only when given, as other tools write them.
function metaRecord({ name, shortPrompt = '', personen = [], orte = [], tags, rating }) {
  const record = { name, shortPrompt, personen, orte, promptHistory: [] };
  if (tags !== undefined) {
    record.tags = tags;
  }
  if (rating !== undefined) {
    record.rating = rating;
  }
  return JSON.stringify(record, null, 2);
}

export function voiceSheet({ voiceId = '', filename = null, method = null, promptSnippet = '' } = {}) {
  return {
    version: '1.0',
    foundationVoice: { filename, method, elevenLabsVoiceId: voiceId, createdAt: null },
    voiceProperties: { tempo: '', pauses: '', emphasis: '', quirks: '', emotionalRange: '', defaultState: '' },
    promptSnippet,
    backupFiles: [],
  };
}

// Writes one character or location folder. `foundation`, `angles` and
// `shots` are lists of image file names; `voice` (characters) the voice sheet
// options of voiceSheet().
// An item is one folder: a name with a path separator needs a `folderName`.
function itemFolder(categoryFolder, item) {
  const folderName = item.folderName ?? item.name;
  if (folderName.includes('/')) {
    throw new Error(`"${folderName}" cannot be a folder name; give the item a folderName`);
  }
  return path.join(categoryFolder, folderName);
}

async function writeFigure(categoryFolder, figure, subfolders, colorOffset) {
  const folder = itemFolder(categoryFolder, figure);
  for (const sub of subfolders) {
    await mkdir(path.join(folder, sub), { recursive: true });
  }
  if (figure.meta !== false) {
    await writeFile(path.join(folder, '_meta.json'), metaRecord(figure));
  }
  await writeImages(path.join(folder, 'Foundation'), figure.foundation, colorOffset);
  await writeImages(path.join(folder, 'Angles'), figure.angles, colorOffset + 1);
  await writeImages(path.join(folder, 'Shots'), figure.shots, colorOffset + 2);
  if (figure.voice) {
    await writeFile(path.join(folder, '_voice.json'), JSON.stringify(voiceSheet(figure.voice), null, 2));
  }
  return folder;
}

// Lays out a library below `root`:
//   { characters: [{ name, shortPrompt, foundation, angles, shots, voice }],
//     locations:  [{ name, shortPrompt, foundation, angles, shots }],
//     projects:   [{ name, personen, orte, shots, videos }] }
// The three category folders always exist afterwards.
export async function writeLibrary(root, { characters = [], locations = [], projects = [] } = {}) {
  const charactersFolder = path.join(root, 'Characters');
  const locationsFolder = path.join(root, 'Locations');
  const projectsFolder = path.join(root, 'Projects');
  for (const folder of [charactersFolder, locationsFolder, projectsFolder]) {
    await mkdir(folder, { recursive: true });
  }
  let colorOffset = 0;
  for (const character of characters) {
    await writeFigure(charactersFolder, character, ['Foundation', 'Angles', 'Shots', 'Voice'], colorOffset);
    colorOffset += 1;
  }
  for (const location of locations) {
    await writeFigure(locationsFolder, location, ['Foundation', 'Angles', 'Shots'], colorOffset);
    colorOffset += 1;
  }
  for (const project of projects) {
    const folder = itemFolder(projectsFolder, project);
    await mkdir(path.join(folder, 'Videos'), { recursive: true });
    await writeFile(path.join(folder, '_meta.json'), metaRecord(project));
    await writeImages(path.join(folder, 'Shots'), project.shots ?? [], colorOffset);
    for (const video of project.videos ?? []) {
      // Only the name matters to the page; the bytes are never played here.
      await writeFile(path.join(folder, 'Videos', video), Buffer.from('not really a video'));
    }
    colorOffset += 1;
  }
  return root;
}
