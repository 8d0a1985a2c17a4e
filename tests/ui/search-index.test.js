import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { buildSearchIndex, foldText, matchItems } from '../../ui/search-index.js';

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
