import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { historyTimeLabels } from '../../ui/detail/history-labels.js';

const entry = (timestamp) => ({ prompt: `prompt of ${timestamp}`, timestamp });

describe('prompt-history times', () => {
  const cases = [
    ['distinct minutes show as stored', ['2026-12-15 10:16', '2026-12-15 10:15'], ['2026-12-15 10:16', '2026-12-15 10:15']],
    [
      'entries of one minute are numbered from the earliest (the list is newest first)',
      ['2026-12-15 10:15', '2026-12-15 10:15', '2026-12-15 10:15', '2026-12-15 09:00'],
      ['2026-12-15 10:15 (3)', '2026-12-15 10:15 (2)', '2026-12-15 10:15 (1)', '2026-12-15 09:00'],
    ],
    [
      'two separate collisions each count on their own',
      ['2026-12-15 10:16', '2026-12-15 10:16', '2026-12-15 10:15', '2026-12-15 10:15'],
      ['2026-12-15 10:16 (2)', '2026-12-15 10:16 (1)', '2026-12-15 10:15 (2)', '2026-12-15 10:15 (1)'],
    ],
    ['no entries, no labels', [], []],
  ];
  for (const [name, timestamps, expected] of cases) {
    test(name, () => {
      assert.deepEqual(historyTimeLabels(timestamps.map(entry)), expected);
    });
  }

  test('an entry without a timestamp (a hand-edited file) still gets a label', () => {
    assert.deepEqual(historyTimeLabels([{ prompt: 'a' }, entry('2026-12-15 10:15')]), ['', '2026-12-15 10:15']);
  });

  test('the stored timestamps are left as they are', () => {
    const entries = [entry('2026-12-15 10:15'), entry('2026-12-15 10:15')];
    historyTimeLabels(entries);
    assert.deepEqual(entries.map((item) => item.timestamp), ['2026-12-15 10:15', '2026-12-15 10:15']);
  });
});
