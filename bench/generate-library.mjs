// Writes a synthetic library: items of the three kinds with about twenty media names each,
// names with blanks and non-ASCII letters, seeded so every run builds the same tree.
// `mediaScale` below 1 writes fewer media names an item (at least one a folder), for libraries
// so large that twenty files an item would cost minutes to write and millions of inodes.
import { mkdirSync, writeFileSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { seededRandom } from './seeded-random.mjs';

const syllables = ['ka', 'lo', 'mi', 'zë', 'ra', 'tö', 'ne', 'ví', 'su', 'ël', 'do', 'ñа'];

function makeName(random, index) {
  const word = Array.from({ length: 2 + Math.floor(random() * 3) }, () =>
    syllables[Math.floor(random() * syllables.length)]).join('');
  return `${word[0].toUpperCase()}${word.slice(1)} ${String(index).padStart(5, '0')}`;
}

function touchAll(folder, names) {
  mkdirSync(folder, { recursive: true });
  for (const name of names) writeFileSync(join(folder, name), '');
}

function mediaNames(random, count, extensions, stem, scale = 1) {
  return Array.from({ length: Math.max(1, Math.round(count * scale)) }, (_, index) =>
    `${stem} ${index + 1}${random() < 0.3 ? ' é' : ''}.${extensions[Math.floor(random() * extensions.length)]}`);
}

function meta(name, shortPrompt, personen = [], orte = []) {
  return JSON.stringify({ name, shortPrompt, personen, orte, promptHistory: [
    { prompt: `${shortPrompt}, earlier`, timestamp: '2025-03-07 09:05' },
  ] }, null, 2);
}

export function generateLibrary(root, itemCount, seed = 42, mediaScale = 1) {
  const marker = join(root, '.generated');
  const stamp = mediaScale === 1 ? `${itemCount}:${seed}:v1` : `${itemCount}:${seed}:v1:media ${mediaScale}`;
  if (existsSync(marker) && readFileSync(marker, 'utf8') === stamp) return;
  const random = seededRandom(seed);
  const images = ['png', 'jpg', 'webp', 'JPEG'];
  const characters = Math.round(itemCount * 0.7);
  const locations = Math.round(itemCount * 0.2);
  const projects = itemCount - characters - locations;
  const characterNames = [];
  for (let index = 0; index < characters; index += 1) {
    const name = makeName(random, index);
    characterNames.push(name);
    const folder = join(root, 'Characters', name);
    touchAll(join(folder, 'Foundation'), mediaNames(random, 2, images, 'hero', mediaScale));
    touchAll(join(folder, 'Angles'), mediaNames(random, 6, images, 'angle', mediaScale));
    touchAll(join(folder, 'Shots'), mediaNames(random, 10, images, 'shot', mediaScale));
    touchAll(join(folder, 'Voice'), mediaNames(random, 2, ['mp3', 'wav'], 'take', mediaScale));
    writeFileSync(join(folder, '_meta.json'), meta(name, `portrait of ${name}, soft light`));
  }
  for (let index = 0; index < locations; index += 1) {
    const name = `Ort ${makeName(random, index)}`;
    const folder = join(root, 'Locations', name);
    touchAll(join(folder, 'Foundation'), mediaNames(random, 2, images, 'hero', mediaScale));
    touchAll(join(folder, 'Angles'), mediaNames(random, 8, images, 'angle', mediaScale));
    touchAll(join(folder, 'Shots'), mediaNames(random, 10, images, 'shot', mediaScale));
    writeFileSync(join(folder, '_meta.json'), meta(name, `wide view of ${name}`));
  }
  for (let index = 0; index < projects; index += 1) {
    const name = `Projekt ${makeName(random, index)}`;
    const folder = join(root, 'Projects', name);
    touchAll(join(folder, 'Shots'), mediaNames(random, 16, images, 'shot', mediaScale));
    touchAll(join(folder, 'Videos'), mediaNames(random, 4, ['mp4', 'mov'], 'clip', mediaScale));
    const members = Array.from({ length: 4 }, () => characterNames[Math.floor(random() * characterNames.length)]);
    writeFileSync(join(folder, '_meta.json'), meta(name, '', members, []));
  }
  writeFileSync(marker, stamp);
}
