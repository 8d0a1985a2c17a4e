import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { cycleIndex, tabOrder } from '../../../ui/dialogs/focus-order.js';

describe('focus kept inside a dialog', () => {
  test('Tab and Shift+Tab come round at the ends and enter from outside at the near end', () => {
    const cases = [
      [0, 3, false, 1],
      [2, 3, false, 0],
      [0, 3, true, 2],
      [1, 3, true, 0],
      [-1, 3, false, 0],
      [-1, 3, true, 2],
      [0, 1, false, 0],
      [0, 1, true, 0],
      [-1, 0, false, -1],
    ];
    for (const [current, count, backwards, expected] of cases) {
      assert.equal(cycleIndex(current, count, backwards), expected, `${current} of ${count} ${backwards ? 'back' : 'on'}`);
    }
  });

  test('positive tabindex first by number, then document order; -1 is left out', () => {
    const entries = [
      { id: 'a', tabIndex: 0 },
      { id: 'b', tabIndex: 2 },
      { id: 'c', tabIndex: -1 },
      { id: 'd', tabIndex: 1 },
      { id: 'e', tabIndex: 0 },
      { id: 'f', tabIndex: 2 },
    ];
    assert.deepEqual(tabOrder(entries).map((entry) => entry.id), ['d', 'b', 'f', 'a', 'e']);
  });
});
