// Reading the prompts inside images in the background: which images an item
// has, how answers arriving a few hundred images at a time come together per
// item, and what the page says meanwhile.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { PromptCollector, itemImages, kindsShownFirst, planImageReads, promptProgressText } from '../../../ui/find/image-prompt-jobs.js';
import { formatCount } from '../../../ui/find/find-state.js';
import { translate } from '../../../ui/i18n.js';

const url = (name) => `asset://localhost/%2Flib%2F${name}.png`;

describe('the images whose prompts are read', () => {
  test('every image of an item once: hero, further foundation images, angles, shots', () => {
    const item = {
      heroImage: url('hero'),
      foundation: [url('f2'), ''],
      angles: [url('a1'), url('hero')],
      shots: [url('s1'), null, url('s1')],
    };
    assert.deepEqual(itemImages(item), [url('hero'), url('f2'), url('a1'), url('s1')]);
    assert.deepEqual(itemImages({ name: 'no images', angles: 'not a list' }), []);
    assert.deepEqual(itemImages(null), []);
  });

  test('the whole library is read, the kind shown first', () => {
    const data = { personen: [{ name: 'P' }], orte: [{ name: 'O' }], projekte: 'not a list' };
    const order = (shown) => kindsShownFirst(data, shown).map(({ kind, items }) => [kind, items.length]);
    assert.deepEqual(order('orte'), [['orte', 1], ['personen', 1], ['projekte', 0]]);
    assert.deepEqual(order('projekte'), [['projekte', 0], ['personen', 1], ['orte', 1]]);
    assert.deepEqual(order('unknown'), [['personen', 1], ['orte', 1], ['projekte', 0]]);
    assert.deepEqual(kindsShownFirst(null, 'orte').map(({ items }) => items), [[], [], []]);
  });

  test('a plan lists the images of all items in order and where each item ends, skipping what is no item or done', () => {
    const done = { name: 'Done', heroImage: url('done') };
    const lists = [
      { kind: 'orte', items: [{ name: 'A', heroImage: url('a') }, null, done, { name: 'B' }, 'C'] },
      { kind: 'personen', items: [{ name: 'C', angles: [url('c1'), url('c2')] }] },
    ];
    const plan = planImageReads(lists, (item) => item === done);
    assert.deepEqual(plan.images, [url('a'), url('c1'), url('c2')]);
    assert.deepEqual(
      plan.spans.map(({ kind, item, start, end }) => [kind, item.name, start, end]),
      [['orte', 'A', 0, 1], ['orte', 'B', 1, 1], ['personen', 'C', 1, 3]],
    );
  });
});

describe('collecting prompts across calls', () => {
  const items = [
    { name: 'A', heroImage: url('a1'), shots: [url('a2'), url('a3')] },
    { name: 'B' },
    { name: 'C', angles: [url('c1')] },
  ];
  const plan = (list) => planImageReads([{ kind: 'personen', items: list }]);

  test('an item is handed out once the answers about all its images are in, and only then', () => {
    const collector = new PromptCollector(plan(items));
    // Calls of two images: the first ends inside A.
    assert.deepEqual(collector.add(2, { prompts: { [url('a1')]: 'red coat', [url('a2')]: 'snow' } }), []);
    const comfy = { generator: 'ComfyUI', model: 'juggernautXL.safetensors', seed: '280823642470253' };
    const second = collector.add(2, { prompts: { [url('c1')]: 'harbour' }, generation: { [url('a3')]: comfy, [url('c1')]: null } });
    assert.deepEqual(
      second.map(({ kind, item, prompts, facts }) => [kind, item.name, prompts, facts]),
      [['personen', 'A', ['red coat', 'snow'], [comfy]], ['personen', 'B', [], []], ['personen', 'C', ['harbour'], []]],
    );
    assert.equal(collector.prompts.size, 0, 'nothing is kept once handed out');
    assert.equal(collector.facts.size, 0, 'nothing is kept once handed out');
  });

  test('answers that are missing, malformed or about other images leave the prompts empty', () => {
    const answers = [null, {}, { prompts: null }, { prompts: { [url('elsewhere')]: 'x', [url('c1')]: 7 } }, { prompts: { [url('c1')]: '' } }];
    for (const answer of answers) {
      const collector = new PromptCollector(plan([items[2]]));
      assert.deepEqual(collector.add(1, answer).map(({ prompts }) => prompts), [[]], JSON.stringify(answer));
    }
  });
});

describe('image prompt progress', () => {
  const english = (key) => translate('en', key);
  const german = (key) => translate('de', key);

  test('a line while images are left to read, in either language', () => {
    assert.equal(promptProgressText(200, 1234, english), 'Reading image prompts… 200 of 1234');
    assert.equal(promptProgressText(0, 5, german), 'Bild-Prompts werden gelesen… 0 von 5');
    assert.equal(promptProgressText(200, 1234, english, (number) => formatCount(number, 'en')), 'Reading image prompts… 200 of 1,234');
  });

  test('nothing once all are read or when the counts make no sense', () => {
    for (const [done, total] of [[5, 5], [0, 0], [6, 5], [Number.NaN, 5], ['1', 5]]) {
      assert.equal(promptProgressText(done, total, english), null, `${done} of ${total}`);
    }
  });
});
