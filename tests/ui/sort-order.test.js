import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { imageCount, isSortOrder, sortItems } from '../../ui/find/sort-order.js';

function names(items) {
  return items.map((item) => item.name);
}

const url = (name) => `asset://localhost/lib/${name}.png`;

describe('sorting items', () => {
  const items = [
    { name: 'Item 10', modified: 3000, heroImage: url('a'), angles: [url('b')], shots: [] },
    { name: 'item 2', modified: 1000, heroImage: null, angles: [], shots: [] },
    { name: 'Émile', modified: 5000, heroImage: url('c'), foundation: [url('d'), url('e')], angles: [], shots: [] },
    { name: 'Item 1', heroImage: url('f'), angles: [url('g'), url('h')], shots: [url('i')] },
    { name: 'Zed', modified: 3000, heroImage: null, angles: [url('j')], shots: [] },
    { name: 'Ada', modified: 1000 },
  ];
  const cases = [
    // [order, locale, expected, why]
    ['library', 'en', ['Item 10', 'item 2', 'Émile', 'Item 1', 'Zed', 'Ada'], 'library order is the order given'],
    ['name', 'en', ['Ada', 'Émile', 'Item 1', 'item 2', 'Item 10', 'Zed'], 'numbers as numbers, accents and case beside their letter'],
    ['name', 'de', ['Ada', 'Émile', 'Item 1', 'item 2', 'Item 10', 'Zed'], 'German sorts these alike'],
    ['name', 'not a locale!', ['Ada', 'Émile', 'Item 1', 'item 2', 'Item 10', 'Zed'], 'an unknown locale falls back'],
    ['newest', 'en', ['Émile', 'Item 10', 'Zed', 'item 2', 'Ada', 'Item 1'], 'latest change first; ties in library order; no time last'],
    ['images', 'en', ['Item 1', 'Émile', 'Item 10', 'Zed', 'item 2', 'Ada'], 'most images first, ties in library order'],
    ['whatever', 'en', ['Item 10', 'item 2', 'Émile', 'Item 1', 'Zed', 'Ada'], 'an unknown order is library order'],
  ];
  for (const [order, locale, expected, why] of cases) {
    test(`${order} (${locale}): ${why}`, () => {
      assert.deepEqual(names(sortItems(items, order, locale)), expected);
    });
  }

  test('leaves the given list as it was and returns a new one', () => {
    const before = names(items);
    const sorted = sortItems(items, 'library', 'en');
    sortItems(items, 'name', 'en');
    assert.deepEqual(names(items), before);
    assert.notEqual(sorted, items);
  });

  test('Swedish puts å after z, as its readers expect', () => {
    const nordic = [{ name: 'Åsa' }, { name: 'Zorn' }, { name: 'Anna' }];
    assert.deepEqual(names(sortItems(nordic, 'name', 'sv')), ['Anna', 'Zorn', 'Åsa']);
    assert.deepEqual(names(sortItems(nordic, 'name', 'en')), ['Anna', 'Åsa', 'Zorn']);
  });

  test('records without names or lists do not break a sort', () => {
    const odd = [{ name: 'b' }, {}, { name: 'a', angles: 'x', shots: null }];
    assert.deepEqual(names(sortItems(odd, 'name', 'en')), [undefined, 'a', 'b']);
    assert.deepEqual(names(sortItems(odd, 'images', 'en')), ['b', undefined, 'a']);
    assert.deepEqual(sortItems(null, 'name', 'en'), []);
  });
});

describe('counting images', () => {
  const cases = [
    [{ heroImage: url('a'), foundation: [url('b')], angles: [url('c')], shots: [url('d'), url('e')] }, 5, 'foundation, angles and shots'],
    [{ heroImage: null, angles: [], shots: [] }, 0, 'none'],
    [{ name: 'project', shots: [url('a'), url('b')], videos: ['v.mp4'] }, 2, 'a project: its shots, not its videos'],
  ];
  for (const [item, expected, why] of cases) {
    test(why, () => {
      assert.equal(imageCount(item), expected);
    });
  }
});

test('the four orders are known, others are not', () => {
  for (const order of ['library', 'name', 'newest', 'images']) {
    assert.equal(isSortOrder(order), true);
  }
  assert.equal(isSortOrder('random'), false);
});
