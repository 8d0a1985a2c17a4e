// Two images' generation data side by side: every setting either holds, in
// the panel's order, the differing ones marked.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { compareRecords } from '../../ui/viewer/generation-compare.js';

test('rows for the settings of either image, in the panel order, marked where they differ', () => {
  const left = {
    generator: 'ComfyUI',
    prompt: 'a heron',
    seed: '280823642470253',
    model: 'juggernautXL.safetensors',
    cfgScale: '4.02',
    width: '832',
    height: '1216',
    loras: ['ink.safetensors'],
    settings: [{ key: 'denoise', value: '1.0' }],
  };
  const right = {
    generator: 'ComfyUI',
    prompt: 'a heron',
    seed: '280823642470254',
    model: 'juggernautXL.safetensors',
    sampler: 'euler',
    width: '832',
    height: '1216',
    loras: ['ink.safetensors', 'grain.safetensors'],
    settings: [{ key: 'denoise', value: '0.45' }, { key: 'tiling', value: 'false' }],
  };
  const rows = compareRecords(left, right).map(({ key, left: a, right: b, differs }) => [key, a, b, differs]);
  assert.deepEqual(rows, [
    ['prompt', 'a heron', 'a heron', false],
    ['seed', '280823642470253', '280823642470254', true],
    ['model', 'juggernautXL.safetensors', 'juggernautXL.safetensors', false],
    ['sampler', null, 'euler', true],
    ['cfgScale', '4.02', null, true],
    ['size', '832 × 1216', '832 × 1216', false],
    ['generator', 'ComfyUI', 'ComfyUI', false],
    ['lora', 'ink.safetensors', 'ink.safetensors\ngrain.safetensors', true],
    ['setting:denoise', '1.0', '0.45', true],
    ['setting:tiling', null, 'false', true],
  ]);
});

test('an image without data compares as all missing', () => {
  const rows = compareRecords(null, { generator: 'NovelAI', seed: '1' });
  assert.deepEqual(
    rows.map(({ key, left, right, differs }) => [key, left, right, differs]),
    [['seed', null, '1', true], ['generator', null, 'NovelAI', true]],
  );
  assert.deepEqual(compareRecords(null, null), []);
});
