// Times the page's search and sorting on 10,000 records in node: building the folded index
// once per scan, and matching one keystroke of a typed query, against a floor in the same run
// (the same substring tests over names and prompts only lower-cased, no accent folding, no
// project membership). Records are seeded like the synthetic libraries: names with non-ASCII
// letters, a prompt each, projects naming some members.
import { buildSearchIndex, matchItems } from '../ui/find/search-index.js';
import { sortItems } from '../ui/find/sort-order.js';
import { writeSection } from './report.mjs';
import { seededRandom } from './seeded-random.mjs';

const ITEMS = 10000;
const runs = Number(process.env.FIGURARIUM_BENCH_RUNS || 9);
const syllables = ['ka', 'lo', 'mi', 'zë', 'ra', 'tö', 'ne', 'ví', 'su', 'ël', 'do', 'ña'];
const url = (n) => `asset://localhost/%2Flib%2FCharacters%2Fitem%2FShots%2F${n}.png`;

function library() {
  const random = seededRandom(42);
  const name = (index) => {
    const word = Array.from({ length: 2 + Math.floor(random() * 3) }, () => syllables[Math.floor(random() * syllables.length)]).join('');
    return `${word[0].toUpperCase()}${word.slice(1)} ${String(index).padStart(5, '0')}`;
  };
  const personen = Array.from({ length: ITEMS }, (_, index) => {
    const own = name(index);
    return {
      name: own,
      shortPrompt: `portrait of ${own}, soft light, freckles, green eyes`,
      heroImage: url(0),
      angles: Array.from({ length: Math.floor(random() * 8) }, (_, n) => url(n)),
      shots: Array.from({ length: Math.floor(random() * 12) }, (_, n) => url(n)),
      modified: Math.floor(random() * 1e12),
    };
  });
  const projekte = Array.from({ length: ITEMS / 10 }, (_, index) => ({
    name: `Projekt ${name(index)}`,
    personen: Array.from({ length: 5 }, () => personen[Math.floor(random() * ITEMS)].name),
    orte: [],
  }));
  return { personen, orte: [], projekte };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(work) {
  const started = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - started) / 1e6;
}

function series(work) {
  work();
  return median(Array.from({ length: runs }, () => time(work)));
}

// The typed query, one prefix per keystroke.
const QUERY = 'zë freckles';
const keystrokes = Array.from({ length: QUERY.length }, (_, index) => QUERY.slice(0, index + 1));

const data = library();
let index;
const build = series(() => { index = buildSearchIndex(data); });
const floorBuild = series(() => { data.personen.map((item) => `${item.name}\n${item.shortPrompt}`.toLowerCase()); });
const floorTexts = data.personen.map((item) => `${item.name}\n${item.shortPrompt}`.toLowerCase());
const keystroke = series(() => { for (const query of keystrokes) matchItems(index.personen, query); }) / keystrokes.length;
const floorKeystroke = series(() => {
  for (const query of keystrokes) {
    const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
    data.personen.filter((item, position) => terms.every((term) => floorTexts[position].includes(term)));
  }
}) / keystrokes.length;
const sorts = Object.fromEntries(['name', 'newest', 'images'].map((order) => [order, series(() => sortItems(data.personen, order, 'de'))]));
const found = matchItems(index.personen, QUERY).length;

const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
const ms = (value) => value.toFixed(2);
const markdown = [
  '## Search and sort',
  '',
  `The page's search index and sort orders on ${ITEMS.toLocaleString('en')} characters (and ${ITEMS / 10} projects naming five members each), in node, median of ${runs} runs, against a floor in the same run: the same substring tests over name and prompt only lower-cased (no accent folding, no project names). A keystroke is one prefix of "${QUERY}" (${found} matches at the end). Measured ${new Date().toISOString().slice(0, 10)} on this machine.`,
  '',
  '| | search (ms) | floor (ms) | search / floor |',
  '|---|---|---|---|',
  `| build the index (once per scan) | ${ms(build)} | ${ms(floorBuild)} | ${ratio(build, floorBuild)} |`,
  `| one keystroke | ${ms(keystroke)} | ${ms(floorKeystroke)} | ${ratio(keystroke, floorKeystroke)} |`,
  '',
  `Sorting the ${ITEMS.toLocaleString('en')}: name (German collation, numeric) ${ms(sorts.name)} ms, newest ${ms(sorts.newest)} ms, most images ${ms(sorts.images)} ms.`,
  '',
  'Reproduce: `bench/run search` (or `node bench/search.mjs`).',
].join('\n');
console.log(markdown);
writeSection('search', markdown);
