import { afterEach, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { VoiceDesignPromptGenerator } from '../../../ui/lib/voice-generator/index.js';

const START_PROMPT = 'A warm, mid-range female voice of a young adult clear tone. Calm energy with medium pacing. clear articulation. Perfect audio quality.';
const HERO_PROMPT = 'A warm, mid-range male voice of a adult with a American accent warm tone. Confident presence with steady pacing. confident, inspiring, clear articulation. Perfect audio quality.';

// Just enough of the DOM for the panel: the elements it binds are rebuilt from
// the markup it writes, so the tests see what the page would see.
class FakeElement {
  constructor({ dataset = {}, classes = [], value = '', checked = false, textContent = '', parent = null } = {}) {
    this.dataset = dataset;
    this.value = value;
    this.checked = checked;
    this.textContent = textContent;
    this.parent = parent;
    this.listeners = new Map();
    this.attributes = new Map();
    const names = new Set(classes);
    this.classList = {
      contains: (name) => names.has(name),
      toggle: (name, force) => {
        const on = force ?? !names.has(name);
        if (on) {
          names.add(name);
        } else {
          names.delete(name);
        }
        return on;
      },
    };
  }

  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }

  addEventListener(type, listener) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  fire(type) {
    for (const listener of this.listeners.get(type) ?? []) {
      listener({ type, target: this });
    }
  }

  closest(selector) {
    return selector === '.checkbox-pill' ? this.parent : null;
  }
}

