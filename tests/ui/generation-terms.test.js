// Finding items by how their images were made: the terms a query holds, how
// each key matches an image's facts, and the term the information panel's
// links write into the search field.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  GENERATION_TERM_KEYS,
  GenerationFacts,
  generationTermMatchers,
  imageFacts,
  itemMatchesGenerationTerms,
  splitGenerationTerms,
  termForValue,
} from '../../ui/find/generation-terms.js';

const comfy = {
  generator: 'ComfyUI',
  model: 'SDXL/juggernautXL_v9Rdphoto2Lightning.safetensors',
  sampler: 'dpmpp_2m_sde',
  seed: '280823642470253',
  loras: ['ink_wash.safetensors', 'Détail Tweaker'],
};
const webui = { generator: 'Stable Diffusion web UI', model: 'Juggernaut XL', sampler: 'Euler a', seed: '18446744073709551615', loras: [] };
const forge = { generator: 'Forge', model: 'ponyDiffusionV6XL', sampler: 'Euler a', seed: '7', loras: [] };

describe('one key against one image', () => {
  test('each key matches what it should and nothing else', () => {
    const cases = [
      // key, value, facts, expected
      ['model', 'juggernaut', comfy, true],
      ['model', 'JUGGERNAUTXL_v9', comfy, true],
      ['model', 'juggernaut xl', webui, true],
      ['model', 'pony', comfy, false],
      ['gen', 'comfyui', comfy, true],
      ['gen', 'comfy', comfy, true],
      ['gen', 'webui', webui, true],
      ['gen', 'a1111', webui, true],
      ['gen', 'webui', forge, true],
      ['gen', 'forge', webui, false],
      ['gen', 'comfyui', webui, false],
      ['sampler', 'euler', webui, true],
      ['sampler', 'dpmpp', webui, false],
      // Seeds match whole, at any length: a part of one is another seed.
      ['seed', '280823642470253', comfy, true],
      ['seed', '2808236424', comfy, false],
      ['seed', '18446744073709551615', webui, true],
      ['seed', '18446744073709551616', webui, false],
      ['lora', 'ink', comfy, true],
      ['lora', 'detail', comfy, true],
      ['lora', 'ink', webui, false],
      ['model', '', comfy, false],
      ['model', 'juggernaut', { generator: 'NovelAI' }, false],
      ['unknown', 'x', comfy, false],
    ];
    for (const [key, value, facts, expected] of cases) {
      const matcher = generationTermMatchers[key];
      const found = matcher ? matcher(value, [imageFacts(facts)]) : false;
      assert.equal(found, expected, `${key}:${value} on ${facts.generator}`);
    }
  });

  test('an item matches when one of its images does; facts from the host are checked', () => {
    const items = [imageFacts(forge), imageFacts(comfy), imageFacts(null), imageFacts({ model: 7, loras: 'x' })];
    assert.equal(generationTermMatchers.model('juggernaut', items.filter(Boolean)), true);
    assert.equal(generationTermMatchers.model('juggernaut', []), false);
    assert.deepEqual(items[3], { loras: [] });
    assert.deepEqual(GENERATION_TERM_KEYS, ['gen', 'model', 'sampler', 'seed', 'lora']);
  });
});

describe('terms in a query', () => {
  test('the keys it answers are taken out, quoted values and negation included; the rest stays', () => {
    const cases = [
      ['model:juggernaut harbour', [{ key: 'model', value: 'juggernaut', negated: false }], 'harbour'],
      ['knight model:"Juggernaut XL" seed:42', [
        { key: 'model', value: 'Juggernaut XL', negated: false },
        { key: 'seed', value: '42', negated: false },
      ], 'knight'],
      ['-gen:comfyui', [{ key: 'gen', value: 'comfyui', negated: true }], ''],
      ['lora:"say \\"hi\\""', [{ key: 'lora', value: 'say "hi"', negated: false }], ''],
      ['tag:red time:12:00 Model:Pony', [{ key: 'model', value: 'Pony', negated: false }], 'tag:red time:12:00'],
      ['plain words', [], 'plain words'],
    ];
    for (const [query, terms, rest] of cases) {
      assert.deepEqual(splitGenerationTerms(query), { terms, rest }, query);
    }
  });

  test('every term must hold and none of the negated ones', () => {
    const item = [imageFacts(comfy), imageFacts(forge)];
    const { terms } = splitGenerationTerms('model:juggernaut -gen:novelai sampler:euler');
    assert.equal(itemMatchesGenerationTerms(terms, item), true);
    assert.equal(itemMatchesGenerationTerms(splitGenerationTerms('-model:pony').terms, item), false);
  });

  test('the term a panel link writes finds the value it came from', () => {
    const cases = [
      ['model', 'Juggernaut XL', 'model:"Juggernaut XL"'],
      ['seed', '280823642470253', 'seed:280823642470253'],
      ['generator', 'ComfyUI', 'gen:ComfyUI'],
      ['lora', 'a "b"\\c', 'lora:"a \\"b\\"\\\\c"'],
      ['sampler', 'Euler a', 'sampler:"Euler a"'],
      ['steps', '20', null],
      ['model', '', null],
    ];
    for (const [field, value, term] of cases) {
      assert.equal(termForValue(field, value), term, `${field} ${value}`);
      if (term !== null) {
        const [parsed] = splitGenerationTerms(term).terms;
        assert.equal(parsed.value, value, `${term} reads back`);
      }
    }
  });
});

describe('the facts kept per item', () => {
  test('set, found by kind and name, replaced, and cleared', () => {
    const store = new GenerationFacts();
    const before = store.version;
    store.set('personen', 'Zoë', [comfy, null]);
    assert.deepEqual(store.factsOf('personen', 'Zoë'), [imageFacts(comfy)]);
    assert.deepEqual(store.factsOf('orte', 'Zoë'), []);
    assert.ok(store.version > before);
    const unchangedEmpty = store.version;
    store.set('orte', 'Nothing', []);
    assert.equal(store.version, unchangedEmpty, 'an item without facts costs no new version');
    store.set('personen', 'Zoë', []);
    assert.deepEqual(store.factsOf('personen', 'Zoë'), []);
    store.clear();
    assert.deepEqual(store.factsOf('personen', 'Zoë'), []);
  });
});
