import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  MAX_SCALE,
  MIN_SCALE,
  clampOffset,
  fitScale,
  steppedScale,
  zoomAround,
  zoomPercent,
} from '../../../ui/viewer/zoom-arithmetic.js';

describe('viewer zoom arithmetic', () => {
  test('fitting shrinks by the tighter side and never enlarges', () => {
    const cases = [
      [{ width: 3000, height: 2000 }, { width: 1200, height: 800 }, 0.4],
      [{ width: 1000, height: 4000 }, { width: 1200, height: 800 }, 0.2],
      [{ width: 64, height: 48 }, { width: 1200, height: 800 }, 1],
      [{ width: 0, height: 0 }, { width: 1200, height: 800 }, 1],
      [{ width: 3000, height: 2000 }, { width: 0, height: 0 }, 1],
    ];
    for (const [natural, box, expected] of cases) {
      assert.equal(fitScale(natural, box), expected, JSON.stringify([natural, box]));
    }
  });

  test('steps multiply by 1.25, meet 100% on the way and stop at the limits', () => {
    const cases = [
      [0.4, 1, 0.5],
      [0.5, -1, 0.4],
      [0.9, 1, 1],
      [1.1, -1, 1],
      [1, 1, 1.25],
      [MAX_SCALE, 1, MAX_SCALE],
      [MIN_SCALE, -1, MIN_SCALE],
    ];
    for (const [scale, direction, expected] of cases) {
      assert.ok(Math.abs(steppedScale(scale, direction) - expected) < 1e-9, `${scale} ${direction}`);
    }
  });

  test('an image is moved only as far as its edges, and stays centred along a side that fits', () => {
    const box = { width: 1200, height: 800 };
    const cases = [
      [{ x: -200, y: -100 }, { width: 3000, height: 2000 }, { x: -200, y: -100 }],
      [{ x: 5000, y: -5000 }, { width: 3000, height: 2000 }, { x: 900, y: -600 }],
      [{ x: 300, y: 300 }, { width: 1000, height: 2000 }, { x: 0, y: 300 }],
      [{ x: 300, y: 300 }, { width: 64, height: 48 }, { x: 0, y: 0 }],
    ];
    for (const [offset, size, expected] of cases) {
      assert.deepEqual(clampOffset(offset, size, box), expected, JSON.stringify([offset, size]));
    }
  });

  test('zooming around a point keeps the image point under it', () => {
    const offset = { x: 40, y: -20 };
    const point = { x: 300, y: 100 };
    const imagePoint = (shift, scale) => ({ x: (point.x - shift.x) / scale, y: (point.y - shift.y) / scale });
    const after = zoomAround(offset, 0.5, 2, point);
    const before = imagePoint(offset, 0.5);
    const now = imagePoint(after, 2);
    assert.ok(Math.abs(before.x - now.x) < 1e-9 && Math.abs(before.y - now.y) < 1e-9);
    assert.deepEqual(zoomAround({ x: 0, y: 0 }, 0.4, 1, { x: 0, y: 0 }), { x: 0, y: 0 });
  });

  test('the level reads as a whole percentage, in German with a space before the sign', () => {
    assert.equal(zoomPercent(1), '100%');
    assert.equal(zoomPercent(0.3333), '33%');
    assert.equal(zoomPercent(0.3333, 'de'), '33\u00A0%');
  });
});
