import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { batchFailureText, runBatch } from '../../ui/organise/batch-run.js';
import { UndoHistory } from '../../ui/undo/undo-history.js';

const TEXTS = { batchFailures: '{failed} of {total} could not be changed: {list}', batchMoreFailures: '{count} more' };
const translate = (key) => TEXTS[key];

describe('running a batch', () => {
  test('every item is called once, failures are kept apart in order, never more calls at once than asked', async () => {
    let running = 0;
    let most = 0;
    const progress = [];
    const items = Array.from({ length: 9 }, (_, index) => index);
    const { succeeded, failed } = await runBatch(
      items,
      async (item) => {
        running += 1;
        most = Math.max(most, running);
        await new Promise((resolve) => setImmediate(resolve));
        running -= 1;
        if (item % 4 === 1) {
          throw new Error(`no ${item}`);
        }
        return item * 10;
      },
      { concurrency: 3, onProgress: (done, total) => progress.push(`${done}/${total}`) },
    );
    assert.deepEqual(succeeded.map(({ result }) => result), [0, 20, 30, 40, 60, 70, 80]);
    assert.deepEqual(failed.map(({ item, error }) => [item, error.message]), [[1, 'no 1'], [5, 'no 5']]);
    assert.equal(most, 3);
    assert.equal(progress.at(-1), '9/9');
    assert.equal(progress.length, 9);
  });

  test('an empty batch calls nothing', async () => {
    assert.deepEqual(await runBatch([], () => assert.fail('called')), { succeeded: [], failed: [] });
  });
});

describe('the message of a batch that partly failed', () => {
  const failure = (name) => ({ name, message: 'locked' });
  const cases = [
    // [failures, total, text]
    [[], 40, ''],
    [[failure('Ann')], 40, '1 of 40 could not be changed: Ann (locked)'],
    [
      ['A', 'B', 'C', 'D', 'E', 'F', 'G'].map(failure),
      7,
      '7 of 7 could not be changed: A (locked), B (locked), C (locked), D (locked), E (locked), 2 more',
    ],
  ];
  for (const [failures, total, text] of cases) {
    test(`${failures.length} of ${total}`, () => {
      assert.equal(batchFailureText(failures, total, translate), text);
    });
  }
});

describe('the undo history', () => {
  const entry = (label, log) => ({ label, undo: async () => log.push(label) && label });

  test('undoes the newest change first and keeps at most its limit', async () => {
    const log = [];
    const history = new UndoHistory(20);
    for (let index = 1; index <= 25; index += 1) {
      history.push(entry(`change ${index}`, log));
    }
    assert.equal(history.size, 20);
    assert.equal(await history.undo(), 'change 25');
    assert.equal(await history.undo(), 'change 24');
    while ((await history.undo()) !== null) {
      // the rest, oldest last
    }
    assert.equal(log.at(-1), 'change 6');
    assert.equal(log.length, 20);
  });

  test('a second Ctrl+Z while one undo runs does not undo twice', async () => {
    const log = [];
    const history = new UndoHistory();
    let release;
    history.push(entry('older', log));
    history.push({ label: 'slow', undo: () => new Promise((resolve) => (release = resolve)) });
    const first = history.undo();
    assert.equal(await history.undo(), null);
    release('slow done');
    assert.equal(await first, 'slow done');
    assert.equal(history.size, 1);
    assert.deepEqual(log, []);
  });

  test('an entry undone from its toast leaves the history', async () => {
    const log = [];
    const history = new UndoHistory();
    const older = history.push(entry('older', log));
    const newer = history.push(entry('newer', log));
    await history.undo(older);
    assert.deepEqual(history.entries, [newer]);
  });
});
