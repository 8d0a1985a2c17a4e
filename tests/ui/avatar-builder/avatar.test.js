import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { Avatar, BackgroundColor, HairStyle, SkinColor } from '../../../ui/lib/avatar-builder/index.js';

// The JSON form of a default avatar, members in their binding order.
const DEFAULTS = [
  ['style', 'circle'],
  ['backgroundColor', '#B1E2FF'],
  ['skinColor', '#ECAD80'],
  ['species', 'human'],
  ['hairStyle', 'shortNeat'],
  ['hairColor', '#6a4e35'],
  ['hairTexture', 'straight'],
  ['eyeType', 'default'],
  ['eyeShape', 'almond'],
  ['eyeColor', 'brown'],
  ['eyebrowType', 'default'],
  ['mouthType', 'default'],
  ['noseType', 'default'],
  ['facialHairType', 'none'],
  ['facialHairColor', '#6a4e35'],
  ['facialFeatures', 'none'],
  ['accessoryType', 'none'],
  ['headwear', 'none'],
  ['earrings', 'none'],
  ['bodyType', 'average'],
  ['height', 'average'],
  ['pose', 'standing'],
  ['clothingType', 'casualTshirt'],
  ['clothingColor', '#929598'],
  ['fantasyFeatures', 'none'],
  ['customDescription', ''],
];

// Fields that random() never draws; everything else takes one draw, in order.
const RANDOM_CONSTANTS = {
  species: 'human',
  noseType: 'default',
  headwear: 'none',
  fantasyFeatures: 'none',
  customDescription: '',
};
const DRAWN_FIELD_COUNT = DEFAULTS.length - Object.keys(RANDOM_CONSTANTS).length;

describe('construction and JSON form', () => {
  test('no options, null options and an empty JSON object all give the defaults in binding order', () => {
    for (const avatar of [new Avatar(), new Avatar(null), Avatar.fromJSON({})]) {
      assert.deepEqual(Object.entries(avatar.toJSON()), DEFAULTS);
    }
  });

  test('present options win, null and undefined options fall back, unknown members are ignored', () => {
    const avatar = new Avatar({ species: 'elf', eyeType: null, mouthType: undefined, wings: 'yes' });
    const json = avatar.toJSON();
    assert.equal(json.species, 'elf');
    assert.equal(json.eyeType, 'default');
    assert.equal(json.mouthType, 'default');
    assert.equal('wings' in json, false);
    assert.equal(Object.keys(json).length, 26);
  });

  test('the JSON form survives a round trip, through text too', () => {
    const avatar = new Avatar({ species: 'orc', hairStyle: 'afro', customDescription: '  scar  ' });
    const again = Avatar.fromJSON(JSON.parse(JSON.stringify(avatar)));
    assert.deepEqual(Object.entries(again.toJSON()), Object.entries(avatar.toJSON()));
    assert.equal(again.customDescription, '  scar  ');
  });

  test('a value outside its enumeration is kept and given back', () => {
    const avatar = Avatar.fromJSON({ hairStyle: 'mullet', skinColor: 'chartreuse' });
    assert.equal(avatar.hairStyle, 'mullet');
    assert.equal(avatar.toJSON().hairStyle, 'mullet');
    assert.equal(avatar.toJSON().skinColor, 'chartreuse');
  });

  test('fields are plain writable members', () => {
    const avatar = new Avatar();
    avatar.hairStyle = HairStyle.BOB;
    assert.equal(avatar.toJSON().hairStyle, 'bob');
  });
});

