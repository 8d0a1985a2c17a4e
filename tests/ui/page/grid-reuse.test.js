// Which card element shows which item after a search typed on, and which elements move in
// the document: an item keeps its own element, freed elements go to items without one
// (the one that stood at the same place first), and the fewest elements move.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { elementsToMove, planReuse } from '../../../ui/grid/grid-reuse.js';

const shownOf = (keys) => new Map(keys.map((key, index) => [index, key]));
const range = (first, end) => Array.from({ length: end - first }, (_, offset) => first + offset);

describe('planReuse', () => {
  test('each item keeps its own element, wherever it moved; the others get freed elements or new ones', () => {
    const cases = [
      {
        what: 'typing on: two of five stay, moved up',
        shown: ['a', 'b', 'c', 'd', 'new'],
        next: ['b', 'd', 'new'],
        kept: [[0, 1], [1, 3], [2, 4]],
        recycled: [],
        created: [],
        dropped: [0, 2],
      },
      {
        what: 'emptying the field: the matches go back down, the freed places take the others',
        shown: ['b', 'd', 'new'],
        next: ['a', 'b', 'c', 'd', 'e', 'new'],
        kept: [[1, 0], [3, 1], [5, 2]],
        recycled: [],
        created: [0, 2, 4],
        dropped: [],
      },
      {
        what: 'all new items: the element at the same place first, then the others in order',
        shown: ['a', 'b', 'c'],
        next: ['x', 'y', 'z', 'w'],
        kept: [],
        recycled: [[0, 0], [1, 1], [2, 2]],
        created: [3],
        dropped: [],
      },
      {
        what: 'fewer places than freed elements',
        shown: ['a', 'b', 'c', 'd'],
        next: ['d', 'x'],
        kept: [[0, 3]],
        recycled: [[1, 1]],
        created: [],
        dropped: [0, 2],
      },
      {
        what: 'nothing shown before',
        shown: [],
        next: ['a', 'b'],
        kept: [],
        recycled: [],
        created: [0, 1],
        dropped: [],
      },
      {
        what: 'nothing to show',
        shown: ['a', 'b'],
        next: [],
        kept: [],
        recycled: [],
        created: [],
        dropped: [0, 1],
      },
    ];
    for (const { what, shown, next, kept, recycled, created, dropped } of cases) {
      const plan = planReuse(shownOf(shown), range(0, next.length), (index) => next[index]);
      assert.deepEqual([...plan.kept].sort((x, y) => x[0] - y[0]), kept, `${what}: kept`);
      assert.deepEqual([...plan.recycled].sort((x, y) => x[0] - y[0]), recycled, `${what}: recycled`);
      assert.deepEqual(plan.created, created, `${what}: created`);
      assert.deepEqual(plan.dropped, dropped, `${what}: dropped`);
    }
  });

  test('every wanted index gets exactly one element and no element goes to two', () => {
    const shown = new Map([[10, 'k10'], [11, 'k11'], [12, 'k12'], [13, 'k13'], [40, 'focused']]);
    const next = new Map([[20, 'k12'], [21, 'x'], [22, 'k10'], [23, 'y'], [24, 'z'], [57, 'focused']]);
    const wanted = [...next.keys()];
    const plan = planReuse(shown, wanted, (index) => next.get(index));
    const given = [...plan.kept.keys(), ...plan.recycled.keys(), ...plan.created].sort((a, b) => a - b);
    assert.deepEqual(given, wanted);
    const used = [...plan.kept.values(), ...plan.recycled.values(), ...plan.dropped].sort((a, b) => a - b);
    assert.deepEqual(used, [...shown.keys()]);
    assert.equal(plan.kept.get(57), 40, 'the focused item far from the view keeps its element');
    assert.equal(plan.kept.get(20), 12);
    assert.equal(plan.kept.get(22), 10);
  });

  test('a key shown twice (the same record at two places) is kept once', () => {
    const plan = planReuse(shownOf(['a', 'a']), [0, 1], () => 'a');
    assert.deepEqual([...plan.kept], [[0, 1]]);
    assert.deepEqual([...plan.recycled], [[1, 0]]);
  });
});

// Applies the moves as the grid does, to see that the order comes out right.
function applyMoves(order) {
  const documentOrder = order
    .map((place, position) => ({ place, position }))
    .filter(({ place }) => place !== null)
    .sort((a, b) => a.place - b.place)
    .map(({ position }) => position);
  const firstInDocument = documentOrder[0] ?? null;
  for (const position of elementsToMove(order)) {
    const from = documentOrder.indexOf(position);
    if (from >= 0) documentOrder.splice(from, 1);
    if (position > 0) {
      documentOrder.splice(documentOrder.indexOf(position - 1) + 1, 0, position);
    } else if (firstInDocument !== null && firstInDocument !== position) {
      documentOrder.splice(documentOrder.indexOf(firstInDocument), 0, position);
    } else {
      documentOrder.push(position);
    }
  }
  return documentOrder;
}

describe('elementsToMove', () => {
  test('only what is out of order moves, and the result is in list order', () => {
    const cases = [
      // current places in the list's order (null: not in the document yet), moves
      [[0, 1, 2, 3], []],
      [[], []],
      [[null, null], [0, 1]],
      [[0, null, 1, null], [1, 3]],
      [[3, 0, 1, 2], [0]],
      [[1, 2, 3, 0], [3]],
      [[null, 5, 0], [0, 1]],
      [[2, 1, 0], [0, 1]],
    ];
    for (const [order, moves] of cases) {
      assert.deepEqual(elementsToMove(order), moves, JSON.stringify(order));
      assert.deepEqual(applyMoves(order), order.map((_, position) => position), `${JSON.stringify(order)} ends in order`);
    }
  });

  test('a long shuffled list, with new elements among it, ends in order', () => {
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    for (let round = 0; round < 50; round += 1) {
      const length = 1 + Math.floor(random() * 40);
      const places = Array.from({ length }, (_, index) => index).sort(() => random() - 0.5);
      const order = places.map((place) => (random() < 0.2 ? null : place));
      assert.deepEqual(applyMoves(order), order.map((_, position) => position), JSON.stringify(order));
    }
  });
});
