import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { isTextEntry, keyboardAction, takesArrowKeys, viewKeyAction } from '../../../ui/keyboard.js';

describe('keyboard rule', () => {
  test('the open viewer takes Escape, the arrows, Home and End; closed, Escape closes the dialogs', () => {
    const cases = [
      ['Escape', true, 'closeLightbox'],
      ['ArrowLeft', true, 'previousImage'],
      ['ArrowRight', true, 'nextImage'],
      ['Home', true, 'firstImage'],
      ['End', true, 'lastImage'],
      ['Home', false, null],
      ['Enter', true, null],
      ['i', true, 'toggleImageInfo'],
      ['I', true, 'toggleImageInfo'],
      ['i', false, null],
      ['Escape', false, 'closeAllModals'],
      ['ArrowLeft', false, null],
      ['ArrowRight', false, null],
      ['a', false, null],
      ['+', true, 'zoomIn'],
      ['=', true, 'zoomIn'],
      ['-', true, 'zoomOut'],
      ['0', true, 'zoomFit'],
      ['+', false, null],
      ['0', false, null],
    ];
    for (const [key, viewerOpen, action] of cases) {
      assert.equal(keyboardAction(key, viewerOpen), action, `${key} viewer ${viewerOpen ? 'open' : 'closed'}`);
    }
  });

  test('a detail view goes back and steps with its keys, never while typing; the window goes back with Alt+Left elsewhere', () => {
    const detail = { view: 'detail', typing: false };
    const cases = [
      [{ key: 'Escape' }, detail, 'back'],
      [{ key: 'Backspace' }, detail, 'back'],
      [{ key: 'Backspace' }, { view: 'project-detail', typing: false }, 'back'],
      [{ key: 'ArrowLeft', altKey: true }, detail, 'previousItem'],
      [{ key: 'ArrowRight', altKey: true }, detail, 'nextItem'],
      [{ key: '[' }, detail, 'previousItem'],
      [{ key: ']' }, detail, 'nextItem'],
      [{ key: '[', shiftKey: true }, detail, 'previousItem'],
      [{ key: 'ArrowLeft' }, detail, 'previousItem'],
      [{ key: 'ArrowRight' }, detail, 'nextItem'],
      [{ key: 'ArrowRight' }, { view: 'project-detail', typing: false }, 'nextItem'],
      [{ key: 'ArrowLeft', shiftKey: true }, detail, null],
      [{ key: 'ArrowLeft' }, { view: 'detail', typing: false, arrowsTaken: true }, null],
      [{ key: 'ArrowRight' }, { view: 'detail', typing: false, arrowsTaken: true }, null],
      [{ key: 'ArrowRight', altKey: true }, { view: 'detail', typing: false, arrowsTaken: true }, 'nextItem'],
      [{ key: 'ArrowRight' }, { view: 'detail', typing: true }, null],
      [{ key: 'ArrowRight' }, { view: 'home', typing: false }, null],
      [{ key: 'ArrowLeft', altKey: true, shiftKey: true }, detail, null],
      [{ key: 'ArrowLeft', ctrlKey: true, altKey: true }, detail, null],
      [{ key: 'Backspace', ctrlKey: true }, detail, null],
      [{ key: 'Backspace', altKey: true }, detail, null],
      [{ key: 'Backspace' }, { view: 'detail', typing: true }, null],
      [{ key: '[' }, { view: 'detail', typing: true }, null],
      [{ key: 'Escape' }, { view: 'home', typing: false }, null],
      [{ key: 'ArrowLeft', altKey: true }, { view: 'home', typing: false }, null],
      [{ key: 'ArrowLeft', altKey: true }, { view: 'home', typing: false, desktop: true }, 'historyBack'],
      [{ key: 'ArrowRight', altKey: true }, { view: 'home', typing: false, desktop: true }, 'historyForward'],
      [{ key: 'ArrowLeft', altKey: true }, { view: 'detail', typing: true, desktop: true }, 'historyBack'],
      [{ key: 'ArrowLeft', altKey: true }, { view: 'detail', typing: false, desktop: true }, 'previousItem'],
      [{ key: 'ArrowLeft' }, { view: 'home', typing: false, desktop: true }, null],
      [{ key: 'ArrowLeft', altKey: true, ctrlKey: true }, { view: 'home', typing: false, desktop: true }, null],
      [{ key: 'Escape' }, { view: 'home', typing: false, desktop: true }, null],
    ];
    for (const [event, context, expected] of cases) {
      assert.equal(viewKeyAction(event, context), expected, `${JSON.stringify(event)} in ${JSON.stringify(context)}`);
    }
  });

  test('text fields take typed keys; buttons, sliders and boxes do not', () => {
    const cases = [
      [{ tagName: 'TEXTAREA' }, true],
      [{ tagName: 'SELECT' }, true],
      [{ tagName: 'INPUT', type: 'text' }, true],
      [{ tagName: 'INPUT', type: 'search' }, true],
      [{ tagName: 'INPUT', type: 'range' }, false],
      [{ tagName: 'INPUT', type: 'checkbox' }, false],
      [{ tagName: 'DIV', isContentEditable: true }, true],
      [{ tagName: 'DIV', isContentEditable: false }, false],
      [{ tagName: 'BUTTON' }, false],
      [null, false],
    ];
    for (const [element, expected] of cases) {
      assert.equal(isTextEntry(element), expected, JSON.stringify(element));
    }
  });

  test('text fields, lists, sliders, radio buttons and players keep Left and Right to themselves', () => {
    const cases = [
      [{ tagName: 'INPUT', type: 'text' }, true],
      [{ tagName: 'SELECT' }, true],
      [{ tagName: 'INPUT', type: 'range' }, true],
      [{ tagName: 'INPUT', type: 'radio' }, true],
      [{ tagName: 'AUDIO' }, true],
      [{ tagName: 'VIDEO' }, true],
      [{ tagName: 'INPUT', type: 'checkbox' }, false],
      [{ tagName: 'BUTTON' }, false],
      [{ tagName: 'DIV' }, false],
      [null, false],
    ];
    for (const [element, expected] of cases) {
      assert.equal(takesArrowKeys(element), expected, JSON.stringify(element));
    }
  });
});