describe('random', () => {
  test('never draws species, nose, headwear, fantasy features or custom description', () => {
    for (let i = 0; i < 50; i += 1) {
      const avatar = Avatar.random();
      for (const [field, value] of Object.entries(RANDOM_CONSTANTS)) {
        assert.equal(avatar[field], value, field);
      }
    }
  });

  test('fixed options are kept, including the constant fields', () => {
    const avatar = Avatar.random({ species: 'elf', customDescription: 'holding a bow', hairStyle: 'bun' });
    assert.equal(avatar.species, 'elf');
    assert.equal(avatar.customDescription, 'holding a bow');
    assert.equal(avatar.hairStyle, 'bun');
  });

  test('draws once per drawn field, in field order, skipping fixed fields', (t) => {
    // Every draw picks the first entry except the third, which picks the last.
    let calls = 0;
    t.mock.method(Math, 'random', () => {
      calls += 1;
      return calls === 3 ? 0.9999999 : 0;
    });

    const drawn = Avatar.random();
    assert.equal(calls, DRAWN_FIELD_COUNT);
    assert.equal(drawn.style, 'circle');
    assert.equal(drawn.backgroundColor, BackgroundColor.WHITE);
    assert.equal(drawn.skinColor, SkinColor.GREY);
    assert.equal(drawn.hairStyle, HairStyle.BALD);
    assert.equal(drawn.clothingColor, '#262E33');

    calls = 0;
    const withFixedSkin = Avatar.random({ skinColor: SkinColor.TAN });
    assert.equal(calls, DRAWN_FIELD_COUNT - 1);
    assert.equal(withFixedSkin.skinColor, SkinColor.TAN);
    assert.equal(withFixedSkin.hairStyle, HairStyle.CURTAIN_BANGS);
  });

  test('style and background colour can come out transparent', (t) => {
    t.mock.method(Math, 'random', () => 0.9999999);
    const avatar = Avatar.random();
    assert.equal(avatar.style, 'transparent');
    assert.equal(avatar.backgroundColor, 'transparent');
  });
});

describe('clone and expression presets', () => {
  test('an override wins; a null override resets to the default, not to the cloned value', () => {
    const happy = new Avatar({ eyeType: 'happy', mouthType: 'smile' });
    const copy = happy.clone({ eyeType: null, hairStyle: 'bob' });
    assert.equal(copy.eyeType, 'default');
    assert.equal(copy.mouthType, 'smile');
    assert.equal(copy.hairStyle, 'bob');
    assert.equal(happy.eyeType, 'happy');
    assert.notEqual(copy, happy);
  });

  const presets = [
    ['happy', { eyeType: 'happy', eyebrowType: 'raised', mouthType: 'smile' }],
    ['sad', { eyeType: 'crying', eyebrowType: 'worried', mouthType: 'frown' }],
    ['angry', { eyeType: 'intense', eyebrowType: 'angry', mouthType: 'serious' }],
    ['surprised', { eyeType: 'surprised', eyebrowType: 'raised', mouthType: 'surprised' }],
  ];
  for (const [preset, expression] of presets) {
    test(`${preset} changes only the expression and leaves the original alone`, () => {
      const bearded = new Avatar({ facialHairType: 'fullBeard', species: 'dwarf', eyeType: 'sleepy' });
      const before = bearded.toJSON();
      const result = bearded[preset]();
      assert.deepEqual(result.toJSON(), { ...before, ...expression });
      assert.deepEqual(bearded.toJSON(), before);
    });
  }
});

describe('predicates', () => {
  const cases = [
    ['hasFacialHair', { facialHairType: 'stubble' }, true],
    ['hasFacialHair', {}, false],
    ['hasAccessories', { accessoryType: 'eyepatch' }, true],
    ['hasAccessories', {}, false],
    ['hasHeadwear', { headwear: 'hood' }, true],
    ['hasHeadwear', {}, false],
    ['hasFantasyFeatures', { fantasyFeatures: 'halo' }, true],
    ['hasFantasyFeatures', {}, false],
    ['isNonHuman', { species: 'android' }, true],
    ['isNonHuman', {}, false],
    ['isBald', { hairStyle: 'bald' }, true],
    ['isBald', { hairStyle: 'buzzcut' }, false],
  ];
  for (const [predicate, options, expected] of cases) {
    test(`${predicate} of ${JSON.stringify(options)} is ${expected}`, () => {
      assert.equal(new Avatar(options)[predicate](), expected);
    });
  }

  test('long hair is exactly the eleven long styles', () => {
    const long = ['longStraight', 'longWavy', 'longCurly', 'veryLong', 'ponytail', 'highPonytail',
      'twinTails', 'braided', 'braidedCrown', 'fishtailBraid', 'dreadlocks'];
    for (const hairStyle of Object.values(HairStyle)) {
      assert.equal(new Avatar({ hairStyle }).hasLongHair(), long.includes(hairStyle), hairStyle);
    }
    for (const hairStyle of ['bun', 'messyBun', 'afro']) {
      assert.equal(new Avatar({ hairStyle }).hasLongHair(), false, hairStyle);
    }
  });
});
