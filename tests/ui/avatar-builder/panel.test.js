// The panel class without a page: its state, actions and callbacks. What it
// does to the page is covered by the end-to-end test in Chromium.

import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  AvatarRenderer, CharacterPromptGeneratorUI, FantasyFeatures, Headwear, NoseType, Species,
} from '../../../ui/lib/avatar-builder/index.js';

const FRESH_PROMPT = 'photorealistic, ultra realistic, photograph, portrait, adult, in their 30s person, light skin, '
  + 'brown short neat hair, brown eyes, studio lighting, professional lighting, neutral gray background, '
  + 'high quality, detailed';

const nextTurn = () => new Promise((resolve) => setImmediate(resolve));

describe('the panel without a page', () => {
  test('construction and render do nothing, the prompt still composes', () => {
    const panel = new CharacterPromptGeneratorUI('prompt-generator-container');
    assert.equal(panel.container, null);
    panel.render();
    assert.equal(panel.getPrompt().prompt, FRESH_PROMPT);
  });

  test('apply hands the prompt and the avatar form to the callback stored last', () => {
    const panel = new CharacterPromptGeneratorUI('c');
    const calls = [];
    panel.applyPrompt();
    panel.onApply((...args) => calls.push(['first', ...args]));
    panel.onApply((...args) => calls.push(['second', ...args]));
    panel.handleSelectChange('hairStyle', 'bald');
    panel.applyPrompt();
    assert.equal(calls.length, 1);
    const [which, prompt, config] = calls[0];
    assert.equal(which, 'second');
    assert.equal(prompt, FRESH_PROMPT.replace('brown short neat hair', 'bald'));
    assert.equal(config.hairStyle, 'bald');
    assert.deepEqual(config, panel.getAvatarConfig());
  });

  test('a switched-off choice waits in the state until its switch goes on', () => {
    const panel = new CharacterPromptGeneratorUI('c');
    panel.handleSelectChange('species', Species.ELF);
    assert.equal(panel.getPrompt().prompt, FRESH_PROMPT);
    panel.handleFieldToggle('species', true);
    assert.match(panel.getPrompt().prompt, /, adult, in their 30s elf person,/);
    panel.handleFieldToggle('species', false);
    assert.equal(panel.getPrompt().prompt, FRESH_PROMPT);
    assert.equal(panel.avatar.species, Species.ELF);
  });

  test('randomize keeps switches and style choices and draws the fixed fields as constants', () => {
    const panel = new CharacterPromptGeneratorUI('c');
    panel.handleFieldToggle('hairStyle', false);
    panel.handleFieldToggle('species', true);
    panel.handleSelectChange('cameraAngle', 'fullBody', true);
    panel.handleSelectChange('gender', 'female');
    panel.avatar.customDescription = 'scar over the left eye';
    const switches = { ...panel.enabledFields };
    const options = { ...panel.styleOptions };
    for (let draw = 0; draw < 50; draw += 1) {
      panel.randomize();
      assert.deepEqual(panel.enabledFields, switches);
      assert.deepEqual(panel.styleOptions, options);
      assert.equal(panel.avatar.customDescription, '');
      assert.equal(panel.avatar.species, Species.HUMAN);
      assert.equal(panel.avatar.noseType, NoseType.DEFAULT);
      assert.equal(panel.avatar.headwear, Headwear.NONE);
      assert.equal(panel.avatar.fantasyFeatures, FantasyFeatures.NONE);
    }
  });

  test('an avatar set from outside keeps a value no drop-down offers', () => {
    const panel = new CharacterPromptGeneratorUI('c');
    panel.setAvatar({ eyeColor: 'sea-glass', hairStyle: 'longWavy' });
    assert.equal(panel.getAvatarConfig().eyeColor, 'sea-glass');
    const template = panel.getTemplate('en');
    assert.match(template, /<option value="longWavy" selected>/);
    const eyeColorList = template.match(/data-field="eyeColor" data-style="false"[^>]*>(.*?)<\/select>/)[1];
    assert.doesNotMatch(eyeColorList, /selected/);
    assert.equal(panel.getPrompt().prompt, FRESH_PROMPT.replace('brown short neat hair, brown eyes', 'brown long wavy hair'));
  });
});

describe('the panel reads the language it is given at each drawing', () => {
  test('German after the language source switched, English again after switching back', () => {
    let language = 'en';
    const panel = new CharacterPromptGeneratorUI('c', { getLanguage: () => language });
    language = 'de';
    assert.match(panel.getTemplate(), /data-tab="face">Gesicht</);
    language = 'en';
    assert.match(panel.getTemplate(), /data-tab="face">Face</);
  });

  test('without a language source the panel speaks English', () => {
    assert.match(new CharacterPromptGeneratorUI('c').getTemplate(), /data-tab="face">Face</);
  });
});

describe('the preview host', () => {
  afterEach(() => {
    AvatarRenderer.setApiHost('https://api.dicebear.com');
  });

  test('the configured host is the one the preview asks', () => {
    new CharacterPromptGeneratorUI('c', { diceBearApiHost: 'http://127.0.0.1:4321/' });
    assert.equal(AvatarRenderer.getApiHost(), 'http://127.0.0.1:4321');
  });
});

describe('copying', () => {
  const hadNavigator = Object.hasOwn(globalThis, 'navigator');
  const originalNavigator = globalThis.navigator;

  function useClipboard(writeText) {
    Object.defineProperty(globalThis, 'navigator', { value: { clipboard: { writeText } }, configurable: true, writable: true });
  }

  afterEach(() => {
    if (hadNavigator) {
      Object.defineProperty(globalThis, 'navigator', { value: originalNavigator, configurable: true, writable: true });
    } else {
      delete globalThis.navigator;
    }
  });

  test('a successful write hands the prompt to the copy callback', async () => {
    const written = [];
    useClipboard(async (text) => {
      written.push(text);
    });
    const panel = new CharacterPromptGeneratorUI('c');
    const copied = [];
    panel.onCopy((text) => copied.push(text));
    panel.copyPrompt();
    await nextTurn();
    assert.deepEqual(written, [FRESH_PROMPT]);
    assert.deepEqual(copied, [FRESH_PROMPT]);
  });

  const refusals = [
    ['a refused write', () => useClipboard(async () => {
      throw new Error('NotAllowedError');
    })],
    ['a write that throws at once', () => useClipboard(() => {
      throw new Error('no clipboard');
    })],
    ['no clipboard at all', () => useClipboard(undefined)],
  ];
  for (const [name, arrange] of refusals) {
    test(`${name} calls no callback and reports nothing`, async () => {
      arrange();
      const panel = new CharacterPromptGeneratorUI('c');
      const copied = [];
      panel.onCopy((text) => copied.push(text));
      panel.copyPrompt();
      await nextTurn();
      assert.deepEqual(copied, []);
    });
  }
});
