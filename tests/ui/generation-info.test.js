import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { fieldRows, formatFileSize, imageInfoModel } from '../../ui/viewer/generation-info.js';

describe('image information model', () => {
  test('lists the fields a record holds in the panel order, width and height as one size', () => {
    const record = {
      generator: 'ComfyUI',
      height: '1216',
      width: '832',
      seed: '42',
      prompt: 'a lighthouse',
      negativePrompt: '',
      nodeId: '11',
    };
    assert.deepEqual(
      fieldRows(record).map((row) => [row.labelKey, row.value]),
      [
        ['generationPrompt', 'a lighthouse'],
        ['generationSeed', '42'],
        ['generationSize', '832 × 1216'],
        ['generationGenerator', 'ComfyUI'],
      ],
    );
    assert.deepEqual(fieldRows({ width: '832' }), [], 'a width alone is no size');
  });

  test('carries settings, raw texts and other samplers; drops malformed entries', () => {
    const model = imageInfoModel(
      {
        fileSize: 1234567,
        generation: {
          generator: 'ComfyUI',
          prompt: 'p',
          settings: [{ key: 'denoise', value: '0.45' }, { key: 7 }, null],
          raw: [{ key: 'workflow', text: '{}' }],
          otherSamplers: [{ nodeId: '3', prompt: 'first pass', seed: '9' }, {}],
        },
      },
      { width: 64, height: 48 },
      'en',
    );
    assert.equal(model.hasGeneration, true);
    assert.equal(model.prompt, 'p');
    assert.deepEqual(model.settings, [{ label: 'denoise', value: '0.45' }]);
    assert.deepEqual(model.raw, [{ label: 'workflow', value: '{}' }]);
    assert.deepEqual(
      model.otherSamplers.map((sampler) => [sampler.nodeId, sampler.rows.map((row) => row.value)]),
      [
        ['3', ['first pass', '9']],
        ['?', []],
      ],
    );
    assert.equal(model.pixelSize, '64 × 48');
    assert.equal(model.fileSize, '1.2 MB');
  });

  test('an image without generation data, or not yet read, still shows what is known', () => {
    const none = imageInfoModel({ fileSize: 900, generation: null }, { width: 0, height: 0 }, 'en');
    assert.equal(none.hasGeneration, false);
    assert.equal(none.prompt, null);
    assert.equal(none.pixelSize, null, 'an image that has not loaded has no size yet');
    assert.equal(none.fileSize, '900 B');
    const unread = imageInfoModel(null, null, 'en');
    assert.equal(unread.hasGeneration, false);
    assert.equal(unread.fileSize, null);
  });
});

describe('file sizes', () => {
  test('decimal units with one decimal below 100, a comma in German', () => {
    const cases = [
      [0, 'en', '0 B'],
      [999, 'en', '999 B'],
      [1000, 'en', '1.0 KB'],
      [1234567, 'en', '1.2 MB'],
      [1234567, 'de', '1,2 MB'],
      [123456789, 'en', '123 MB'],
      [5e12, 'en', '5.0 TB'],
      [-1, 'en', ''],
      [Number.NaN, 'en', ''],
    ];
    for (const [bytes, lang, expected] of cases) {
      assert.equal(formatFileSize(bytes, lang), expected, `${bytes} ${lang}`);
    }
  });
});