const decode = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
  .replace(/&#39;/g, "'").replace(/&amp;/g, '&');

class FakeContainer {
  constructor() {
    this.html = '';
    this.writes = 0;
  }

  get innerHTML() {
    return this.html;
  }

  set innerHTML(html) {
    this.html = html;
    this.writes += 1;
    this.archetypeButtons = [...html.matchAll(/<button type="button" class="archetype-btn( active)?" data-archetype="([^"]+)"[^>]*>/g)]
      .map(([, active, key]) => new FakeElement({ dataset: { archetype: key }, classes: active ? ['active'] : [] }));
    this.selects = [...html.matchAll(/<select [^>]*data-key="([^"]+)">(.*?)<\/select>/g)]
      .map(([, key, options]) => new FakeElement({ dataset: { key }, value: options.match(/value="([^"]+)" selected/)[1] }));
    this.checkboxes = [...html.matchAll(/<label class="checkbox-pill( active)?"><input type="checkbox" value="([^"]+)"( checked)?>/g)]
      .map(([, active, value, checked]) => new FakeElement({
        value, checked: Boolean(checked), parent: new FakeElement({ classes: active ? ['active'] : [] }),
      }));
    const byId = (id, pattern) => {
      const match = html.match(pattern);
      return match ? new FakeElement({ value: decode(match[1]), textContent: decode(match[1]) }) : null;
    };
    this.ids = {
      'generated-voice-prompt': byId('generated-voice-prompt', /id="generated-voice-prompt"[^>]*>(.*?)<\/textarea>/),
      'voice-gen-copy-btn': byId('voice-gen-copy-btn', /id="voice-gen-copy-btn"[^>]*>(.*?)<\/button>/),
      'voice-gen-apply-btn': byId('voice-gen-apply-btn', /id="voice-gen-apply-btn"[^>]*>(.*?)<\/button>/),
    };
  }

  querySelectorAll(selector) {
    const lists = {
      '.archetype-btn': this.archetypeButtons,
      'select[data-key]': this.selects,
      '.qualities-checkboxes input[type="checkbox"]': this.checkboxes,
    };
    if (!lists[selector]) {
      throw new Error(`fake DOM does not know ${selector}`);
    }
    return lists[selector];
  }

  querySelector(selector) {
    if (!selector.startsWith('#') || !(selector.slice(1) in this.ids)) {
      throw new Error(`fake DOM does not know ${selector}`);
    }
    return this.ids[selector.slice(1)];
  }

  // Helpers for the tests.
  archetypeButton(key) {
    return this.archetypeButtons.find((button) => button.dataset.archetype === key);
  }

  activeArchetypes() {
    return this.archetypeButtons.filter((button) => button.classList.contains('active')).map((b) => b.dataset.archetype);
  }

  select(key) {
    return this.selects.find((select) => select.dataset.key === key);
  }

  checkbox(value) {
    return this.checkboxes.find((checkbox) => checkbox.value === value);
  }

  prompt() {
    return this.ids['generated-voice-prompt'].value;
  }
}

let container;
let savedDocument;

beforeEach(() => {
  container = new FakeContainer();
  savedDocument = Object.getOwnPropertyDescriptor(globalThis, 'document');
  globalThis.document = { getElementById: (id) => (id === 'voice-generator-container' ? container : null) };
});

afterEach(() => {
  if (savedDocument) {
    Object.defineProperty(globalThis, 'document', savedDocument);
  } else {
    delete globalThis.document;
  }
});

function makePanel(options = {}) {
  return new VoiceDesignPromptGenerator('voice-generator-container', {
    getLanguage: () => 'en', writeClipboard: () => {}, ...options,
  });
}

describe('voice design panel', () => {
  test('construction finds the container but draws nothing until render', () => {
    const panel = makePanel();
    assert.equal(panel.container, container);
    assert.equal(container.writes, 0);
    panel.render();
    assert.equal(container.prompt(), START_PROMPT);
    assert.deepEqual(container.activeArchetypes(), ['custom']);
  });

  test('an archetype button rebuilds the panel with the preset and a closed settings block', () => {
    const panel = makePanel();
    panel.render();
    container.archetypeButton('hero').fire('click');
    assert.equal(container.writes, 2);
    assert.equal(container.prompt(), HERO_PROMPT);
    assert.deepEqual(container.activeArchetypes(), ['hero']);
    assert.match(container.innerHTML, /<details class="settings-details">/);
    assert.equal(container.select('accent').value, 'american');
  });

  test('a drop-down change after hero marks custom active and keeps the panel as it is', () => {
    const panel = makePanel();
    panel.render();
    container.archetypeButton('hero').fire('click');
    const pitch = container.select('pitch');
    pitch.value = 'low';
    pitch.fire('change');
    assert.equal(container.writes, 2, 'no rebuild');
    assert.deepEqual(container.activeArchetypes(), ['custom']);
    assert.equal(container.prompt(), HERO_PROMPT.replace('mid-range', 'deep'));
  });

  test('ticking and unticking qualities marks the pill and refreshes the prompt', () => {
    const panel = makePanel();
    panel.render();
    const wise = container.checkbox('wise');
    wise.checked = true;
    wise.fire('change');
    assert.ok(wise.parent.classList.contains('active'));
    assert.match(container.prompt(), /clear articulation, wise\. Perfect audio quality\.$/);
    const clear = container.checkbox('clear');
    clear.checked = false;
    clear.fire('change');
    assert.equal(clear.parent.classList.contains('active'), false);
    assert.match(container.prompt(), / pacing\. wise\. Perfect audio quality\.$/);
  });

  test('ticking a quality after a preset switches the active button to custom', () => {
    const panel = makePanel();
    panel.render();
    container.archetypeButton('elf').fire('click');
    const rough = container.checkbox('rough');
    rough.checked = true;
    rough.fire('change');
    assert.deepEqual(container.activeArchetypes(), ['custom']);
    // A screen reader hears the same choice the highlight shows.
    assert.equal(container.archetypeButton('custom').attributes.get('aria-pressed'), 'true');
    assert.equal(container.archetypeButton('elf').attributes.get('aria-pressed'), 'false');
  });

  test('the settings carry over to the next render', () => {
    const panel = makePanel();
    panel.render();
    container.archetypeButton('dragon').fire('click');
    container.select('tone').value = 'breathy';
    container.select('tone').fire('change');
    const before = container.prompt();
    panel.render();
    assert.equal(container.prompt(), before);
    assert.equal(container.select('tone').value, 'breathy');
    assert.deepEqual(container.activeArchetypes(), ['custom']);
    assert.match(container.innerHTML, /<details class="settings-details" open>/);
  });

  test('apply hands the prompt and the settings to the latest callback only', () => {
    const panel = makePanel();
    panel.render();
    container.ids['voice-gen-apply-btn'].fire('click');
    const calls = [];
    panel.onApply(() => calls.push('first'));
    panel.onApply((prompt, config) => calls.push([prompt, config]));
    container.archetypeButton('robot').fire('click');
    container.ids['voice-gen-apply-btn'].fire('click');
    assert.equal(calls.length, 1);
    const [prompt, config] = calls[0];
    assert.equal(prompt, panel.generatePrompt());
    assert.equal(config.archetype, 'robot');
    assert.deepEqual(config.qualities, ['precise', 'mechanical', 'clear']);
  });

  test('the language is read at every render; German labels, English prompt', () => {
    let language = 'en';
    const panel = makePanel({ getLanguage: () => language });
    panel.render();
    assert.match(container.innerHTML, /Apply to Voice Sheet/);
    language = 'de';
    panel.render();
    assert.match(container.innerHTML, /✓ Übernehmen/);
    assert.match(container.innerHTML, /Elfe \/ Fee/);
    assert.equal(container.prompt(), START_PROMPT);
  });

  test('without a language source of its own the panel speaks English', () => {
    const panel = new VoiceDesignPromptGenerator('voice-generator-container');
    panel.render();
    assert.match(container.innerHTML, /Apply to Voice Sheet/);
    assert.doesNotMatch(container.innerHTML, /Übernehmen/);
  });

  test('getArchetypeIcon answers from the archetype table', () => {
    const panel = makePanel();
    assert.equal(panel.getArchetypeIcon('robot'), '🤖');
    assert.equal(panel.getArchetypeIcon('ghost'), '🎭');
  });
});

describe('copying the prompt', () => {
  test('the label returns two seconds after the last press', (context) => {
    context.mock.timers.enable({ apis: ['setTimeout'] });
    const copied = [];
    const panel = makePanel({ writeClipboard: (text) => copied.push(text) });
    panel.render();
    const copyButton = container.ids['voice-gen-copy-btn'];
    assert.equal(copyButton.textContent, '📋 Copy');

    copyButton.fire('click');
    assert.deepEqual(copied, [START_PROMPT]);
    assert.equal(copyButton.textContent, '✓ Copied!');
    context.mock.timers.tick(1500);
    copyButton.fire('click');
    context.mock.timers.tick(1000);
    assert.equal(copyButton.textContent, '✓ Copied!', 'first press must not reset the label early');
    context.mock.timers.tick(1000);
    assert.equal(copyButton.textContent, '📋 Copy');
  });

  test('the German label comes back in German', (context) => {
    context.mock.timers.enable({ apis: ['setTimeout'] });
    const panel = makePanel({ getLanguage: () => 'de' });
    panel.render();
    const copyButton = container.ids['voice-gen-copy-btn'];
    copyButton.fire('click');
    assert.equal(copyButton.textContent, '✓ Kopiert!');
    context.mock.timers.tick(2000);
    assert.equal(copyButton.textContent, '📋 Kopieren');
  });

  const clipboards = [
    ['a refused write', { clipboard: { writeText: () => Promise.reject(new Error('denied')) } }],
    ['a throwing write', { clipboard: { writeText: () => { throw new Error('no focus'); } } }],
    ['no clipboard at all', {}],
  ];
  for (const [name, navigatorValue] of clipboards) {
    test(`${name} still shows the confirmation`, async (context) => {
      context.mock.timers.enable({ apis: ['setTimeout'] });
      const saved = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
      Object.defineProperty(globalThis, 'navigator', { value: navigatorValue, configurable: true, writable: true });
      try {
        const panel = new VoiceDesignPromptGenerator('voice-generator-container', { getLanguage: () => 'en' });
        panel.render();
        container.ids['voice-gen-copy-btn'].fire('click');
        assert.equal(container.ids['voice-gen-copy-btn'].textContent, '✓ Copied!');
        await new Promise((resolve) => setImmediate(resolve));
      } finally {
        if (saved) {
          Object.defineProperty(globalThis, 'navigator', saved);
        } else {
          delete globalThis.navigator;
        }
      }
    });
  }
});
