// Times the page's search once the prompts inside images have been read: 10,000 characters
// with a few images each, every image with a prompt of about 300 characters, matched per
// keystroke by the page's own module against a floor in the same run (the same words tested
// over plain arrays: name, short prompt and the raw prompts joined, lower-cased once, nothing
// folded or shortened). Queries are typed one letter at a time; each prefix is one keystroke.
// Then times reading every image's prompts through the host, as the page does in the
// background (bench/image-prompt-read.mjs).
import { existsSync } from 'node:fs';
import { join } from 'node:path';

import { generateImages } from './generate-images.mjs';
import { IMAGES_PER_CALL, readHostPrompts } from './image-prompt-read.mjs';
import { buildSearchIndex, ImageTexts, matchItems } from '../ui/find/search-index.js';
import { writeSection } from './report.mjs';
import { seededRandom } from './seeded-random.mjs';

const ITEMS = 10000;
const FRAME_MS = 1000 / 60;
const random = seededRandom(16);

function pick(list) {
  return list[Math.floor(random() * list.length)];
}

// Words as prompts use them: a few hundred frequent tags and a long tail of rarer ones, some
// with accents, drawn so that the frequent ones come up far more often.
const syllables = ['ka', 'lo', 'mi', 'zë', 'ra', 'tö', 'ne', 'ví', 'su', 'ël', 'do', 'ña', 'ar', 'in', 'el', 'or'];
const vocabulary = Array.from({ length: 4000 }, () =>
  Array.from({ length: 2 + Math.floor(random() * 3) }, () => pick(syllables)).join(''),
);
const frequentTags = [
  'masterpiece', 'best quality', 'highly detailed', 'sharp focus', 'cinematic lighting', '8k', 'photorealistic',
  'portrait', 'full body', 'close-up', 'wide shot', 'soft light', 'golden hour', 'bokeh', 'volumetric light',
  'red hair', 'green eyes', 'freckles', 'leather armor', 'oil painting', 'watercolor', 'Straße', 'Mondlicht',
  'détaillé', 'snow', 'rain', 'neon', 'fog', 'harbour', 'castle', 'forest', 'spaceship', 'smile', 'profile view',
];
function word() {
  const share = random();
  if (share < 0.45) {
    return pick(frequentTags);
  }
  // A skewed pick: low indices far more often than high ones.
  return vocabulary[Math.floor(vocabulary.length * share * share * share)];
}
function weighted(text) {
  return random() < 0.1 ? `(${text}:${(1 + random() / 2).toFixed(1)})` : text;
}
function prompt(subject) {
  let text = subject;
  while (text.length < 300) {
    text += `, ${weighted(word())}`;
  }
  return text;
}

const items = [];
const promptsByName = new Map();
for (let index = 0; index < ITEMS; index += 1) {
  const name = `${pick(syllables).toUpperCase()}${pick(syllables)}${pick(syllables)} ${String(index).padStart(5, '0')}`;
  const subject = `portrait of ${name}, ${word()}, ${word()}, ${word()}`;
  const images = 1 + Math.floor(random() * 7);
  promptsByName.set(name, Array.from({ length: images }, () => prompt(subject)));
  items.push({ name, shortPrompt: `${subject}, soft light` });
}
const imageCount = [...promptsByName.values()].reduce((sum, prompts) => sum + prompts.length, 0);
const promptChars = [...promptsByName.values()].flat().reduce((sum, text) => sum + text.length, 0);

function cpuMs() {
  const usage = process.cpuUsage();
  return (usage.user + usage.system) / 1000;
}

function time(work) {
  const started = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - started) / 1e6;
}

function cpuTime(work) {
  const started = cpuMs();
  work();
  return cpuMs() - started;
}

