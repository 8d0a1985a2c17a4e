import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { Selection } from '../../ui/organise/selection.js';

const ORDER = ['a', 'b', 'c', 'd', 'e', 'f'];

// Each step: [operation, argument]; the result is the selection in ORDER.
function run(steps, order = ORDER) {
  const selection = new Selection();
  for (const [operation, argument] of steps) {
    if (operation === 'extendTo' || operation === 'selectAll') {
      selection[operation](...(operation === 'selectAll' ? [order] : [argument, order]));
    } else {
      selection[operation](argument);
    }
  }
  return selection.inOrder(order);
}

describe('picking cards', () => {
  const cases = [
    // [steps, selected, why]
    [[['selectOnly', 'b'], ['selectOnly', 'd']], ['d'], 'a plain click picks that card alone'],
    [[['toggle', 'b'], ['toggle', 'e'], ['toggle', 'b']], ['e'], 'Ctrl+click adds and takes away'],
    [[['selectOnly', 'b'], ['extendTo', 'e']], ['b', 'c', 'd', 'e'], 'Shift+click selects from the anchor'],
    [[['selectOnly', 'e'], ['extendTo', 'b']], ['b', 'c', 'd', 'e'], 'upwards too'],
    [[['selectOnly', 'b'], ['extendTo', 'd'], ['extendTo', 'c']], ['b', 'c', 'd'], 'a second Shift+click keeps the anchor'],
    [[['toggle', 'a'], ['toggle', 'e'], ['extendTo', 'f']], ['a', 'e', 'f'], 'a range adds to cards toggled before, from the last toggled'],
    [[['extendTo', 'c']], ['c'], 'without an anchor a range is the card itself'],
    [[['extendTo', 'zz']], [], 'a card not shown selects nothing'],
    [[['toggle', 'c'], ['selectAll']], ORDER, 'Ctrl+A selects every shown card'],
    [[['selectAll'], ['clear']], [], 'Escape clears'],
  ];
  for (const [steps, selected, why] of cases) {
    test(why, () => {
      assert.deepEqual(run(steps), selected);
    });
  }

  test('a range follows the order shown, not the order picked', () => {
    const selection = new Selection();
    selection.selectOnly('f');
    selection.extendTo('c', ['f', 'a', 'c', 'b']);
    assert.deepEqual(selection.inOrder(['a', 'b', 'c', 'f']), ['a', 'c', 'f']);
  });
});

describe('a selection across changes of the library', () => {
  test('items gone leave it, the rest stays, also when not shown', () => {
    const selection = new Selection();
    selection.selectAll(['a', 'b', 'c']);
    assert.equal(selection.keepOnly(new Set(['a', 'c', 'x'])), true);
    assert.equal(selection.keepOnly(['a', 'c']), false);
    // A search that hides "c" does not unselect it: it comes after the shown ones.
    assert.deepEqual(selection.inOrder(['a']), ['a', 'c']);
  });

  test('a gone anchor starts the next range afresh', () => {
    const selection = new Selection();
    selection.selectOnly('b');
    selection.keepOnly(['a', 'c', 'd']);
    selection.extendTo('d', ['a', 'c', 'd']);
    assert.deepEqual(selection.inOrder(['a', 'c', 'd']), ['d']);
  });

  test('a renamed item stays selected and anchored under its new name', () => {
    const selection = new Selection();
    selection.selectOnly('b');
    selection.rename('b', 'B2');
    selection.extendTo('d', ['a', 'B2', 'c', 'd']);
    assert.deepEqual(selection.inOrder(['a', 'B2', 'c', 'd']), ['B2', 'c', 'd']);
  });
});
