import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { Avatar, PromptMapper } from '../../../ui/lib/avatar-builder/index.js';

const DEFAULT_NEGATIVE = 'deformed, ugly, bad anatomy, blurry, low quality, extra limbs, missing limbs';

const COMPOSER_FIELDS = [
  'imageStyle', 'cameraAngle', 'species', 'gender', 'age', 'bodyType', 'height', 'pose',
  'skinColor', 'hairStyle', 'hairColor', 'hairTexture', 'eyeColor', 'eyeShape', 'eyeType',
  'eyebrowType', 'noseType', 'mouthType', 'facialHairType', 'facialFeatures', 'fantasyFeatures',
  'accessoryType', 'headwear', 'earrings', 'clothingType', 'lighting', 'background', 'quality',
];

function switchedOff(...fields) {
  return Object.fromEntries(fields.map((field) => [field, false]));
}

const ELF = {
  species: 'elf',
  hairStyle: 'longWavy',
  hairColor: '#e5d7a3',
  hairTexture: 'silky',
  eyeColor: 'green',
  eyebrowType: 'arched',
  fantasyFeatures: 'elfEars',
  bodyType: 'slim',
  height: 'tall',
  pose: 'confident',
  clothingType: 'fantasyCloak',
  customDescription: ' holding a bow ',
};

const BALD = { hairStyle: 'bald', facialHairType: 'fullBeard', accessoryType: 'monocle', mouthType: 'smirk' };

const WORKED_RESULTS = [
  {
    name: 'default avatar, no options',
    avatar: {},
    options: undefined,
    prompt: 'photorealistic, ultra realistic, photograph, portrait, adult, in their 30s person, light skin, '
      + 'brown straight short neat hair, brown eyes, almond-shaped eyes, studio lighting, professional lighting, '
      + 'neutral gray background, high quality, detailed',
  },
  {
    name: 'default avatar with the panel\'s start switches',
    avatar: {},
    options: {
      enabledFields: switchedOff('species', 'hairTexture', 'eyeShape', 'eyebrowType', 'noseType', 'facialFeatures',
        'headwear', 'earrings', 'bodyType', 'height', 'pose', 'fantasyFeatures'),
    },
    prompt: 'photorealistic, ultra realistic, photograph, portrait, adult, in their 30s person, light skin, '
      + 'brown short neat hair, brown eyes, studio lighting, professional lighting, neutral gray background, '
      + 'high quality, detailed',
  },
  {
    name: 'elf with gender and age switched off',
    avatar: { species: 'elf' },
    options: { enabledFields: switchedOff('gender', 'age') },
    prompt: 'photorealistic, ultra realistic, photograph, portrait, elf person, light skin, '
      + 'brown straight short neat hair, brown eyes, almond-shaped eyes, studio lighting, professional lighting, '
      + 'neutral gray background, high quality, detailed',
  },
  {
    name: 'full-body elf with every option set',
    avatar: ELF,
    options: {
      imageStyle: 'digitalArt',
      cameraAngle: 'fullBody',
      lighting: 'goldenHour',
      background: 'outdoorNature',
      quality: 'ultra',
      gender: 'female',
      age: 'youngAdult',
      enabledFields: switchedOff('eyeShape'),
    },
    prompt: 'digital art, digital painting, artstation, full body shot, young adult, in their 20s elf woman, '
      + 'slim build, tall, confident pose, light skin, blonde silky long wavy hair, green eyes, Arched eyebrows, '
      + 'pointed elf ears, wearing a cloak, golden hour lighting, warm sunlight, outdoor background, nature, trees, '
      + 'ultra high quality, highly detailed, 8k, holding a bow',
  },
  {
    name: 'bald, bearded medium shot with the camera switched off',
    avatar: BALD,
    options: {
      cameraAngle: 'mediumShot',
      quality: 'standard',
      background: 'transparent',
      enabledFields: switchedOff('cameraAngle'),
    },
    prompt: 'photorealistic, ultra realistic, photograph, adult, in their 30s person, average build, standing, '
      + 'light skin, bald, brown eyes, almond-shaped eyes, smirking, full beard, monocle, wearing a t-shirt, '
      + 'studio lighting, professional lighting',
  },
  {
    name: 'every field switched off',
    avatar: {},
    options: { enabledFields: switchedOff(...COMPOSER_FIELDS) },
    prompt: 'person',
  },
];

