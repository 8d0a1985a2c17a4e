// Checks preview addresses against the real adventurer style's option schema.
// Needs the dev dependencies @dicebear/core and @dicebear/adventurer (9.x);
// without them the checks are skipped.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { Avatar, AvatarRenderer, DiceBearMappings, getValues } from '../../../ui/lib/avatar-builder/index.js';
import * as vocabulary from '../../../ui/lib/avatar-builder/vocabulary.js';

async function loadDiceBear() {
  try {
    const core = await import('@dicebear/core');
    const adventurer = await import('@dicebear/adventurer');
    return { core, adventurer };
  } catch {
    return null;
  }
}

const diceBear = await loadDiceBear();
const skip = diceBear === null ? '@dicebear/core and @dicebear/adventurer are not installed' : false;

function optionSchema() {
  return { ...diceBear.core.schema.properties, ...diceBear.adventurer.schema.properties };
}

// The problems of one query parameter against the schema, as texts.
function problemsOf(name, value, schema) {
  const property = schema[name];
  if (property === undefined) {
    return [`unknown option ${name}`];
  }
  if (property.type === 'integer') {
    const number = Number(value);
    const fits = /^-?\d+$/.test(value)
      && (property.minimum === undefined || number >= property.minimum)
      && (property.maximum === undefined || number <= property.maximum);
    return fits ? [] : [`${name}=${value} is not an integer in range`];
  }
  if (property.type === 'array') {
    return value.split(',').flatMap((item) => {
      const items = property.items;
      if (items.enum && !items.enum.includes(item)) {
        return [`${name} item ${item} is not offered`];
      }
      if (items.pattern && !new RegExp(items.pattern).test(item)) {
        return [`${name} item ${item} does not match ${items.pattern}`];
      }
      return [];
    });
  }
  return [`option ${name} of type ${property.type} is not checked here`];
}

// Options as the service would read them from the query.
function optionsOf(url, schema) {
  const options = {};
  for (const [name, value] of new URL(url).searchParams) {
    options[name] = schema[name].type === 'integer' ? Number(value) : value.split(',');
  }
  return options;
}

// One avatar per value of every field the preview shows, plus random ones.
function sampleAvatars() {
  const shown = {
    style: vocabulary.AvatarStyle,
    backgroundColor: vocabulary.BackgroundColor,
    skinColor: vocabulary.SkinColor,
    hairStyle: vocabulary.HairStyle,
    hairColor: vocabulary.HairColor,
    eyeType: vocabulary.EyeType,
    eyebrowType: vocabulary.EyebrowType,
    mouthType: vocabulary.MouthType,
    accessoryType: vocabulary.AccessoryType,
    facialFeatures: vocabulary.FacialFeatures,
    facialHairType: vocabulary.FacialHairType,
  };
  const avatars = [];
  for (const [field, enumeration] of Object.entries(shown)) {
    for (const value of getValues(enumeration)) {
      avatars.push(new Avatar({ [field]: value }));
      avatars.push(new Avatar({ [field]: value, facialFeatures: 'freckles', facialHairType: 'handlebar' }));
    }
  }
  for (let i = 0; i < 100; i += 1) {
    avatars.push(Avatar.random());
  }
  return avatars;
}

describe('preview addresses against the adventurer style', () => {
  test('every address uses only options and values the style offers', { skip }, () => {
    const schema = optionSchema();
    for (const avatar of sampleAvatars()) {
      const url = AvatarRenderer.toUrl(avatar, { size: 300, format: 'svg' });
      const problems = [...new URL(url).searchParams].flatMap(([name, value]) => problemsOf(name, value, schema));
      assert.deepEqual(problems, [], url);
    }
  });

  test('the reference lists are the style\'s own lists', { skip }, () => {
    const schema = optionSchema();
    const sorted = (list) => [...list].sort();
    assert.deepEqual(DiceBearMappings.skinColors, schema.skinColor.default);
    assert.deepEqual(DiceBearMappings.hairColors, schema.hairColor.default);
    assert.deepEqual(sorted([...DiceBearMappings.hairShort, ...DiceBearMappings.hairLong]), sorted(schema.hair.items.enum));
    for (const list of ['eyes', 'eyebrows', 'mouth', 'glasses', 'earrings', 'features']) {
      assert.deepEqual(sorted(DiceBearMappings[list]), sorted(schema[list].items.enum), list);
    }
  });

  test('the style draws an image from the default avatar\'s options', { skip }, () => {
    const schema = optionSchema();
    const options = optionsOf(AvatarRenderer.toUrl(new Avatar(), { size: 300 }), schema);
    const svg = diceBear.core.createAvatar(diceBear.adventurer, options).toString();
    assert.match(svg, /^<svg[\s>]/);
    assert.match(svg, /#ecad80/i);
  });
});
