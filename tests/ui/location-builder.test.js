import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { LOCATION_ASPECTS } from '../../ui/lib/location-builder/location-options.js';
import { composeLocationPrompt, createLocationChoices } from '../../ui/lib/location-builder/location-prompt.js';
import { renderLocationPanel } from '../../ui/lib/location-builder/panel-markup.js';

const FRAMING = 'wide establishing shot, no people, highly detailed environment, cinematic composition';

describe('location prompt', () => {
  const cases = [
    ['nothing chosen gives the framing alone', {}, '', FRAMING],
    [
      'chosen aspects in the order setting, era, time of day, weather, light, mood',
      { mood: 'eerie', setting: 'castle', weather: 'fog', era: 'medieval', light: 'moon', timeOfDay: 'night' },
      '',
      `a castle, in the Middle Ages, at night, thick fog, cold moonlight, eerie atmosphere, ${FRAMING}`,
    ],
    ['own words come after the choices, trimmed', { setting: 'forest' }, '  a hidden shrine ', `a dense forest, a hidden shrine, ${FRAMING}`],
    ['a value the lists do not offer adds nothing', { setting: 'moonbase', era: '__proto__' }, '', FRAMING],
  ];
  for (const [name, choices, custom, expected] of cases) {
    test(name, () => {
      assert.equal(composeLocationPrompt({ ...createLocationChoices(), ...choices }, custom), expected);
    });
  }

  test('every option reads in both languages, and only the first of each aspect adds nothing', () => {
    assert.deepEqual(LOCATION_ASPECTS.map((aspect) => aspect.key), ['setting', 'era', 'timeOfDay', 'weather', 'light', 'mood']);
    for (const aspect of LOCATION_ASPECTS) {
      aspect.options.forEach((option, index) => {
        assert.ok(option.en && option.de, `${aspect.key}.${option.value}`);
        assert.equal(option.phrase === '', index === 0, `${aspect.key}.${option.value}`);
      });
    }
  });
});

describe('location builder markup', () => {
  test('labels, options and the chosen value in the language asked for, own words escaped', () => {
    const markup = renderLocationPanel({ ...createLocationChoices(), weather: 'rain' }, '<b>wet</b>', 'de');
    assert.match(markup, /<label class="form-label" for="lpg-weather">Wetter<\/label>/);
    assert.match(markup, /<option value="rain" selected>Regen<\/option>/);
    assert.match(markup, /&lt;b&gt;wet&lt;\/b&gt;<\/textarea>/);
    assert.match(markup, /✓ Auf Ort anwenden/);
    assert.match(renderLocationPanel(createLocationChoices(), '', 'fr'), /✓ Apply to Location/);
  });
});
