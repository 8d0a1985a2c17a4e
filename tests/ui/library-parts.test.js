import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { firstScreenRequest } from '../../ui/library/first-screen.js';
import { cardsChanged } from '../../ui/library/library-changes.js';
import { createLibraryPlaces, mergeLibraryPart } from '../../ui/library/library-parts.js';
import { parseRoute } from '../../ui/navigation/route.js';

describe('merging the parts of the last known library', () => {
  it('ends with every item once, in the order of the whole, and changes from disk kept', () => {
    // The index's order is A, Bo, Cy, Dee, Ed. The first screen brought Ann and Cy (by name);
    // meanwhile the disk reported Cy changed and Zed new.
    const data = { personen: [], orte: [], projekte: [] };
    const places = createLibraryPlaces();
    mergeLibraryPart(data, { personen: [{ name: 'Ann', heroImage: 'a1' }, { name: 'Cy' }] }, [1, 3], places);
    const ann = data.personen[0];
    data.personen[1] = { name: 'Cy', heroImage: 'new' };
    data.personen.push({ name: 'Zed' });
    const parts = [
      [{ personen: [{ name: 'Ann', heroImage: 'a1' }, { name: 'Bo', heroImage: 'b1' }] }, [1, 2]],
      [{ personen: [{ name: 'Cy', heroImage: 'new' }, { name: 'Dee' }, { name: 'Ed', folder: 'Eddie' }] }, [3, 4, 5]],
      [{ orte: [{ name: 'Mill' }] }, [9]],
    ];
    const results = parts.map(([part, at]) => mergeLibraryPart(data, part, at, places));
    assert.deepEqual(data.personen.map((item) => item.name), ['Ann', 'Bo', 'Cy', 'Dee', 'Eddie', 'Zed']);
    assert.equal(data.personen[0], ann, 'an item that came again unchanged stays the same object');
    assert.equal(data.personen[2].heroImage, 'new');
    assert.equal(data.personen[4].recordName, 'Ed', 'keyed by folder as every record is');
    assert.deepEqual(data.orte, [{ name: 'Mill' }]);
    // Only what differs is reported: Bo new (the list put in order), Dee and Eddie new, Mill new.
    assert.deepEqual(results.map((result) => result.applied.map((change) => change.name)), [['Bo'], ['Dee', 'Eddie'], ['Mill']]);
    assert.deepEqual(results.map((result) => [...result.kinds]), [['personen'], ['personen'], ['orte']]);
    assert.equal(cardsChanged(results[0].applied, 'personen'), true);
    assert.equal(cardsChanged(results[2].applied, 'personen'), false);
  });

  it('reports nothing when a part brings only what the page holds, as the parts of a small library do', () => {
    const data = { personen: [], orte: [], projekte: [] };
    const places = createLibraryPlaces();
    const part = { personen: [{ name: 'Bo' }, { name: 'Ann', folder: 'Annie' }] };
    mergeLibraryPart(data, structuredClone(part), [4, 7], places);
    const again = mergeLibraryPart(data, structuredClone(part), [4, 7], places);
    assert.deepEqual(again, { kinds: new Set(), applied: [] });
    assert.deepEqual(data.personen.map((item) => item.name), ['Bo', 'Annie']);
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
  it('asks for the tab of the address in its order, enough cards for a screen and the one below it', () => {
    const cases = [
      { hash: '', density: 'medium', expected: { kind: 'personen', first: 7 * 9, order: 'name' } },
      { hash: '#/locations', density: 'small', sort: 'newest', expected: { kind: 'orte', first: 10 * 15, order: 'newest' } },
      { hash: '#/projects', density: 'large', sort: 'images', expected: { kind: 'projekte', first: 4 * 7, order: 'images' } },
      { hash: '#/characters', density: 'unknown', sort: 'library', expected: { kind: 'personen', first: 10 * 15, order: 'library' } },
    ];
    for (const { hash, density, sort, expected } of cases) {
      assert.deepEqual(firstScreenRequest({ route: parseRoute(hash), density, sort, ...screen }), expected, hash);
    }
  });

  it('asks for the item an address opens beside its tab\'s first screen, and for a search\'s tab unfiltered', () => {
    const cases = [
      { hash: '#/characters/Ann%2F2/foundation', expected: { kind: 'personen', first: 63, order: 'name', item: 'Ann/2' } },
      { hash: '#/projects/Heist', sort: 'newest', expected: { kind: 'projekte', first: 63, order: 'newest', item: 'Heist' } },
      { hash: '#/locations?q=tag:harbour', expected: { kind: 'orte', first: 63, order: 'name' } },
    ];
    for (const { hash, sort = 'name', expected } of cases) {
      assert.deepEqual(firstScreenRequest({ route: parseRoute(hash), sort, ...screen }), expected, hash);
    }
  });

  it('asks for the whole library when the order is none it knows', () => {
    for (const hash of ['#/locations', '#/characters/Ann/foundation', '#/characters?q=ann']) {
      assert.equal(firstScreenRequest({ route: parseRoute(hash), sort: 'rating', ...screen }), null, hash);
    }
  });
});
