import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { clockText, mediaTimeText, playedPercent } from '../../ui/shared/media-time.js';

describe('a media player time label', () => {
  test('whole seconds rounded to the nearest, minutes unpadded', () => {
    const cases = [[0, '0:00'], [0.4, '0:00'], [2.99, '0:03'], [3.01, '0:03'], [59.6, '1:00'], [125.4, '2:05'],
      [3600, '60:00'], [-1, '0:00'], [Number.NaN, '0:00'], [Infinity, '0:00']];
    for (const [seconds, text] of cases) {
      assert.equal(clockText(seconds), text, String(seconds));
    }
  });

  test('the position never reads past the length, and the end reads length / length', () => {
    const cases = [
      // [currentTime, duration, ended, label, slider percent]
      [0, 2.99, false, '0:00 / 0:03', 0],
      [1.5, 3, false, '0:02 / 0:03', 50],
      [2.6, 2.99, false, '0:03 / 0:03', (2.6 / 2.99) * 100],
      [3.01, 2.99, false, '0:03 / 0:03', 100],
      [2.99, 2.99, true, '0:03 / 0:03', 100],
      [2.4, 2.99, true, '0:03 / 0:03', 100],
      // a length estimated too short: the played position stretches it
      [3.4, 2.4, false, '0:03 / 0:03', 100],
      [5.2, 2.4, true, '0:05 / 0:05', 100],
    ];
    for (const [currentTime, duration, ended, label, percent] of cases) {
      const name = `${currentTime} of ${duration}${ended ? ', ended' : ''}`;
      assert.equal(mediaTimeText(currentTime, duration, ended), label, name);
      assert.ok(Math.abs(playedPercent(currentTime, duration, ended) - percent) < 1e-9, name);
    }
  });

  test('an unknown length reads as dashes, never as 0:00', () => {
    const cases = [
      [0, Number.NaN, false, '0:00 / –:––'],
      [Number.NaN, Number.NaN, false, '0:00 / –:––'],
      [12.2, Infinity, false, '0:12 / –:––'],
      [0, 0, false, '0:00 / –:––'],
      // a stream that ended: what was played is its length
      [7, Infinity, true, '0:07 / 0:07'],
    ];
    for (const [currentTime, duration, ended, label] of cases) {
      assert.equal(mediaTimeText(currentTime, duration, ended), label, `${currentTime} of ${duration}`);
      if (!ended) {
        assert.equal(playedPercent(currentTime, duration, ended), 0);
      }
    }
  });
});
