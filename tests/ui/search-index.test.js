import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { ImageTexts, buildSearchIndex, foldText, imagePromptTexts, matchItems } from '../../ui/find/search-index.js';

describe('folding text for search', () => {
  const cases = [
    // [text, folded, why]
    ['Éclair', 'eclair', 'an accent and a capital'],
    ['ÉCLAIR', 'eclair', 'capitals throughout'],
    ['Straße', 'strasse', 'ß becomes ss'],
    ['STRASSE', 'strasse', 'the capital spelling folds alike'],
    ['Ærø Łódź', 'aero lodz', 'letters without a combining mark of their own'],
    ['Zoë Saldaña', 'zoe saldana', 'diaeresis and tilde'],
    ['e\u0301clair', 'eclair', 'an accent already written as a combining mark'],
    ['İstanbul', 'istanbul', 'the dotted capital I'],
    ['東京 Tokyo', '東京 tokyo', 'letters without case stay'],
    ['', '', 'empty'],
    [null, '', 'nothing'],
  ];
  for (const [text, folded, why] of cases) {
    test(`${JSON.stringify(text)}: ${why}`, () => {
      assert.equal(foldText(text), folded);
    });
  }
});

const LIBRARY = {
  personen: [
    { name: 'Zoë', shortPrompt: 'red hair, green eyes' },
    { name: 'Arko', shortPrompt: 'tall man from the Straße' },
    { name: 'Vicki', shortPrompt: '' },
    { name: 'vicki junior' },
    { name: 'Ghost', shortPrompt: 'pale' },
  ],
  orte: [
    { name: 'Raumschiff Kapella', shortPrompt: 'blue light' },
    { name: 'Moon Base', shortPrompt: '' },
  ],
  projekte: [
    { name: 'Film Noir', personen: ['Arko', 'Zoë'], orte: ['Moon Base'] },
    { name: 'Sommer 2024', personen: ['Arko', 'Arko'], orte: [] },
    { name: 'Broken', personen: null, orte: 'not a list' },
  ],
};

function names(items) {
  return items.map((item) => item.name);
}

describe('matching items', () => {
  const index = buildSearchIndex(LIBRARY);
  const cases = [
    // [kind, query, expected names, why]
    ['personen', '', ['Zoë', 'Arko', 'Vicki', 'vicki junior', 'Ghost'], 'an empty query keeps every item in order'],
    ['personen', '   ', ['Zoë', 'Arko', 'Vicki', 'vicki junior', 'Ghost'], 'blanks alone are no query'],
    ['personen', 'VICK', ['Vicki', 'vicki junior'], 'case does not matter'],
    ['personen', 'zoe', ['Zoë'], 'accents do not matter in the query direction'],
    ['personen', 'Zoë', ['Zoë'], 'nor in the item direction'],
    ['personen', 'strasse', ['Arko'], 'the short prompt counts, with ß folded'],
    ['personen', 'green', ['Zoë'], 'a word from the middle of the prompt'],
    ['personen', 'noir', ['Zoë', 'Arko'], 'the name of a project the character belongs to'],
    ['personen', 'sommer', ['Arko'], 'a project naming a member twice lists it once'],
    ['personen', 'arko noir', ['Arko'], 'every word must match, in any field'],
    ['personen', 'noir arko', ['Arko'], 'in any order'],
    ['personen', 'red ghost', [], 'words matching different items find nothing'],
    ['personen', 'hair,\ngreen', ['Zoë'], 'any white space separates words'],
    ['personen', 'eyesarko', [], 'a word never spans two fields'],
    ['orte', 'noir', ['Moon Base'], 'locations match their projects through orte'],
    ['orte', 'arko', [], 'a location does not match the characters of its projects'],
    ['projekte', 'zoe', ['Film Noir'], 'a project matches its members'],
    ['projekte', 'moon', ['Film Noir'], 'its locations too'],
    ['projekte', '2024', ['Sommer 2024'], 'and its own name'],
    ['projekte', 'broken', ['Broken'], 'a project with malformed member lists is still found by name'],
  ];
  for (const [kind, query, expected, why] of cases) {
    test(`${kind} ${JSON.stringify(query)}: ${why}`, () => {
      assert.deepEqual(names(matchItems(index[kind], query)), expected);
    });
  }

  test('returns the records themselves, not copies', () => {
    assert.equal(matchItems(index.personen, 'ghost')[0], LIBRARY.personen[4]);
  });

  test('membership is the exact name: another letter case is not a member', () => {
    const data = { personen: [{ name: 'arko' }], projekte: [{ name: 'Film Noir', personen: ['Arko'] }] };
    assert.deepEqual(matchItems(buildSearchIndex(data).personen, 'noir'), []);
  });

  test('a library without lists, and an index that is missing, find nothing', () => {
    assert.deepEqual(matchItems(buildSearchIndex(null).personen, 'x'), []);
    assert.deepEqual(matchItems(buildSearchIndex({ personen: 'x' }).personen, ''), []);
    assert.deepEqual(matchItems(undefined, 'x'), []);
  });

  test('ten thousand items: the index holds one folded text per item and finds the one', () => {
    const personen = Array.from({ length: 10000 }, (_, n) => ({ name: `Item ${n}`, shortPrompt: `prompt ${n}` }));
    personen[7777].shortPrompt = 'Éine Büste';
    const index10k = buildSearchIndex({ personen });
    assert.equal(index10k.personen.haystacks.length, 10000);
    assert.deepEqual(names(matchItems(index10k.personen, 'buste')), ['Item 7777']);
  });
});

