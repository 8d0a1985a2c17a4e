import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { renderControlWithCheckbox, renderPanel } from '../../../ui/lib/avatar-builder/panel-markup.js';
import { createPanelState, describePanel } from '../../../ui/lib/avatar-builder/panel-state.js';

const decode = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
  .replace(/&#39;/g, "'").replace(/&amp;/g, '&');

function markupFor(language, change = () => {}) {
  const state = createPanelState();
  change(state);
  return renderPanel(describePanel(state, language));
}

function countOf(markup, pattern) {
  return [...markup.matchAll(pattern)].length;
}

// The opening tag of the element with this id.
function tagWithId(markup, id) {
  const match = markup.match(new RegExp(`<[a-z]+[^>]*\\bid="${id}"[^>]*>`));
  assert.ok(match, `no element ${id}`);
  return match[0];
}

function attribute(tag, name) {
  const match = tag.match(new RegExp(`\\b${name}="([^"]*)"`));
  return match ? decode(match[1]) : null;
}

describe('panel markup', () => {
  test('every element the page and the events rely on is there once', () => {
    const markup = markupFor('en');
    const ids = [
      'cpg-avatar-preview', 'cpg-randomize-btn', 'cpg-face-controls', 'cpg-body-controls', 'cpg-fantasy-controls',
      'cpg-style-controls', 'cpg-custom-text', 'cpg-copy-btn', 'cpg-apply-btn', 'cpg-prompt-text',
      'cpg-negative-prompt-text', 'cpg-preview-unavailable',
    ];
    for (const id of ids) {
      assert.equal(countOf(markup, new RegExp(`id="${id}"`, 'g')), 1, id);
    }
    assert.equal(countOf(markup, /<select /g), 29);
    assert.equal(countOf(markup, /class="cpg-field-toggle"/g), 29);
    assert.equal(countOf(markup, /class="cpg-tab( active)?"/g), 4);
    assert.equal(countOf(markup, /class="cpg-tab active"[^>]* aria-selected="true"[^>]* data-tab="face"/g), 1);
    assert.equal(countOf(markup, /role="tab" aria-selected="false"/g), 3);
    assert.equal(countOf(markup, /role="tabpanel"/g), 4);
    assert.equal(countOf(markup, /class="cpg-tab-content active" id="cpg-face-controls"/g), 1);
    assert.equal(countOf(markup, /class="cpg-tab-content active"/g), 1);
  });

  test('the custom description is written as text, not markup', () => {
    const typed = '</textarea><img src=x onerror="alert(1)">&amp;';
    const markup = markupFor('en', (state) => {
      state.avatar.customDescription = typed;
    });
    const content = markup.match(/<textarea[^>]*>([^<]*)<\/textarea>/);
    assert.ok(content, 'the text area holds no raw markup');
    assert.equal(decode(content[1]), typed);
    assert.doesNotMatch(markup, /<img src=x/);
  });

  test('the placeholder keeps its whole text in both languages', () => {
    const cases = [
      ['en', "Add any additional details... e.g., 'mysterious smile, battle scars on arms, holding a sword'"],
      ['de', 'Zusätzliche Details... z.B. "geheimnisvolles Lächeln, Kampfnarben an Armen"'],
    ];
    for (const [language, placeholder] of cases) {
      assert.equal(attribute(tagWithId(markupFor(language), 'cpg-custom-text'), 'placeholder'), placeholder, language);
    }
  });

  test('a swatch colour that is not a plain colour never reaches a style attribute', () => {
    const markup = markupFor('en', (state) => {
      state.avatar.skinColor = '#fff" onmouseover="alert(1)';
    });
    assert.doesNotMatch(markup, /onmouseover="alert/);
    assert.match(markup, /<span class="cpg-color-preview"><\/span><select class="cpg-select cpg-color-select" data-field="skinColor"/);
  });

  test('the buttons read in the chosen language', () => {
    const labels = (language) => ['cpg-randomize-btn', 'cpg-copy-btn', 'cpg-apply-btn'].map((id) => {
      const markup = markupFor(language);
      return decode(markup.match(new RegExp(`id="${id}"[^>]*>([^<]*)<`))[1]);
    });
    assert.deepEqual(labels('en'), ['🎲 Randomize', '📋 Copy', '✓ Apply to Character']);
    assert.deepEqual(labels('de'), ['🎲 Zufällig', '📋 Kopieren', '✓ Auf Person anwenden']);
  });
});

describe('one control', () => {
  const base = {
    field: 'hairColor',
    label: 'Hair <Color>',
    isStyle: false,
    isColor: true,
    swatch: { fill: '#e5d7a3' },
    options: [
      { value: '#0e0e0e', text: 'Black', selected: false },
      { value: '#e5d7a3', text: 'Blonde', selected: true },
    ],
  };

  test('switched on: ticked, selectable, swatch before the list', () => {
    const markup = renderControlWithCheckbox({ ...base, enabled: true });
    assert.equal(markup, '<div class="cpg-control-group"><div class="cpg-control-header"><label class="cpg-checkbox-label">'
      + '<input type="checkbox" class="cpg-field-toggle" data-field="hairColor" checked>'
      + '<span class="cpg-label">Hair &lt;Color&gt;</span></label></div>'
      + '<div class="cpg-control-content"><div class="cpg-color-select-wrapper">'
      + '<span class="cpg-color-preview" style="background-color: #e5d7a3"></span>'
      + '<select class="cpg-select cpg-color-select" data-field="hairColor" data-style="false" aria-label="Hair &lt;Color&gt;">'
      + '<option value="#0e0e0e">Black</option><option value="#e5d7a3" selected>Blonde</option></select></div></div></div>');
  });

  test('switched off: unticked, dimmed and disabled, value kept', () => {
    const markup = renderControlWithCheckbox({ ...base, enabled: false, isColor: false, swatch: null, isStyle: true });
    assert.match(markup, /<input type="checkbox" class="cpg-field-toggle" data-field="hairColor">/);
    assert.match(markup, /<div class="cpg-control-content cpg-disabled"><select class="cpg-select cpg-disabled" data-field="hairColor" data-style="true" disabled aria-label="Hair &lt;Color&gt;">/);
    assert.match(markup, /<option value="#e5d7a3" selected>/);
    assert.doesNotMatch(markup, /cpg-color/);
  });
});