// Wall-clock and CPU milliseconds: the machine runs other work, which stretches wall-clock
// time at random, so the goal is judged on CPU time.
function times(work) {
  const cpuStarted = cpuMs();
  const wall = time(work);
  return { wall, cpu: cpuMs() - cpuStarted };
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

// The texts arrive as the page folds them: all the prompts of one item at a time.
const imageTexts = new ImageTexts();
const foldMs = cpuTime(() => {
  for (const [name, prompts] of promptsByName) {
    imageTexts.set('personen', name, prompts);
  }
});
const data = { personen: items, orte: [], projekte: [] };
let index;
const buildMs = cpuTime(() => {
  index = buildSearchIndex(data, { imageTexts });
});
const floorTexts = items.map((item) => `${item.name}\n${item.shortPrompt}\n${promptsByName.get(item.name).join('\n')}`.toLowerCase());

// Queries as people type them: frequent and rare prompt words, two words, a name, words found
// nowhere; each typed letter by letter.
const queries = [];
for (let round = 0; round < 40; round += 1) {
  queries.push(pick(frequentTags), vocabulary[Math.floor(random() * vocabulary.length)], `${pick(frequentTags)} ${word()}`);
  queries.push(pick(items).name.split(' ')[0], `${pick(syllables)}qx${pick(syllables)}`);
}
const keystrokes = queries.flatMap((query) => Array.from({ length: query.length }, (_, n) => query.slice(0, n + 1)));

function floorMatch(query) {
  const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
  return items.filter((item, position) => terms.every((term) => floorTexts[position].includes(term)));
}

// Warm both once, then alternate so that both see the same machine load.
for (const query of keystrokes.slice(0, 200)) {
  matchItems(index.personen, query);
  floorMatch(query);
}
const ours = { wall: [], cpu: [] };
const floor = { wall: [], cpu: [] };
for (const query of keystrokes) {
  for (const [list, work] of [[ours, () => matchItems(index.personen, query)], [floor, () => floorMatch(query)]]) {
    const taken = times(work);
    list.wall.push(taken.wall);
    list.cpu.push(taken.cpu);
  }
}
// One chunk of texts arriving while a query stands: the next keystroke looks them up again.
imageTexts.set('personen', items[0].name, ['a new prompt']);
const afterArrival = cpuTime(() => matchItems(index.personen, 'harbour'));

const oursP95 = percentile(ours.cpu, 0.95);
const ms = (value) => value.toFixed(2);
const row = (label, share) => {
  const [a, b] = [percentile(ours.cpu, share), percentile(floor.cpu, share)];
  const [c, d] = [percentile(ours.wall, share), percentile(floor.wall, share)];
  return `| ${label} | ${ms(a)} (${ms(c)}) | ${ms(b)} (${ms(d)}) | ${(a / b).toFixed(2)}x (${(c / d).toFixed(2)}x) |`;
};
const load = (await import('node:os')).loadavg()[0].toFixed(2);
const found = matchItems(index.personen, 'harbour').length;

// Reading through a host: every image of a library in calls of 200, as the page sends them.
// The big-library benchmark's 1,000 heroes (no generation data: every chunk of each file is
// walked), and images with prompts as the generation tools write them.
const benchRoot = process.env.FIGURARIUM_BENCH_DIR || '/tmp/figurarium-bench';
const promptImages = Number(process.env.FIGURARIUM_BENCH_PROMPT_IMAGES || 2000);
async function hostReads() {
  if (process.env.FIGURARIUM_BENCH_HOST === '0') {
    return [];
  }
  const libraries = [];
  const heroes = join(benchRoot, 'heroes-1000');
  if (existsSync(heroes)) {
    libraries.push(['1,000 heroes of about 1 MB without generation data (bench/big-library.mjs)', heroes]);
  }
  const withPrompts = join(benchRoot, `prompts-${promptImages}`);
  generateImages(withPrompts, promptImages);
  libraries.push([`${promptImages.toLocaleString('en')} images of about 1 MB with generation data as in the generation data benchmark (45% web UI, 35% ComfyUI, 20% none; 100 per item)`, withPrompts]);
  const reads = [];
  for (const [label, root] of libraries) {
    reads.push({ label, ...(await readHostPrompts(root)) });
  }
  return reads;
}
const hosts = await hostReads();
const hostRow = (read) =>
  `| ${read.label} | ${read.images.toLocaleString('en')} | ${read.found.toLocaleString('en')} | ${Math.round(read.first.ms)} (${Math.round(read.first.cpuMs)}) | ${Math.round(read.again.ms)} (${Math.round(read.again.cpuMs)}) |`;

const markdown = [
  '### Search over the prompts inside images',
  '',
  `${ITEMS.toLocaleString('en')} characters with ${imageCount.toLocaleString('en')} images (1 to 7 each), every image with a prompt of about 300 characters (${Math.round(promptChars / imageCount)} on average: the item's subject, then frequent tags and rarer words, some weighted, some accented), searched by \`ui/find/search-index.js\` in node, ${keystrokes.length} keystrokes (${queries.length} queries typed letter by letter: frequent and rare prompt words, two words, names, words found nowhere), against a floor in the same run: the same words tested over plain arrays of name, short prompt and the raw prompts joined, lower-cased once (nothing folded, nothing left out). Milliseconds of CPU time (user and system, the process's own), wall-clock time in brackets: the machine runs other work, which stretches wall-clock time at random. Measured ${new Date().toISOString().slice(0, 10)} on this machine (load average ${load}).`,
  '',
  '| per keystroke, CPU (wall) | search (ms) | floor (ms) | search / floor |',
  '|---|---|---|---|',
  row('median', 0.5),
  row('95th percentile', 0.95),
  `| slowest | ${ms(Math.max(...ours.cpu))} (${ms(Math.max(...ours.wall))}) | ${ms(Math.max(...floor.cpu))} (${ms(Math.max(...floor.wall))}) | |`,
  '',
  `Goal: the 95th percentile within one frame (${ms(FRAME_MS)} ms) of CPU time: ${oursP95 <= FRAME_MS ? 'met' : 'NOT met'}. Each item's prompts are folded once when they arrive and kept as their distinct words (a query word holds no white space, so it is found in the prompts exactly when it is found in one of their words): folding all ${imageCount.toLocaleString('en')} prompts took ${ms(foldMs)} ms of CPU time in all, building the index ${ms(buildMs)} ms; the first keystroke after new texts arrived ${ms(afterArrival)} ms ("harbour", ${found} matches).`,
  ...(hosts.length > 0
    ? [
      '',
      `Reading every image's prompts through \`figurarium serve\` as the page does in the background: the scan's images in calls of ${IMAGES_PER_CALL} to \`read_image_prompts\`, one call at a time, over HTTP from node. First time: a fresh server (its cache empty) after another server read the same files (page cache warm); again: the same server, answered from its cache (one open and status each). Milliseconds of wall-clock time, the server's CPU time (user and system) in brackets.`,
      '',
      '| library | images | with a prompt | first time | again |',
      '|---|---|---|---|---|',
      ...hosts.map(hostRow),
    ]
    : []),
  '',
  'Reproduce: `bench/run prompts` (or `node bench/image-prompt-search.mjs`; FIGURARIUM_BENCH_PROMPT_IMAGES sets the number of images with prompts, default 2000, about 2 GB in FIGURARIUM_BENCH_DIR, default /tmp/figurarium-bench; FIGURARIUM_BENCH_HOST=0 leaves out the reads through the host).',
].join('\n');
console.log(markdown);
writeSection('image-prompt-search', markdown);
