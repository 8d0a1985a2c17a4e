import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { DENSITY_STORAGE_KEY, createCardDensity, steppedDensity } from '../../ui/grid/card-density.js';

function memoryStorage(initial = {}) {
  const values = new Map(Object.entries(initial));
  return { getItem: (key) => values.get(key) ?? null, setItem: (key, value) => values.set(key, String(value)) };
}

describe('card size per tab', () => {
  test('each tab keeps its own size for the next start', () => {
    const storage = memoryStorage();
    const first = createCardDensity(storage);
    assert.equal(first.setDensity('personen', 'small'), true);
    assert.equal(first.setDensity('projekte', 'large'), true);
    const next = createCardDensity(storage);
    assert.deepEqual(['personen', 'orte', 'projekte'].map(next.density), ['small', 'medium', 'large']);
  });

  test('unknown sizes, tabs and unreadable storage fall back to medium', () => {
    const cases = [
      ['{"personen":"huge","orte":3}', 'personen'],
      ['not json', 'personen'],
      ['["small"]', 'personen'],
    ];
    for (const [stored, kind] of cases) {
      const density = createCardDensity(memoryStorage({ [DENSITY_STORAGE_KEY]: stored }));
      assert.equal(density.density(kind), 'medium', stored);
      assert.equal(density.setDensity('nowhere', 'small'), false);
      assert.equal(density.setDensity(kind, 'tiny'), false);
    }
    const throwing = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    const density = createCardDensity(throwing);
    assert.equal(density.setDensity('orte', 'small'), true, 'the choice holds while the page runs');
    assert.equal(density.density('orte'), 'small');
  });

  test('stepping stops at either end', () => {
    assert.deepEqual(
      [['small', -1], ['small', 1], ['medium', 1], ['large', 1], ['odd', -1]].map(([from, step]) => steppedDensity(from, step)),
      ['small', 'medium', 'large', 'large', 'small'],
    );
  });
});