describe('generate: worked results', () => {
  for (const { name, avatar, options, prompt } of WORKED_RESULTS) {
    test(name, () => {
      const result = PromptMapper.generate(new Avatar(avatar), options);
      assert.equal(result.prompt, prompt);
      assert.equal(result.negativePrompt, DEFAULT_NEGATIVE);
      assert.equal(PromptMapper.toPrompt(new Avatar(avatar), options), prompt);
    });
  }
});

// Cases that each isolate one rule; `includes`/`excludes` are whole entries.
const RULES = [
  {
    name: 'an empty switch map switches every field on',
    options: { enabledFields: {} },
    sameAsDefault: true,
  },
  {
    name: 'fields named on, and names the composer does not read, change nothing',
    options: { enabledFields: { eyeShape: true, clothingColor: false, customDescription: false } },
    sameAsDefault: true,
  },
  {
    name: 'gender switched off keeps the subject as the fixed word person',
    options: { enabledFields: switchedOff('gender') },
    includes: ['adult, in their 30s person'],
  },
  {
    name: 'a human with the species switch on reads as without species',
    avatar: { species: 'human' },
    options: { gender: 'male' },
    includes: ['adult, in their 30s man'],
  },
  {
    name: 'species with age but without gender',
    avatar: { species: 'dwarf' },
    options: { enabledFields: switchedOff('gender') },
    includes: ['adult, in their 30s dwarf person'],
  },
  {
    name: 'a portrait leaves body, height, pose and clothing out',
    avatar: { bodyType: 'muscular', height: 'tall', pose: 'waving', clothingType: 'formalSuit' },
    options: { cameraAngle: 'portrait' },
    excludes: ['muscular build', 'tall', 'waving', 'wearing a suit'],
  },
  {
    name: 'a full-body shot shows body phrases even with the camera switched off',
    avatar: { bodyType: 'muscular', height: 'tall', pose: 'waving', clothingType: 'formalSuit' },
    options: { cameraAngle: 'fullBody', enabledFields: switchedOff('cameraAngle') },
    includes: ['muscular build', 'tall', 'waving', 'wearing a suit'],
    excludes: ['full body shot'],
  },
  {
    name: 'average height adds nothing, average build still does',
    options: { cameraAngle: 'mediumShot' },
    includes: ['medium shot, waist up', 'average build', 'standing'],
  },
  {
    name: 'the hair style alone when colour and texture are off',
    options: { enabledFields: switchedOff('hairColor', 'hairTexture') },
    includes: ['short neat hair'],
  },
  {
    name: 'hair style off removes the hair entry whatever colour and texture say',
    options: { enabledFields: switchedOff('hairStyle') },
    excludes: ['brown straight short neat hair', 'brown', 'straight'],
  },
  {
    name: 'a bald head takes no colour or texture',
    avatar: { hairStyle: 'bald', hairColor: '#dba3be', hairTexture: 'curly' },
    includes: ['bald'],
    excludes: ['pink curly bald'],
  },
  {
    name: 'an unlisted hair style adds no hair entry at all',
    avatar: { hairStyle: 'mullet' },
    excludes: ['brown straight', 'brown', 'straight', 'mullet'],
  },
  {
    name: 'glowing eyes twice: nothing is deduplicated',
    avatar: { eyeColor: 'glowing', fantasyFeatures: 'glowingEyes' },
    includes: ['glowing eyes', 'glowing eyes'],
  },
  {
    name: 'an unlisted eyebrow value still gives its label and eyebrows',
    avatar: { eyebrowType: 'bushyGrey' },
    includes: ['Bushy grey eyebrows'],
  },
  {
    name: 'the unibrow gives its label and eyebrows',
    avatar: { eyebrowType: 'unibrow' },
    includes: ['Unibrow eyebrows'],
  },
  {
    name: 'values outside their enumerations add nothing',
    avatar: { skinColor: '#123456', eyeColor: 'plaid', mouthType: 'beak', species: 'gnome' },
    excludes: ['light skin', 'brown eyes', 'plaid', 'beak', 'gnome'],
    includes: ['adult, in their 30s person'],
  },
  {
    name: 'the Rembrandt phrase keeps its capital letter',
    options: { lighting: 'rembrandt' },
    includes: ['Rembrandt lighting', 'classic portrait lighting'],
  },
];

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// How often `entry` stands as a whole entry of the prompt. Entries may hold
// commas themselves, so the prompt cannot simply be split.
function countEntry(prompt, entry) {
  const pattern = new RegExp(`(?<=^|, )${escapeRegExp(entry)}(?=, |$)`, 'g');
  return (prompt.match(pattern) ?? []).length;
}