describe('matching the prompts inside images', () => {
  const data = {
    personen: [
      { name: 'Zoë', shortPrompt: 'red hair' },
      { name: 'Arko', shortPrompt: 'tall man' },
      { name: 'Vicki', shortPrompt: '' },
    ],
    orte: [{ name: 'Zoë', shortPrompt: '' }],
    projekte: [],
  };
  const imageTexts = new ImageTexts();
  imageTexts.set('personen', 'Zoë', ['Zoë on a Schneefeld, (masterpiece:1.2),\nÉTOILE cape', 'Zoë in the harbour']);
  imageTexts.set('personen', 'Arko', ['harbour at night', 'harbour at night']);
  imageTexts.set('orte', 'Zoë', ['lighthouse']);
  const index = buildSearchIndex(data, { imageTexts });
  const cases = [
    // [kind, query, expected names, why]
    ['personen', 'schneefeld', ['Zoë'], 'a word of an image prompt, letter case folded'],
    ['personen', 'etoile', ['Zoë'], 'accents folded, on a later line of the prompt'],
    ['personen', 'harbour', ['Zoë', 'Arko'], 'any image of the item counts'],
    ['personen', 'red harbour', ['Zoë'], 'one word in the item, the other in its images'],
    ['personen', 'tall night', ['Arko'], 'in either order of fields'],
    ['personen', '(masterpiece:1.2),', ['Zoë'], 'punctuation inside a prompt word is kept'],
    ['personen', 'master', ['Zoë'], 'part of a word, as for the item texts'],
    ['personen', 'capezoe', [], 'a word never spans two words of a prompt'],
    ['personen', 'harbourharbour', [], 'nor two images'],
    ['personen', 'lighthouse', [], 'a location of the same name keeps its prompts to itself'],
    ['orte', 'lighthouse', ['Zoë'], 'and finds them in its own kind'],
    ['personen', '', ['Zoë', 'Arko', 'Vicki'], 'an empty query still keeps every item'],
  ];
  for (const [kind, query, expected, why] of cases) {
    test(`${kind} ${JSON.stringify(query)}: ${why}`, () => {
      assert.deepEqual(names(matchItems(index[kind], query)), expected);
    });
  }

  test('prompts that arrive after the index was built are found, and replaced ones forgotten', () => {
    const texts = new ImageTexts();
    const built = buildSearchIndex(data, { imageTexts: texts });
    assert.deepEqual(names(matchItems(built.personen, 'dragon')), []);
    texts.set('personen', 'Vicki', ['a dragon']);
    assert.deepEqual(names(matchItems(built.personen, 'dragon')), ['Vicki']);
    texts.set('personen', 'Vicki', []);
    assert.deepEqual(names(matchItems(built.personen, 'dragon')), []);
    texts.set('personen', 'Vicki', ['a dragon']);
    texts.clear();
    assert.deepEqual(names(matchItems(built.personen, 'dragon')), []);
  });

  test("a rescan's new index finds the prompts already read by the item's name", () => {
    const texts = new ImageTexts();
    texts.set('personen', 'Arko', ['a dragon']);
    const rescanned = { personen: data.personen.map((item) => ({ ...item })) };
    assert.deepEqual(names(matchItems(buildSearchIndex(rescanned, { imageTexts: texts }).personen, 'dragon')), ['Arko']);
  });

  test('an index without its own image texts consults the page\'s shared ones', () => {
    const before = buildSearchIndex(data);
    imagePromptTexts.set('personen', 'Vicki', ['Glühwürmchen']);
    try {
      assert.deepEqual(names(matchItems(before.personen, 'gluhwurm')), ['Vicki']);
      assert.deepEqual(names(matchItems(buildSearchIndex(data).personen, 'gluhwurm')), ['Vicki']);
      assert.deepEqual(names(matchItems(index.personen, 'gluhwurm')), [], 'an index given its own texts');
    } finally {
      imagePromptTexts.clear();
    }
  });

  test('the prompts of many similar images keep each word once', () => {
    const texts = new ImageTexts();
    const prompt = 'portrait of Zoë, red coat, snow, soft light, 85mm';
    texts.set('personen', 'Zoë', Array.from({ length: 50 }, (_, n) => `${prompt} seed${n % 2}`));
    assert.deepEqual(texts.wordsOf('personen', 'Zoë'), [...foldText(prompt).split(' '), 'seed0', 'seed1']);
  });
});
