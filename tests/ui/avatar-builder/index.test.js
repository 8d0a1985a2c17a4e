import { test } from 'node:test';
import assert from 'node:assert/strict';

import * as builder from '../../../ui/lib/avatar-builder/index.js';

const ENUMERATIONS = [
  'AvatarStyle', 'SkinColor', 'HairColor', 'HairStyle', 'HairTexture', 'FacialHairType', 'EyeType', 'EyeShape',
  'EyeColor', 'EyebrowType', 'MouthType', 'NoseType', 'AccessoryType', 'Headwear', 'Earrings', 'FacialFeatures',
  'BodyType', 'Height', 'Pose', 'FantasyFeatures', 'Species', 'ClothingType', 'ClothingColor', 'BackgroundColor',
  'ImageStyle', 'CameraAngle', 'Lighting', 'BackgroundType', 'QualityPreset', 'Gender', 'AgeRange',
];
const OTHERS = ['DiceBearMappings', 'pickRandom', 'getValues', 'getKeys', 'keyToLabel', 'Avatar', 'PromptMapper', 'AvatarRenderer'];

test('the entry point offers the enumerations, the utilities and the three classes, and loads without a page', () => {
  assert.equal(typeof globalThis.document, 'undefined');
  const expected = [...ENUMERATIONS, ...OTHERS];
  for (const name of expected) {
    assert.ok(builder[name] !== undefined, name);
  }
  // The panel joins this list when it is built.
  const extra = Object.keys(builder).filter((name) => !expected.includes(name) && name !== 'CharacterPromptGeneratorUI');
  assert.deepEqual(extra, []);
});
