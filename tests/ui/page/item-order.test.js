import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { adjacentItem } from '../../../ui/grid/item-order.js';

describe('stepping through the items of a detail view', () => {
  test('previous and next stop at the ends and need the item in the order', () => {
    const items = [{ name: 'A/1' }, { name: 'B %' }, { name: 'Ä #' }];
    const cases = [
      ['B %', 1, 'Ä #'],
      ['B %', -1, 'A/1'],
      ['A/1', -1, null],
      ['Ä #', 1, null],
      ['missing', 1, null],
      ['a/1', 1, null],
    ];
    for (const [name, step, expected] of cases) {
      assert.equal(adjacentItem(items, name, step)?.name ?? null, expected, `${name} ${step}`);
    }
    assert.equal(adjacentItem(null, 'A/1', 1), null);
  });
});
