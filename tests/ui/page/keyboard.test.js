import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { keyboardAction } from '../../../ui/keyboard.js';

describe('keyboard rule', () => {
  test('the open viewer takes Escape and the arrows; closed, Escape closes the dialogs', () => {
    const cases = [
      ['Escape', true, 'closeLightbox'],
      ['ArrowLeft', true, 'previousImage'],
      ['ArrowRight', true, 'nextImage'],
      ['Enter', true, null],
      ['i', true, 'toggleImageInfo'],
      ['I', true, 'toggleImageInfo'],
      ['i', false, null],
      ['Escape', false, 'closeAllModals'],
      ['ArrowLeft', false, null],
      ['ArrowRight', false, null],
      ['a', false, null],
    ];
    for (const [key, viewerOpen, action] of cases) {
      assert.equal(keyboardAction(key, viewerOpen), action, `${key} viewer ${viewerOpen ? 'open' : 'closed'}`);
    }
  });
});
