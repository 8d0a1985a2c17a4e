import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { firstScreenRequest } from '../../ui/first-screen.js';
import { cardsChanged } from '../../ui/library-changes.js';
import { mergeLibraryPart } from '../../ui/library-parts.js';
import { parseRoute } from '../../ui/route.js';

describe('merging the parts of the last known library', () => {
  it('holds every item once, the first cards and changes from disk replaced in their places', () => {
    // The first screen came, then the disk reported Bo changed and Zed new while the rest came.
    const data = {
      personen: [{ name: 'Ann', heroImage: 'a1' }, { name: 'Bo', heroImage: 'b2' }, { name: 'Zed' }],
      orte: [],
      projekte: [],
    };
    const ann = data.personen[0];
    const parts = [
      { personen: [{ name: 'Ann', heroImage: 'a1' }, { name: 'Bo', heroImage: 'b1' }, { name: 'Cy' }], orte: [], projekte: [] },
      { personen: [{ name: 'Dee' }, { name: 'Ed', folder: 'Eddie' }], orte: [], projekte: [] },
      { personen: [], orte: [{ name: 'Mill' }], projekte: [] },
    ];
    const results = parts.map((part) => mergeLibraryPart(data, part));
    assert.deepEqual(data.personen.map((item) => item.name), ['Ann', 'Bo', 'Zed', 'Cy', 'Dee', 'Eddie']);
    assert.equal(data.personen[5].recordName, 'Ed', 'keyed by folder as every record is');
    assert.deepEqual(data.orte, [{ name: 'Mill' }]);
    assert.deepEqual(results.map((result) => [...result.kinds]), [['personen'], ['personen'], ['orte']]);
    // Ann came again unchanged: her card stays; Cy is new: the tab is drawn again.
    assert.equal(results[0].applied[0].previous, ann);
    assert.equal(cardsChanged(results[0].applied.slice(0, 1), 'personen'), false);
    assert.equal(cardsChanged(results[0].applied, 'personen'), true);
    assert.equal(cardsChanged(results[2].applied, 'personen'), false);
  });

  it('skips what is no item of a known kind', () => {
    const data = { personen: [], orte: [], projekte: [] };
    const result = mergeLibraryPart(data, { personen: [null, { name: 42 }, { name: 'Ann' }], other: [{ name: 'X' }] });
    assert.deepEqual(data, { personen: [{ name: 'Ann' }], orte: [], projekte: [] });
    assert.equal(result.applied.length, 1);
    assert.deepEqual(mergeLibraryPart(data, null), { kinds: new Set(), applied: [] });
  });
});

describe('what start-up asks for first', () => {
  const screen = { width: 1280, height: 800 };
  it('asks for the tab of the address, enough cards for a screen and the one below it', () => {
    const cases = [
      { hash: '', density: 'medium', expected: { kind: 'personen', first: 7 * 9 } },
      { hash: '#/locations', density: 'small', expected: { kind: 'orte', first: 10 * 15 } },
      { hash: '#/projects', density: 'large', expected: { kind: 'projekte', first: 4 * 7 } },
      { hash: '#/characters', density: 'unknown', expected: { kind: 'personen', first: 10 * 15 } },
    ];
    for (const { hash, density, expected } of cases) {
      assert.deepEqual(firstScreenRequest({ route: parseRoute(hash), density, ...screen }), expected, hash);
    }
  });

  it('asks for the whole library when the address opens an item or a search, or the tab is sorted otherwise', () => {
    for (const [hash, sort] of [['#/characters/Ann/foundation', 'name'], ['#/projects/Heist', 'name'],
      ['#/characters?q=tag:villain', 'name'], ['#/locations', 'newest'], ['#/characters', 'library']]) {
      assert.equal(firstScreenRequest({ route: parseRoute(hash), sort, ...screen }), null, `${hash} ${sort}`);
    }
  });
});
