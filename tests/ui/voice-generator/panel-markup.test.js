import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { applyArchetype, createStartConfig } from '../../../ui/lib/voice-generator/voice-config.js';
import { renderPanelMarkup, renderSelect } from '../../../ui/lib/voice-generator/panel-markup.js';
import { generatePrompt } from '../../../ui/lib/voice-generator/voice-prompt.js';

function markupFor(config, language = 'en', extra = {}) {
  return renderPanelMarkup(config, { language, prompt: generatePrompt(config), ...extra });
}

const activeArchetypes = (html) => [...html.matchAll(/class="archetype-btn active" data-archetype="([^"]+)"/g)]
  .map((match) => match[1]);
const tickedQualities = (html) => [...html.matchAll(/<label class="checkbox-pill active"><input type="checkbox" value="([^"]+)" checked>/g)]
  .map((match) => match[1]);
const selectedValue = (html, key) =>
  html.match(new RegExp(`data-key="${key}">.*?<option value="([^"]+)" selected>`))?.[1];

describe('panel markup follows the settings', () => {
  test('the settings block is open exactly for custom', () => {
    assert.match(markupFor(createStartConfig()), /<details class="settings-details" open>/);
    assert.match(markupFor(applyArchetype(createStartConfig(), 'wizard')), /<details class="settings-details">/);
  });

  test('exactly the current archetype button is active, buttons in table order', () => {
    const html = markupFor(applyArchetype(createStartConfig(), 'rogue'));
    assert.deepEqual(activeArchetypes(html), ['rogue']);
    const order = [...html.matchAll(/data-archetype="([^"]+)"/g)].map((match) => match[1]);
    assert.deepEqual(order, ['custom', 'elf', 'orc', 'wizard', 'pirate', 'villain', 'hero', 'heroine', 'rogue',
      'scientist', 'child', 'narrator', 'robot', 'dragon']);
  });

  test('drop-downs show the current values, grid first and the accent row after', () => {
    const html = markupFor(applyArchetype(createStartConfig(), 'orc'));
    const keys = [...html.matchAll(/data-key="([^"]+)"/g)].map((match) => match[1]);
    assert.deepEqual(keys, ['gender', 'age', 'pitch', 'pace', 'warmth', 'energy', 'tone', 'accent', 'accentStrength']);
    assert.equal(selectedValue(html, 'pitch'), 'very_low');
    assert.equal(selectedValue(html, 'accent'), 'eastern_european');
    assert.equal(selectedValue(html, 'accentStrength'), 'thick');
    assert.ok(html.indexOf('class="accent-row"') > html.indexOf('data-key="tone"'));
  });

  test('ticked pills match the quality list; intense has no checkbox at all', () => {
    const html = markupFor(applyArchetype(createStartConfig(), 'scientist'));
    assert.deepEqual(tickedQualities(html), ['eccentric', 'unstable']);
    assert.doesNotMatch(html, /type="checkbox" value="intense"/);
  });

  test('the text area holds the prompt', () => {
    const config = applyArchetype(createStartConfig(), 'dragon');
    const html = markupFor(config);
    assert.ok(html.includes(`readonly>${generatePrompt(config)}</textarea>`));
  });
});

describe('panel language', () => {
  test('German labels the panel in German while the prompt stays English', () => {
    const config = applyArchetype(createStartConfig(), 'elf');
    const html = markupFor(config, 'de');
    for (const text of ['Elfe / Fee', 'Ork / Oger', '✓ Übernehmen', '📋 Kopieren', '🎭 Charakter-Archetyp',
      '⚙️ Detaillierte Einstellungen', '(zum Anpassen öffnen)', 'Spezielle Qualitäten', 'Tonhöhe', 'Stärke',
      'Stimme bei ElevenLabs erstellen', 'Kopiere den Prompt und erstelle deine Stimme', '>Britisch<']) {
      assert.ok(html.includes(text), text);
    }
    assert.ok(html.includes(generatePrompt(config)));
    assert.doesNotMatch(html, /Apply to Voice Sheet/);
  });

  const englishCases = ['en', undefined, null, 'fr', 'DE'];
  for (const language of englishCases) {
    test(`${String(language)} reads as English`, () => {
      const html = markupFor(createStartConfig(), language);
      assert.ok(html.includes('✓ Apply to Voice Sheet'));
      assert.ok(html.includes('Elf / Fairy'));
    });
  }

  test('renderSelect labels a drop-down with the label of the language', () => {
    const config = createStartConfig();
    assert.match(renderSelect('warmth', 'Warmth', 'Wärme', config, 'de'), />Wärme<\/label>/);
    assert.match(renderSelect('warmth', 'Warmth', 'Wärme', config, 'en'), />Warmth<\/label>/);
    assert.match(renderSelect('warmth', 'Warmth', 'Wärme', config, 'de'), /<option value="very_warm">Sehr warm\/Einladend</);
  });
});

describe('panel markup is safe', () => {
  test('text put into the markup is escaped', () => {
    const config = { ...createStartConfig(), qualities: ['</textarea><img src=x onerror=alert(1)>'] };
    const html = markupFor(config);
    assert.doesNotMatch(html, /<img src=x/);
    assert.ok(html.includes('&lt;/textarea&gt;&lt;img src=x onerror=alert(1)&gt;'));
  });

  test('the sign-up link opens apart from the page, its address escaped', () => {
    const html = markupFor(createStartConfig(), 'en', { elevenLabsUrl: 'https://example.test/?a=1&b="x"' });
    assert.match(html, /href="https:\/\/example\.test\/\?a=1&amp;b=&quot;x&quot;" target="_blank" rel="noopener noreferrer"/);
  });

  test('without a chosen address the link goes to the ElevenLabs sign-up page', () => {
    assert.match(markupFor(createStartConfig()), /id="elevenlabs-link-btn" class="btn btn-elevenlabs" href="https:\/\/elevenlabs\.io\/[^"]*sign-up"/);
  });
});
