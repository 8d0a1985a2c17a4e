import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { BusyTracker } from '../../../ui/shared/busy.js';

// A hand-driven clock: timers fire only when the test says so.
function fakeTimers() {
  const timers = new Map();
  let next = 1;
  return {
    setTimer: (callback) => {
      const id = next++;
      timers.set(id, callback);
      return id;
    },
    clearTimer: (id) => timers.delete(id),
    fireAll: () => {
      for (const [id, callback] of [...timers]) {
        timers.delete(id);
        callback();
      }
    },
    pending: () => timers.size,
  };
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('busy sign for long scans', () => {
  test('work that ends within the grace period shows nothing', async () => {
    const timers = fakeTimers();
    const changes = [];
    const tracker = new BusyTracker((busy) => changes.push(busy), timers);
    const work = deferred();
    const tracked = tracker.track(work.promise);
    work.resolve('done');
    assert.equal(await tracked, 'done');
    assert.equal(timers.pending(), 0);
    timers.fireAll();
    assert.deepEqual(changes, []);
  });

  test('long work shows the sign until it ends, also when it fails', async () => {
    const timers = fakeTimers();
    const changes = [];
    const tracker = new BusyTracker((busy) => changes.push(busy), timers);
    const work = deferred();
    const tracked = tracker.track(work.promise);
    timers.fireAll();
    assert.deepEqual(changes, [true]);
    work.reject(new Error('No root folder set'));
    await assert.rejects(tracked, /No root folder set/);
    assert.deepEqual(changes, [true, false]);
  });

  test('overlapping work keeps the sign until the last piece ends', async () => {
    const timers = fakeTimers();
    const changes = [];
    const tracker = new BusyTracker((busy) => changes.push(busy), timers);
    const first = deferred();
    const second = deferred();
    const trackedFirst = tracker.track(first.promise);
    const trackedSecond = tracker.track(second.promise);
    timers.fireAll();
    first.resolve(1);
    await trackedFirst;
    assert.deepEqual(changes, [true]);
    second.resolve(2);
    await trackedSecond;
    assert.deepEqual(changes, [true, false]);
  });
});
