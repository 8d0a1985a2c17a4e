import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  applyArchetype, changeSetting, createStartConfig, setQuality,
} from '../../../ui/lib/voice-generator/voice-config.js';
import { ARCHETYPE_PRESETS } from '../../../ui/lib/voice-generator/voice-options.js';
import { generatePrompt } from '../../../ui/lib/voice-generator/voice-prompt.js';

const qualitiesSentence = (config) => generatePrompt(config).split('. ')[2];

describe('choosing an archetype', () => {
  test('a preset sets all ten settings and becomes the current archetype', () => {
    const config = applyArchetype(createStartConfig(), 'orc');
    const { qualities, ...rest } = ARCHETYPE_PRESETS.orc;
    assert.deepEqual(config, { archetype: 'orc', ...rest, qualities: [...qualities] });
  });

  test('custom keeps every current value', () => {
    const edited = changeSetting(applyArchetype(createStartConfig(), 'pirate'), 'tone', 'breathy');
    const config = applyArchetype(applyArchetype(edited, 'villain'), 'custom');
    assert.deepEqual(config, { ...applyArchetype(edited, 'villain'), archetype: 'custom' });
  });

  test('choosing elf again after ticking Wise restores its qualities', () => {
    const ticked = setQuality(applyArchetype(createStartConfig(), 'elf'), 'wise', true);
    assert.equal(qualitiesSentence(ticked), 'mystical, clear articulation, gentle, wise');
    assert.equal(qualitiesSentence(applyArchetype(ticked, 'elf')), 'mystical, clear articulation, gentle');
  });

  test('editing the chosen qualities never changes the preset', () => {
    const config = applyArchetype(createStartConfig(), 'elf');
    assert.notEqual(config.qualities, ARCHETYPE_PRESETS.elf.qualities);
    config.qualities.push('wise');
    setQuality(config, 'mystical', false);
    assert.deepEqual([...ARCHETYPE_PRESETS.elf.qualities], ['mystical', 'clear', 'gentle']);
    assert.deepEqual(applyArchetype(createStartConfig(), 'elf').qualities, ['mystical', 'clear', 'gentle']);
  });

  test('the start settings are a fresh record each time', () => {
    const first = createStartConfig();
    first.qualities.push('wise');
    assert.deepEqual(createStartConfig().qualities, ['clear']);
  });
});

describe('changing a setting by hand', () => {
  test('after hero, a pitch change switches to custom and keeps every other preset value', () => {
    const hero = applyArchetype(createStartConfig(), 'hero');
    const changed = changeSetting(hero, 'pitch', 'low');
    assert.deepEqual(changed, { ...hero, pitch: 'low', archetype: 'custom' });
  });

  test('the record handed out before a change is left as it was', () => {
    const before = applyArchetype(createStartConfig(), 'hero');
    const snapshot = structuredClone(before);
    changeSetting(before, 'age', 'child');
    setQuality(before, 'wise', true);
    assert.deepEqual(before, snapshot);
  });

  test('a key that is no drop-down setting changes nothing', () => {
    const config = createStartConfig();
    for (const key of ['qualities', 'archetype', '__proto__', 'volume']) {
      assert.equal(changeSetting(config, key, 'x'), config, key);
    }
  });
});

describe('ticking qualities', () => {
  const cases = [
    ['ticking Wise then Rough appends them in that order', 'custom', [['wise', true], ['rough', true]],
      ['clear', 'wise', 'rough']],
    ['ticking a quality that is already there does not repeat it', 'custom', [['clear', true]], ['clear']],
    ['unticking every quality leaves none', 'custom', [['clear', false]], []],
    ['unticking Eccentric after scientist keeps intense and unstable', 'scientist', [['eccentric', false]],
      ['intense', 'unstable']],
    ['unticking a quality that is not there changes nothing', 'robot', [['wise', false]],
      ['precise', 'mechanical', 'clear']],
  ];
  for (const [name, archetype, steps, expected] of cases) {
    test(name, () => {
      let config = applyArchetype(createStartConfig(), archetype);
      for (const [quality, ticked] of steps) {
        config = setQuality(config, quality, ticked);
      }
      assert.deepEqual(config.qualities, expected);
      assert.equal(config.archetype, 'custom');
    });
  }

  test('intense goes only when another preset is chosen', () => {
    const scientist = setQuality(applyArchetype(createStartConfig(), 'scientist'), 'eccentric', false);
    assert.equal(qualitiesSentence(scientist), 'intense, unstable');
    assert.equal(qualitiesSentence(applyArchetype(scientist, 'custom')), 'intense, unstable');
    assert.equal(qualitiesSentence(applyArchetype(scientist, 'rogue')), 'witty, sarcastic, charming');
  });
});
