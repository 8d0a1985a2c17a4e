import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  ARCHETYPE_PRESETS, ARCHETYPES, VOICE_OPTIONS, findOption, getArchetypeIcon,
} from '../../../ui/lib/voice-generator/voice-options.js';

describe('presets and option lists fit together', () => {
  test('every preset value is offered by its drop-down', () => {
    for (const [archetype, preset] of Object.entries(ARCHETYPE_PRESETS)) {
      for (const [key, value] of Object.entries(preset)) {
        if (key !== 'qualities') {
          assert.ok(findOption(key, value), `${archetype}.${key} = ${value}`);
        }
      }
    }
  });

  test('every preset quality has a checkbox, except the scientist\'s intense', () => {
    const missing = Object.entries(ARCHETYPE_PRESETS).flatMap(([archetype, preset]) =>
      preset.qualities.filter((quality) => !findOption('qualities', quality)).map((quality) => `${archetype}:${quality}`));
    assert.deepEqual(missing, ['scientist:intense']);
  });

  test('every archetype but custom has a preset', () => {
    const keys = ARCHETYPES.map((archetype) => archetype.key);
    assert.deepEqual(Object.keys(ARCHETYPE_PRESETS), keys.filter((key) => key !== 'custom'));
  });

  test('only the two neutral choices of accent and strength add no phrase', () => {
    const silent = Object.entries(VOICE_OPTIONS).flatMap(([key, options]) =>
      key === 'qualities' ? [] : options.filter((entry) => !entry.phrase).map((entry) => `${key}:${entry.value}`));
    assert.deepEqual(silent, ['accent:neutral', 'accentStrength:neutral']);
  });

  test('every option and archetype has an English and a German label', () => {
    const labelled = [...ARCHETYPES, ...Object.values(VOICE_OPTIONS).flat()];
    for (const entry of labelled) {
      assert.ok(entry.en && entry.de, JSON.stringify(entry));
    }
  });

  test('option values are unique within each list', () => {
    for (const [key, options] of Object.entries(VOICE_OPTIONS)) {
      const values = options.map((entry) => entry.value);
      assert.equal(new Set(values).size, values.length, key);
    }
  });
});

describe('archetype icons', () => {
  const cases = [
    ['custom', '⚙️'],
    ['elf', '🧝'],
    ['dragon', '🐉'],
    // Joined emoji must keep their zero-width joiner to show as one picture.
    ['pirate', '\u{1F3F4}\u200D\u2620\uFE0F'],
    ['heroine', '\u{1F9B8}\u200D\u2640\uFE0F'],
    ['unknown', '🎭'],
    ['', '🎭'],
    [undefined, '🎭'],
  ];
  for (const [key, icon] of cases) {
    test(`${String(key)} -> ${icon}`, () => {
      assert.equal(getArchetypeIcon(key), icon);
    });
  }
});
