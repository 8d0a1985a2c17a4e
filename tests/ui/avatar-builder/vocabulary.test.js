import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import * as builder from '../../../ui/lib/avatar-builder/index.js';
import { getKeys, getValues, keyToLabel, pickRandom } from '../../../ui/lib/avatar-builder/index.js';
import { toCamelKey } from '../../../ui/lib/avatar-builder/enumeration.js';
import { optionLabel, TRANSLATIONS_DE } from '../../../ui/lib/avatar-builder/vocabulary.js';

const ENTRY_COUNTS = {
  AvatarStyle: 2,
  SkinColor: 15,
  HairColor: 20,
  HairStyle: 42,
  HairTexture: 9,
  FacialHairType: 11,
  EyeType: 15,
  EyeShape: 11,
  EyeColor: 15,
  EyebrowType: 10,
  MouthType: 12,
  NoseType: 10,
  AccessoryType: 9,
  Headwear: 15,
  Earrings: 7,
  FacialFeatures: 16,
  BodyType: 15,
  Height: 5,
  Pose: 16,
  FantasyFeatures: 37,
  Species: 18,
  ClothingType: 25,
  ClothingColor: 16,
  BackgroundColor: 12,
  ImageStyle: 21,
  CameraAngle: 12,
  Lighting: 14,
  BackgroundType: 13,
  QualityPreset: 5,
  Gender: 5,
  AgeRange: 6,
};

const PANEL_HIDDEN = new Set(['AvatarStyle', 'BackgroundColor']);
const WITHOUT_GERMAN_LABEL = new Set(['ClothingColor.NAVY', 'ClothingColor.SKY_BLUE', 'ClothingColor.BURGUNDY', 'ClothingColor.BEIGE']);

describe('enumerations', () => {
  test('each of the 31 enumerations holds its full list of entries', () => {
    assert.equal(Object.keys(ENTRY_COUNTS).length, 31);
    for (const [name, count] of Object.entries(ENTRY_COUNTS)) {
      assert.equal(getKeys(builder[name]).length, count, name);
    }
  });

  test('values are unique within an enumeration', () => {
    for (const name of Object.keys(ENTRY_COUNTS)) {
      const values = getValues(builder[name]);
      assert.equal(new Set(values).size, values.length, name);
    }
  });

  test('colours are "#" and six hex digits in the letter case of their family', () => {
    const cases = [
      { name: 'SkinColor', pattern: /^#[0-9A-F]{6}$/ },
      { name: 'ClothingColor', pattern: /^#[0-9A-F]{6}$/ },
      { name: 'BackgroundColor', pattern: /^(#[0-9A-F]{6}|transparent)$/ },
      { name: 'HairColor', pattern: /^#[0-9a-f]{6}$/ },
    ];
    for (const { name, pattern } of cases) {
      for (const value of getValues(builder[name])) {
        assert.match(value, pattern, `${name} ${value}`);
      }
    }
  });

  test('keys and values come back in table order', () => {
    const keys = getKeys(builder.ImageStyle);
    assert.deepEqual(keys.slice(0, 3), ['PHOTOREALISTIC', 'CINEMATIC', 'ANIME']);
    assert.deepEqual(keys.slice(-2), ['ART_NOUVEAU', 'POP_ART']);
    assert.equal(builder.ImageStyle.THREE_D_RENDER, '3dRender');
    assert.deepEqual(getValues(builder.Height), ['veryShort', 'short', 'average', 'tall', 'veryTall']);
  });

  test('enumerations cannot be changed at run time', () => {
    assert.throws(() => {
      'use strict';
      builder.Species.HUMAN = 'elf';
    }, TypeError);
  });
});

describe('keyToLabel', () => {
  const cases = [
    ['DARK_BROWN', 'Dark brown'],
    ['THREE_D_RENDER', 'Three d render'],
    ['CASUAL_TSHIRT', 'Casual tshirt'],
    ['SCI_FI', 'Sci fi'],
    ['SCIFI', 'Scifi'],
    ['NON_BINARY', 'Non binary'],
    ['GLASSES_CAT_EYE', 'Glasses cat eye'],
    ['bigSmile', 'Big smile'],
    ['thick', 'Thick'],
    ['3dRender', '3d render'],
    ['glassesCatEye', 'Glasses cat eye'],
    ['', ''],
  ];
  for (const [input, label] of cases) {
    test(`${JSON.stringify(input)} reads ${JSON.stringify(label)}`, () => {
      assert.equal(keyToLabel(input), label);
    });
  }
});

describe('pickRandom', () => {
  // u is the platform's random fraction; the pick is the value at floor(u * count).
  const cases = [
    { u: 0, enumeration: 'Height', expected: 'veryShort' },
    { u: 0.3999, enumeration: 'Height', expected: 'short' },
    { u: 0.4, enumeration: 'Height', expected: 'average' },
    { u: 0.9999999, enumeration: 'Height', expected: 'veryTall' },
    { u: 0.5, enumeration: 'HairColor', expected: '#c0c0c0' },
    { u: 0.9999999, enumeration: 'AvatarStyle', expected: 'transparent' },
  ];
  for (const { u, enumeration, expected } of cases) {
    test(`u=${u} over ${enumeration} picks ${expected}`, (t) => {
      t.mock.method(Math, 'random', () => u);
      assert.equal(pickRandom(builder[enumeration]), expected);
    });
  }

  test('a one-entry enumeration always gives its value', () => {
    const only = Object.freeze({ ONLY: 'only' });
    for (let i = 0; i < 20; i += 1) {
      assert.equal(pickRandom(only), 'only');
    }
  });

  test('returns values, never KEYs', () => {
    const values = new Set(getValues(builder.HairStyle));
    for (let i = 0; i < 200; i += 1) {
      assert.ok(values.has(pickRandom(builder.HairStyle)));
    }
  });
});

describe('German option labels', () => {
  test('camel-case keys join words with upper-case letters', () => {
    assert.equal(toCamelKey('DARK_BROWN'), 'darkBrown');
    assert.equal(toCamelKey('THREE_D_RENDER'), 'threeDRender');
    assert.equal(toCamelKey('SOFT'), 'soft');
  });

  test('one shared table: equal keys read the same in every enumeration', () => {
    const cases = [
      ['SOFT', 'Weich'],
      ['SHORT', 'Klein'],
      ['TALL', 'Groß'],
      ['STRAIGHT', 'Glatt'],
      ['THICK', 'Dick'],
      ['THREE_D_RENDER', '3D Render'],
      ['DEFAULT', 'Standard'],
      ['FRIZZY', 'Kraus'],
      ['KINKY', 'Kraus'],
    ];
    for (const [key, label] of cases) {
      assert.equal(optionLabel(key, 'de'), label, key);
    }
  });

  test('every entry the panel shows has a German label, except four clothing colours', () => {
    for (const name of Object.keys(ENTRY_COUNTS)) {
      if (PANEL_HIDDEN.has(name)) {
        continue;
      }
      for (const key of getKeys(builder[name])) {
        const listed = TRANSLATIONS_DE.has(toCamelKey(key));
        assert.equal(listed, !WITHOUT_GERMAN_LABEL.has(`${name}.${key}`), `${name}.${key}`);
      }
    }
    assert.equal(optionLabel('NAVY', 'de'), 'Navy');
    assert.equal(optionLabel('SKY_BLUE', 'de'), 'Sky blue');
  });

  test('only exactly "de" selects German', () => {
    for (const language of ['en', 'DE', 'de-DE', undefined, '']) {
      assert.equal(optionLabel('SOFT', language), 'Soft', String(language));
    }
  });
});
