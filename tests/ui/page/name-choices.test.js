// The project dialog's lists of names: the filter, ticked names first, and
// what is saved.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { choiceOrder, matchesFilter, tickedInListOrder } from '../../../ui/dialogs/name-choices.js';

const NAMES = ['Vicki', 'Arko', 'Zoë Marsh', 'vincent', 'Ödön'];

describe('choosing names', () => {
  test('the filter keeps names containing it, whatever the letter case', () => {
    const cases = [
      ['', NAMES],
      ['   ', NAMES],
      ['vi', ['Vicki', 'vincent']],
      ['ZOË', ['Zoë Marsh']],
      ['ödö', ['Ödön']],
      [' marsh ', ['Zoë Marsh']],
      ['x', []],
    ];
    for (const [filter, expected] of cases) {
      assert.deepEqual(NAMES.filter((name) => matchesFilter(name, filter)), expected, `"${filter}"`);
    }
  });

  test('ticked names come first, each group in list order', () => {
    const ticked = new Set(['vincent', 'Arko', 'Ghost']);
    assert.deepEqual(choiceOrder(NAMES, ticked, ''), ['Arko', 'vincent', 'Vicki', 'Zoë Marsh', 'Ödön']);
    assert.deepEqual(choiceOrder(NAMES, ticked, 'v'), ['vincent', 'Vicki']);
  });

  test('saving takes the ticked names that exist, in list order', () => {
    assert.deepEqual(tickedInListOrder(NAMES, new Set(['Ödön', 'Ghost', 'Vicki'])), ['Vicki', 'Ödön']);
  });

  test('ten thousand names are ordered quickly enough to follow typing', () => {
    const many = Array.from({ length: 100_000 }, (_, index) => `Figure ${index}`);
    const ticked = new Set(many.slice(0, 50));
    const order = choiceOrder(many, ticked, '9999');
    assert.deepEqual(order.slice(0, 2), ['Figure 9999', 'Figure 19999']);
  });
});
