import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { CameraAngle, ClothingColor, HairColor, Lighting, Species } from '../../../ui/lib/avatar-builder/index.js';
import {
  applySelection, composePrompt, createPanelState, describePanel, previewAddress,
} from '../../../ui/lib/avatar-builder/panel-state.js';

const FRESH_PROMPT = 'photorealistic, ultra realistic, photograph, portrait, adult, in their 30s person, light skin, '
  + 'brown short neat hair, brown eyes, studio lighting, professional lighting, neutral gray background, '
  + 'high quality, detailed';
const NEGATIVE_PROMPT = 'deformed, ugly, bad anatomy, blurry, low quality, extra limbs, missing limbs';

// Steps as the user would take them: ['select', field, value, onStyleTab] or ['switch', field, on].
function promptAfter(steps) {
  const state = createPanelState();
  for (const [kind, field, value, onStyleTab = false] of steps) {
    if (kind === 'select') {
      applySelection(state, field, value, onStyleTab);
    } else {
      state.enabledFields[field] = value;
    }
  }
  return composePrompt(state).prompt;
}

function controlOf(view, field) {
  for (const tab of view.tabs) {
    for (const section of tab.sections) {
      const found = section.controls.find((control) => control.field === field);
      if (found) {
        return found;
      }
    }
  }
  throw new Error(`no control ${field}`);
}

describe('what a fresh panel composes', () => {
  test('the default prompt, negative prompt and preview address', () => {
    const state = createPanelState();
    assert.deepEqual(composePrompt(state), { prompt: FRESH_PROMPT, negativePrompt: NEGATIVE_PROMPT });
    const address = new URL(previewAddress(state.avatar));
    assert.equal(address.pathname, '/9.x/adventurer/svg');
    assert.equal(address.searchParams.get('size'), '300');
  });

  test('fresh states do not share their choices', () => {
    const first = createPanelState();
    first.enabledFields.species = true;
    first.styleOptions.age = 'child';
    first.avatar.hairStyle = 'bald';
    const second = createPanelState();
    assert.equal(second.enabledFields.species, false);
    assert.equal(second.styleOptions.age, 'adult');
    assert.equal(second.avatar.hairStyle, 'shortNeat');
  });
});

describe('how choices and switches change the prompt', () => {
  const cases = [
    {
      name: 'a species chosen while its switch is off changes nothing',
      steps: [['select', 'species', Species.ELF]],
      expected: FRESH_PROMPT,
    },
    {
      name: 'switching species on puts it into the subject',
      steps: [['select', 'species', Species.ELF], ['switch', 'species', true]],
      expected: FRESH_PROMPT.replace('in their 30s person', 'in their 30s elf person'),
    },
    {
      name: 'full body adds the clothing, the only body control switched on at start',
      steps: [['select', 'cameraAngle', CameraAngle.FULL_BODY, true]],
      expected: FRESH_PROMPT.replace(', portrait,', ', full body shot,')
        .replace('brown eyes,', 'brown eyes, wearing a t-shirt,'),
    },
    {
      name: 'full body with build and pose switched on adds their phrases after the subject',
      steps: [
        ['select', 'cameraAngle', CameraAngle.FULL_BODY, true], ['switch', 'bodyType', true], ['switch', 'pose', true],
      ],
      expected: FRESH_PROMPT.replace(', portrait,', ', full body shot,')
        .replace('in their 30s person,', 'in their 30s person, average build, standing,')
        .replace('brown eyes,', 'brown eyes, wearing a t-shirt,'),
    },
    {
      name: 'hair style switched off drops the whole hair phrase although hair colour is on',
      steps: [['switch', 'hairStyle', false]],
      expected: FRESH_PROMPT.replace('brown short neat hair, ', ''),
    },
    {
      name: 'gender on the Face tab is a generation option',
      steps: [['select', 'gender', 'female']],
      expected: FRESH_PROMPT.replace('in their 30s person', 'in their 30s woman'),
    },
    {
      name: 'the clothing colour reaches no phrase',
      steps: [['select', 'cameraAngle', CameraAngle.FULL_BODY, true], ['select', 'clothingColor', ClothingColor.NAVY],
        ['switch', 'clothingColor', true]],
      expected: FRESH_PROMPT.replace(', portrait,', ', full body shot,')
        .replace('brown eyes,', 'brown eyes, wearing a t-shirt,'),
    },
  ];
  for (const { name, steps, expected } of cases) {
    test(name, () => {
      assert.equal(promptAfter(steps), expected);
    });
  }

  test('avatar fields redraw the preview, generation options do not', () => {
    const state = createPanelState();
    assert.deepEqual(applySelection(state, 'hairColor', HairColor.BLONDE, false), { previewChanged: true });
    assert.equal(state.avatar.hairColor, HairColor.BLONDE);
    for (const [field, onStyleTab] of [['gender', false], ['age', false], ['lighting', true]]) {
      const before = state.avatar.toJSON();
      assert.deepEqual(applySelection(state, field, 'x', onStyleTab), { previewChanged: false }, field);
      assert.equal(state.styleOptions[field], 'x');
      assert.deepEqual(state.avatar.toJSON(), before);
    }
  });
});

