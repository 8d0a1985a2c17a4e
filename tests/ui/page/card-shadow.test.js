// The cards' shadow painted from an image: the style sheet's shadow read, and the image's
// parts placed so that the shadow reaches as far as a box-shadow does and no further.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { parseShadow, shadowBorderImage, shadowImageGeometry } from '../../../ui/grid/card-shadow.js';

describe('the shadow read from the style sheet', () => {
  test('one outer shadow in pixels; anything else leaves the cards their box-shadow', () => {
    const cases = [
      ['0 2px 8px rgba(0, 0, 0, 0.1)', { x: 0, y: 2, blur: 8, spread: 0, color: 'rgba(0, 0, 0, 0.1)' }],
      [' 1px -3px 0 2px #000 ', { x: 1, y: -3, blur: 0, spread: 2, color: '#000' }],
      ['2px 3px black', { x: 2, y: 3, blur: 0, spread: 0, color: 'black' }],
      ['0 1px red, 0 2px blue', null],
      ['inset 0 0 0 1px red', null],
      ['1em 2px 3px red', null],
      ['0 0 -2px red', null],
      ['0 0 0 2px var(--gold)', null],
      ['0 2px 8px', null],
      ['none', null],
      ['', null],
      [undefined, null],
    ];
    for (const [text, shadow] of cases) {
      assert.deepEqual(parseShadow(text), shadow, String(text));
    }
  });
});

describe('the shadow image', () => {
  test('reaches past the card as far as the blur and offset do, with corners wide enough to stretch between', () => {
    const geometry = shadowImageGeometry({ x: 0, y: 2, blur: 8, spread: 0 }, 12);
    // Three standard deviations of 4px, plus the offset.
    assert.equal(geometry.outset, 14);
    // Past the corner's radius and the blur's reach inwards, every row of an edge is alike.
    assert.equal(geometry.slice, 14 + 12 + 12);
    assert.equal(geometry.size, 2 * geometry.slice + 2);
    assert.equal(shadowImageGeometry({ x: -5, y: 1, blur: 0, spread: 3 }, 0).outset, 8);
  });

  test('the border image names slices in image pixels and widths in CSS pixels', () => {
    const geometry = { outset: 14, slice: 38, size: 78 };
    assert.equal(shadowBorderImage('data:image/png;base64,AAAA', geometry, 2), 'url("data:image/png;base64,AAAA") 76 / 38px / 14px stretch');
    assert.equal(shadowBorderImage('data:x', geometry, 1), 'url("data:x") 38 / 38px / 14px stretch');
  });
});