describe('generate: rules', () => {
  const defaultPrompt = PromptMapper.toPrompt(new Avatar());
  for (const rule of RULES) {
    test(rule.name, () => {
      const prompt = PromptMapper.toPrompt(new Avatar(rule.avatar ?? {}), rule.options);
      if (rule.sameAsDefault) {
        assert.equal(prompt, defaultPrompt);
      }
      for (const entry of rule.excludes ?? []) {
        assert.equal(countEntry(prompt, entry), 0, `unexpected "${entry}" in: ${prompt}`);
      }
      const expected = new Map();
      for (const entry of rule.includes ?? []) {
        expected.set(entry, (expected.get(entry) ?? 0) + 1);
      }
      for (const [entry, count] of expected) {
        assert.equal(countEntry(prompt, entry), count, `"${entry}" ${count} times in: ${prompt}`);
      }
    });
  }
});

describe('generate: free texts', () => {
  test('prefix after the subject, suffix before the description, both unchanged', () => {
    const prompt = PromptMapper.toPrompt(new Avatar({ customDescription: '  scar on chin\n' }), {
      customPrefix: ' heroic ',
      customSuffix: 'trending ',
      quality: 'high',
    });
    assert.equal(
      prompt,
      'photorealistic, ultra realistic, photograph, portrait, adult, in their 30s person,  heroic , light skin, '
        + 'brown straight short neat hair, brown eyes, almond-shaped eyes, studio lighting, professional lighting, '
        + 'neutral gray background, high quality, detailed, trending , scar on chin',
    );
  });

  test('a description of spaces only adds nothing', () => {
    const prompt = PromptMapper.toPrompt(new Avatar({ customDescription: '   ' }));
    assert.equal(prompt, PromptMapper.toPrompt(new Avatar()));
  });

  test('the negative prompt is passed through, also when empty', () => {
    const avatar = new Avatar();
    assert.equal(PromptMapper.generate(avatar, { negativePrompt: '' }).negativePrompt, '');
    assert.equal(PromptMapper.generate(avatar, { negativePrompt: 'extra fingers' }).negativePrompt, 'extra fingers');
    assert.equal(PromptMapper.generate(avatar, {}).negativePrompt, DEFAULT_NEGATIVE);
  });

  test('the avatar is not changed by composing', () => {
    const avatar = new Avatar(ELF);
    const before = avatar.toJSON();
    PromptMapper.generate(avatar, { cameraAngle: 'fullBody' });
    PromptMapper.toShortPrompt(avatar);
    assert.deepEqual(avatar.toJSON(), before);
  });
});

describe('toShortPrompt', () => {
  const cases = [
    ['default avatar', {}, 'light skin, brown short neat hair, brown eyes'],
    ['bald avatar', BALD, 'light skin, bald, brown eyes, monocle'],
    ['elf, description untrimmed', ELF, 'elf, light skin, blonde long wavy hair, green eyes, pointed elf ears,  holding a bow '],
    ['spaces-only description kept', { customDescription: '  ' }, 'light skin, brown short neat hair, brown eyes,   '],
    ['hair colour outside the vocabulary drops the hair', { hairColor: '#123456' }, 'light skin, brown eyes'],
    ['expression, body and clothing never appear',
      { mouthType: 'grin', bodyType: 'muscular', clothingType: 'formalSuit', headwear: 'crown', facialHairType: 'goatee' },
      'light skin, brown short neat hair, brown eyes'],
  ];
  for (const [name, avatar, expected] of cases) {
    test(name, () => {
      assert.equal(PromptMapper.toShortPrompt(new Avatar(avatar)), expected);
    });
  }
});

describe('getOptions', () => {
  test('lists the seven choice lists with values and English labels in order', () => {
    const options = PromptMapper.getOptions();
    assert.deepEqual(Object.keys(options), ['imageStyles', 'cameraAngles', 'lighting', 'backgrounds', 'qualities', 'genders', 'ages']);
    assert.deepEqual(options.imageStyles[8], { value: '3dRender', label: 'Three d render' });
    assert.deepEqual(options.genders.map((choice) => choice.label), ['Female', 'Male', 'Non binary', 'Androgynous', 'Neutral']);
    assert.equal(options.backgrounds.length, 13);
    assert.deepEqual(options.ages.at(-1), { value: 'elderly', label: 'Elderly' });
  });
});
