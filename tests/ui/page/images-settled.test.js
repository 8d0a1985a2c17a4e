import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { imagesSettled } from '../../../ui/shared/images-settled.js';

// An image stand-in: complete or not, with load and error events the test fires.
function image(complete = false) {
  const listeners = { load: new Set(), error: new Set() };
  return {
    complete,
    addEventListener: (type, listener) => listeners[type].add(listener),
    removeEventListener: (type, listener) => listeners[type].delete(listener),
    fire(type) {
      this.complete = true;
      for (const listener of [...listeners[type]]) listener();
    },
    listening: () => listeners.load.size + listeners.error.size,
  };
}

function fakeTimer() {
  const timer = { callback: null, cleared: false };
  return {
    timer,
    setTimer: (callback) => {
      timer.callback = callback;
      return 1;
    },
    clearTimer: () => {
      timer.cleared = true;
    },
  };
}

// Whether the promise has settled once the microtasks queued so far have run.
async function outcomeNow(promise) {
  const pending = Symbol('pending');
  return Promise.race([promise, new Promise((resolve) => setImmediate(() => resolve(pending)))]).then((value) => (value === pending ? 'pending' : value));
}

describe('waiting on pictures', () => {
  test('settles at once with nothing to wait for: no images, or all already complete', async () => {
    for (const images of [[], [image(true), image(true)]]) {
      const { timer, setTimer, clearTimer } = fakeTimer();
      assert.equal(await imagesSettled(images, { limitMs: 1000, setTimer, clearTimer }), 'settled');
      assert.equal(timer.callback, null, 'no timer is started');
    }
  });

  test('waits for the last picture, whether it loads or fails, and then lets go of every image', async () => {
    const [loaded, failed, done] = [image(), image(), image(true)];
    const { timer, setTimer, clearTimer } = fakeTimer();
    const waiting = imagesSettled([loaded, failed, done], { limitMs: 1000, setTimer, clearTimer });
    loaded.fire('load');
    assert.equal(await outcomeNow(waiting), 'pending');
    // A second event of a picture already counted does not stand in for the other one.
    loaded.fire('error');
    assert.equal(await outcomeNow(waiting), 'pending');
    failed.fire('error');
    assert.equal(await outcomeNow(waiting), 'settled');
    assert.equal(timer.cleared, true);
    assert.deepEqual([loaded.listening(), failed.listening(), done.listening()], [0, 0, 0]);
  });

  test('a picture that never comes holds nothing beyond the limit', async () => {
    const hanging = image();
    const { timer, setTimer, clearTimer } = fakeTimer();
    const waiting = imagesSettled([hanging, image(true)], { limitMs: 1000, setTimer, clearTimer });
    assert.equal(await outcomeNow(waiting), 'pending');
    timer.callback();
    assert.equal(await outcomeNow(waiting), 'limit');
    assert.equal(hanging.listening(), 0);
    // Its later load changes nothing.
    hanging.fire('load');
    assert.equal(await waiting, 'limit');
  });
});
