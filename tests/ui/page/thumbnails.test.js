// Prepared thumbnails: the size a box asks for on screens of any density, and
// what the page says while the host is still making them.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { heroImages, isPreparing, progressText } from '../../../ui/thumbnails/thumbnail-jobs.js';
import { THUMBNAIL_SIZES, renditionBox, renditionSize, thumbnailSize } from '../../../ui/thumbnails/thumbnail-size.js';
import { formatCount } from '../../../ui/find/find-state.js';
import { translate } from '../../../ui/i18n.js';

describe('the thumbnail size a box asks for', () => {
  test('the smallest prepared size that covers the box at the screen density', () => {
    const cases = [
      // box in CSS pixels, device pixel ratio, size
      [50, 1, 128],
      [50, 2, 128],
      [50, 3, 256],
      [128, 1, 128],
      [128.2, 1, 256],
      [266, 1, 512],
      [256, 1, 256],
      [266, 2, 1024],
      [200, 1.25, 256],
      [600, 2, 1024],
      [5000, 1, 1024],
      [0, 1, 128],
      [Number.NaN, 1, 128],
      [300, 0, 512],
      [300, undefined, 512],
    ];
    for (const [box, ratio, size] of cases) {
      assert.equal(thumbnailSize(box, ratio), size, `${box}px at ${ratio}`);
    }
    assert.deepEqual(THUMBNAIL_SIZES, [128, 256, 512, 1024]);
  });
});

describe('the rendition size a card asks for', () => {
  test('the box in device pixels rounded up to 16, within 64 to 1024', () => {
    const cases = [
      // box in CSS pixels, device pixel ratio, size
      [250, 1, 256],
      [266, 1, 272],
      [256, 1, 256],
      [266, 2, 544],
      [200, 1.25, 256],
      [20, 1, 64],
      [900, 2, 1024],
      [0, 1, 64],
      [Number.NaN, 1, 64],
      [300, 0, 304],
    ];
    for (const [box, ratio, size] of cases) {
      assert.equal(renditionSize(box, ratio), size, `${box}px at ${ratio}`);
    }
  });

  test('from 112 device pixels up a card of 4:3 decodes at most 1.3 times its own pixels', () => {
    for (let width = 112; width <= 1024; width += 1) {
      const height = (width * 3) / 4;
      const box = renditionBox(width, height, 1);
      assert.ok(box.width >= width && box.height >= height, `${width}x${height} gets ${box.width}x${box.height}`);
      assert.ok((box.width * box.height) / (width * height) <= 1.3, `${width}x${height} gets ${box.width}x${box.height}`);
    }
    assert.deepEqual(renditionBox(266, 199.5, 2), { width: 544, height: 400 });
  });
});

describe('thumbnail progress', () => {
  const english = (key) => translate('en', key);
  const german = (key) => translate('de', key);

  test('a line while some are still to be made, counting failures as finished', () => {
    assert.equal(progressText({ done: 10, total: 1000, failed: 2 }, english), 'Preparing thumbnails… 12 of 1000');
    assert.equal(progressText({ done: 0, total: 3, failed: 0 }, german), 'Vorschaubilder werden vorbereitet… 0 von 3');
    const germanNumber = (number) => formatCount(number, 'de');
    assert.equal(progressText({ done: 1200, total: 10000, failed: 0 }, german, germanNumber),
      'Vorschaubilder werden vorbereitet… 1.200 von 10.000');
  });

  test('nothing once all are made or given up on, or when the answer makes no sense', () => {
    const answers = [
      { done: 1000, total: 1000, failed: 0 },
      { done: 990, total: 1000, failed: 10 },
      { done: 0, total: 0, failed: 0 },
      { done: '1', total: 3, failed: 0 },
      { done: -1, total: 3, failed: 0 },
      { total: 3 },
      null,
      'busy',
    ];
    for (const answer of answers) {
      assert.equal(isPreparing(answer), false, JSON.stringify(answer));
      assert.equal(progressText(answer, english), null);
    }
  });

  test('the heroes of a tab are asked for once each, in list order', () => {
    const items = [
      { name: 'a', heroImage: 'asset://localhost/%2Fa.png' },
      { name: 'b', heroImage: null },
      { name: 'c', heroImage: 'asset://localhost/%2Fc.png' },
      { name: 'd', heroImage: 'asset://localhost/%2Fa.png' },
      { name: 'e' },
    ];
    assert.deepEqual(heroImages(items), ['asset://localhost/%2Fa.png', 'asset://localhost/%2Fc.png']);
    assert.deepEqual(heroImages(undefined), []);
  });
});
