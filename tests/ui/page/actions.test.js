import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { clearActions, hasAction, provideAction, runAction } from '../../../ui/actions.js';

afterEach(() => clearActions());

describe('page action registry', () => {
  test('an action not provided yet does nothing and returns nothing', () => {
    assert.equal(hasAction('openLightbox'), false);
    assert.equal(runAction('openLightbox', ['a'], 0), undefined);
  });

  test('a provided action receives the arguments and its result is passed back', async () => {
    const calls = [];
    provideAction('openLightbox', (images, index) => {
      calls.push([images, index]);
      return Promise.resolve('shown');
    });
    assert.equal(await runAction('openLightbox', ['a', 'b'], 1), 'shown');
    assert.deepEqual(calls, [[['a', 'b'], 1]]);
  });

  test('a later provider replaces the earlier one', () => {
    provideAction('openSettings', () => 'first');
    provideAction('openSettings', () => 'second');
    assert.equal(runAction('openSettings'), 'second');
  });

  test('misspelt names fail loudly instead of doing nothing', () => {
    assert.throws(() => provideAction('openLightBox', () => {}), /Unknown page action: openLightBox/);
    assert.throws(() => runAction('openSetings'), /Unknown page action: openSetings/);
    assert.throws(() => provideAction('openSettings', 'not a function'), /needs a function/);
  });
});