describe('what the panel shows for a state', () => {
  test('tabs, sections and controls in display order, with the switches a fresh panel starts with', () => {
    const view = describePanel(createPanelState(), 'en');
    const layout = view.tabs.map((tab) => [tab.name, tab.sections.map((section) => [
      section.title, section.controls.map((control) => `${control.enabled ? '+' : '-'}${control.field}`).join(' '),
    ])]);
    assert.deepEqual(layout, [
      ['face', [
        ['Basics', '+gender +age -species'],
        ['Skin & Hair', '+skinColor +hairStyle +hairColor -hairTexture'],
        ['Eyes', '+eyeColor -eyeShape +eyeType -eyebrowType'],
        ['Face Details', '-noseType +mouthType +facialHairType -facialFeatures'],
        ['Accessories', '+accessoryType -headwear -earrings'],
      ]],
      ['body', [['Body Type', '-bodyType -height'], ['Pose', '-pose'], ['Clothing', '+clothingType -clothingColor']]],
      ['fantasy', [['Fantasy Features', '-fantasyFeatures']]],
      ['style', [['Image Style', '+imageStyle +quality'], ['Camera', '+cameraAngle'],
        ['Lighting & Background', '+lighting +background']]],
    ]);
    assert.deepEqual(view.tabs.map((tab) => tab.active), [true, false, false, false]);
  });

  test('only Style tab controls are marked as style, gender and age included', () => {
    const view = describePanel(createPanelState(), 'en');
    const styled = view.tabs.flatMap((tab) => tab.sections.flatMap((section) => section.controls))
      .filter((control) => control.isStyle).map((control) => control.field);
    assert.deepEqual(styled, ['imageStyle', 'quality', 'cameraAngle', 'lighting', 'background']);
  });

  const languageCases = [
    { language: 'de', tabs: ['Gesicht', 'Körper', 'Fantasy', 'Stil'], label: 'Augenausdruck' },
    { language: 'en', tabs: ['Face', 'Body', 'Fantasy', 'Style'], label: 'Eye Expression' },
    { language: 'DE', tabs: ['Face', 'Body', 'Fantasy', 'Style'], label: 'Eye Expression' },
    { language: undefined, tabs: ['Face', 'Body', 'Fantasy', 'Style'], label: 'Eye Expression' },
  ];
  for (const { language, tabs, label } of languageCases) {
    test(`language ${language} labels the tabs and controls`, () => {
      const view = describePanel(createPanelState(), language);
      assert.deepEqual(view.tabs.map((tab) => tab.label), tabs);
      assert.equal(controlOf(view, 'eyeType').label, label);
    });
  }

  const optionCases = [
    ['de', 'imageStyle', '3dRender', '3D Render'],
    ['de', 'clothingColor', ClothingColor.NAVY, 'Navy'],
    ['de', 'eyeType', 'soft', 'Weich'],
    ['de', 'lighting', 'soft', 'Weich'],
    ['en', 'imageStyle', '3dRender', 'Three d render'],
    ['en', 'hairColor', HairColor.STRAWBERRY_BLONDE, 'Strawberry blonde'],
  ];
  for (const [language, field, value, text] of optionCases) {
    test(`${field} ${value} reads "${text}" in ${language}`, () => {
      const option = controlOf(describePanel(createPanelState(), language), field).options.find((entry) => entry.value === value);
      assert.equal(option.text, text);
    });
  }

  test('the current value is selected; a value outside the enumeration selects none but stays in the state', () => {
    const state = createPanelState();
    state.avatar.eyeType = 'cyclops';
    state.styleOptions.lighting = Lighting.DRAMATIC;
    const view = describePanel(state, 'en');
    assert.deepEqual(controlOf(view, 'eyeType').options.filter((option) => option.selected), []);
    assert.deepEqual(controlOf(view, 'lighting').options.filter((option) => option.selected).map((option) => option.value),
      [Lighting.DRAMATIC]);
    assert.equal(state.avatar.eyeType, 'cyclops');
  });

  const swatchCases = [
    ['a colour of the enumeration', HairColor.BLONDE, { fill: HairColor.BLONDE }],
    ['a hex colour outside the enumeration', '#123456', { fill: '#123456' }],
    ['a text not starting with #', 'blonde', null],
    ['a # text that is not a plain colour', '#fff;background-image:url(x)', { fill: null }],
  ];
  for (const [name, value, swatch] of swatchCases) {
    test(`hair colour swatch for ${name}`, () => {
      const state = createPanelState();
      state.avatar.hairColor = value;
      assert.deepEqual(controlOf(describePanel(state, 'en'), 'hairColor').swatch, swatch);
    });
  }

  test('only the three colour controls carry a swatch', () => {
    const view = describePanel(createPanelState(), 'en');
    const coloured = view.tabs.flatMap((tab) => tab.sections.flatMap((section) => section.controls))
      .filter((control) => control.isColor).map((control) => control.field);
    assert.deepEqual(coloured, ['skinColor', 'hairColor', 'clothingColor']);
    assert.equal(controlOf(view, 'eyeColor').swatch, null);
  });

  test('the Body and Fantasy tabs end with their notes', () => {
    const notes = (language) => Object.fromEntries(describePanel(createPanelState(), language).tabs.map((tab) => [tab.name, tab.notes]));
    assert.deepEqual(notes('en'), {
      face: [],
      body: ['💡 Body options only appear in prompt for Medium Shot or Full Body camera angles.'],
      fantasy: [
        '🧝 Fantasy features include: elf ears, horns, wings, tails, scales, glowing eyes, and more!',
        '💡 Combine with fantasy skin colors (blue, green, purple) in the Face tab.',
      ],
      style: [],
    });
    assert.deepEqual(notes('de').body, ['💡 Körper-Optionen erscheinen nur bei Halbkörper oder Ganzkörper.']);
  });
});
