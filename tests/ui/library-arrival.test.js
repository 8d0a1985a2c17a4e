// A large library arriving in parts: whatever the parts' sizes and order, and whatever the
// disk reports meanwhile, the page ends with the whole library in its order, and the sorted
// lists it took the parts into are the ones a whole sort gives.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { sortItems, sortItemsAfterChanges } from '../../ui/find/sort-order.js';
import { applyLibraryChanges } from '../../ui/library/library-changes.js';
import { createLibraryPlaces, createReportedNames, mergeLibraryPart, noteReported } from '../../ui/library/library-parts.js';
import { withWholeMediaUrls } from '../../ui/library/part-urls.js';

const ORDERS = ['name', 'newest', 'images', 'library'];
const BASE = 'asset://localhost/%2Flib%2FCharacters%2F';

// A small seeded generator, so that a failure comes back the same.
function randomFrom(seed) {
  let state = seed >>> 0;
  return (below) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % below;
  };
}

// The index's picture of one kind: items at rising places with gaps, names that sort
// otherwise, times and image counts with many ties; media URLs below BASE as parts send them.
function indexedKind(random, size) {
  const rows = [];
  let place = 0;
  for (let number = 0; number < size; number += 1) {
    place += 1 + random(3);
    const folder = `Item ${random(size * 3)}-${number}`;
    const encoded = encodeURIComponent(folder);
    rows.push({
      place,
      record: {
        name: folder,
        modified: 1000 + random(4),
        heroImage: `${encoded}%2FFoundation%2Fhero.png`,
        shots: Array.from({ length: random(3) }, (_, shot) => `${encoded}%2FShots%2F${shot}.png`),
      },
    });
  }
  return rows;
}

function partOf(rows) {
  return [{ personen: rows.map((row) => structuredClone(row.record)) }, rows.map((row) => row.place)];
}

function cut(rows, random) {
  const parts = [];
  for (let start = 0; start < rows.length;) {
    const size = 1 + random(40);
    parts.push(rows.slice(start, start + size));
    start += size;
  }
  return parts;
}

const whole = (record) => withWholeMediaUrls(record, BASE);
const names = (items) => items.map((item) => item.name);

describe('a library arriving in parts', () => {
  it('ends with every item once in the index order, in parts of any size and order, the sorts taken along', () => {
    for (let seed = 1; seed <= 12; seed += 1) {
      const random = randomFrom(seed);
      const rows = indexedKind(random, 150);
      const places = createLibraryPlaces();
      const data = { personen: [], orte: [], projekte: [] };
      // The first screen: a few items from anywhere, in place order as the index answers it.
      const first = rows.filter(() => random(10) === 0);
      mergeLibraryPart(data, { personen: first.map((row) => whole(row.record)) }, first.map((row) => row.place), places);
      const sorted = new Map(ORDERS.map((order) => [order, sortItems(data.personen, order, 'en')]));
      const parts = cut(rows, random);
      if (seed % 3 === 0) {
        parts.reverse();
      } else if (seed % 3 === 1) {
        parts.sort(() => random(3) - 1);
      }
      for (const rowsOfPart of parts) {
        const [part, at] = partOf(rowsOfPart);
        mergeLibraryPart(data, part, at, places, { base: BASE });
        for (const order of ORDERS) {
          const followed = sortItemsAfterChanges(sorted.get(order), data.personen, order, 'en');
          assert.deepEqual(names(followed), names(sortItems(data.personen, order, 'en')), `seed ${seed}, ${order}`);
          sorted.set(order, followed);
        }
      }
      assert.deepEqual(data.personen, rows.map((row) => whole(row.record)), `seed ${seed}`);
    }
  });

  it('keeps what the disk reported while the parts came: changed, new, gone, and an item before its part', () => {
    const random = randomFrom(99);
    const rows = indexedKind(random, 60);
    const places = createLibraryPlaces();
    const reported = createReportedNames();
    const data = { personen: [], orte: [], projekte: [] };
    mergeLibraryPart(data, { personen: [whole(rows[5].record)] }, [rows[5].place], places);
    const sorted = new Map(ORDERS.map((order) => [order, sortItems(data.personen, order, 'en')]));
    const follow = () => {
      for (const order of ORDERS) {
        const followed = sortItemsAfterChanges(sorted.get(order), data.personen, order, 'en');
        assert.deepEqual(names(followed), names(sortItems(data.personen, order, 'en')), order);
        sorted.set(order, followed);
      }
    };
    const [firstPart, secondPart, ...rest] = cut(rows, randomFrom(7)).filter((part) => part.length > 0);
    mergeLibraryPart(data, ...partOf(firstPart), places, { base: BASE, reported });
    follow();
    const changedName = firstPart[0].record.name;
    const laterName = secondPart[0].record.name;
    const goneName = rest[0][0].record.name;
    const disk = {
      type: 'changed',
      items: [
        { kind: 'personen', name: changedName, item: { name: changedName, shortPrompt: 'edited', modified: 9999 } },
        { kind: 'personen', name: 'Brand New', item: { name: 'Brand New', modified: 1 } },
        { kind: 'personen', name: laterName, item: { name: laterName, shortPrompt: 'seen first' } },
        { kind: 'personen', name: goneName, item: null },
      ],
    };
    applyLibraryChanges(data, disk);
    noteReported(reported, disk.items);
    follow();
    for (const part of [secondPart, ...rest]) {
      mergeLibraryPart(data, ...partOf(part), places, { base: BASE, reported });
      follow();
    }
    const expected = rows
      .filter((row) => row.record.name !== goneName)
      .map((row) => {
        const change = disk.items.find((reportedChange) => reportedChange.name === row.record.name);
        return change ? change.item : whole(row.record);
      });
    // The parts hold the index's older picture: the disk's word stays, and an item the disk
    // reported before its part came moves to its place in the index's order.
    assert.deepEqual(data.personen, [...expected, disk.items[1].item]);
  });
});

describe('media URLs sent below a base', () => {
  it('are made whole, and whole ones and other fields stay', () => {
    const cases = [
      [{ name: 'A', heroImage: 'A%2Fh.png', angles: ['A%2Fa.png'], shots: [], voiceFiles: ['A%2Fv.mp3'], foundation: ['A%2Ff.png'] },
        BASE, { name: 'A', heroImage: `${BASE}A%2Fh.png`, angles: [`${BASE}A%2Fa.png`], shots: [], voiceFiles: [`${BASE}A%2Fv.mp3`], foundation: [`${BASE}A%2Ff.png`] }],
      [{ name: 'B', heroImage: null, shots: ['asset://localhost/%2Fother%2Fs.png'], shortPrompt: 'A%2Fh.png', tags: ['x'] },
        BASE, { name: 'B', heroImage: null, shots: ['asset://localhost/%2Fother%2Fs.png'], shortPrompt: 'A%2Fh.png', tags: ['x'] }],
      [{ name: 'C', heroImage: 'asset://localhost/%2Flib%2Fc.png' }, undefined, { name: 'C', heroImage: 'asset://localhost/%2Flib%2Fc.png' }],
    ];
    for (const [record, base, expected] of cases) {
      assert.deepEqual(withWholeMediaUrls(record, base), expected, record.name);
    }
  });
});
