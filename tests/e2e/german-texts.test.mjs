// The page in German, screen by screen and dialog by dialog: no visible text,
// placeholder, tooltip or accessible name may still be the English one.
// Library texts, the prompts the generators compose (English on purpose) and
// the template's English example are left out.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { translations } from '../../ui/i18n.js';
import * as vocabulary from '../../ui/lib/avatar-builder/vocabulary.js';
import { keyToLabel } from '../../ui/lib/avatar-builder/enumeration.js';
import { describePanel, createPanelState } from '../../ui/lib/avatar-builder/panel-state.js';
import { panelText } from '../../ui/lib/avatar-builder/panel-texts.js';
import {
  ACCENT_SELECTS, GRID_SELECTS, PANEL_TEXTS,
} from '../../ui/lib/voice-generator/panel-texts.js';
import { ARCHETYPES, VOICE_OPTIONS } from '../../ui/lib/voice-generator/voice-options.js';
import { LOCATION_ASPECTS } from '../../ui/lib/location-builder/location-options.js';
import { locationPanelText } from '../../ui/lib/location-builder/panel-markup.js';
import { launchBrowser, newPage, screenshot } from './support/browser.mjs';
import { startFakeUpdateServer } from './support/fake-update-server.mjs';
import { SCREENS, SCREENS_LIBRARY, showScreen, writePromptHistory } from './support/screens.mjs';
import { startKeyring } from './support/keyring.mjs';
import { startServer } from './support/server.mjs';
import { writeLibrary } from './support/library.mjs';

// Words of English that no German text of the page uses; a text holding one
// of them was missed by the translation.
const ENGLISH_WORDS = [
  'the', 'your', 'and', 'with', 'for', 'to', 'of', 'here', 'open', 'generate', 'save', 'copy', 'edit', 'upload',
  'enter', 'paste', 'create', 'drop', 'add', 'image', 'images', 'settings', 'voice', 'no', 'yet', 'click', 'back',
  'close', 'cancel', 'show', 'hide', 'replace', 'play', 'download', 'speech', 'description', 'character',
  'characters', 'location', 'locations', 'angles', 'shots', 'foundation', 'check', 'available', 'language',
  'folder', 'history', 'previous', 'next', 'reveal', 'apply', 'custom', 'randomize', 'generated', 'negative',
  'body', 'face', 'style', 'preview', 'prompt history',
];

// Names of products and services, which stay as they are.
const NAMES = ['ElevenLabs', 'ChatGPT', 'Claude', 'Freepik', 'Midjourney', 'Higgsfield', 'Morvaleth Figurarium', 'Voice Design', 'Voice-ID'];

function differing(pairs) {
  return pairs.filter(([english, german]) => english !== german).map(([english]) => english);
}

// Every English text the page or its panels can show, where German differs.
function englishTexts() {
  const texts = differing(Object.keys(translations.en).map((key) => [translations.en[key], translations.de[key]]));
  const panel = (language) => describePanel(createPanelState(), language);
  const [en, de] = [panel('en'), panel('de')];
  en.tabs.forEach((tab, index) => {
    texts.push(...differing([[tab.label, de.tabs[index].label]]));
    tab.sections.forEach((section, sectionIndex) => {
      const germanSection = de.tabs[index].sections[sectionIndex];
      texts.push(...differing([[section.title, germanSection.title]]));
      section.controls.forEach((control, controlIndex) => {
        texts.push(...differing([[control.label, germanSection.controls[controlIndex].label]]));
      });
    });
  });
  for (const key of ['previewNote', 'randomize', 'customLabel', 'customPlaceholder', 'promptHeading', 'negativeLabel',
    'copy', 'apply', 'bodyNote', 'fantasyNote', 'fantasyTip', 'previewUnavailable', 'previewAlt']) {
    texts.push(...differing([[panelText('en', key), panelText('de', key)]]));
  }
  for (const enumeration of Object.values(vocabulary)) {
    if (enumeration && typeof enumeration === 'object' && !(enumeration instanceof Map) && Object.isFrozen(enumeration)) {
      for (const key of Object.keys(enumeration)) {
        texts.push(...differing([[keyToLabel(key), vocabulary.optionLabel(key, 'de')]]));
      }
    }
  }
  texts.push(...differing(Object.keys(PANEL_TEXTS.en).map((key) => [PANEL_TEXTS.en[key], PANEL_TEXTS.de[key]])));
  texts.push(...differing([...GRID_SELECTS, ...ACCENT_SELECTS, ...ARCHETYPES].map((entry) => [entry.en, entry.de])));
  for (const options of Object.values(VOICE_OPTIONS)) {
    texts.push(...differing(options.map((entry) => [entry.en, entry.de])));
  }
  for (const aspect of LOCATION_ASPECTS) {
    texts.push(...differing([[aspect.en, aspect.de], ...aspect.options.map((entry) => [entry.en, entry.de])]));
  }
  for (const key of ['customLabel', 'customPlaceholder', 'promptHeading', 'apply']) {
    texts.push(...differing([[locationPanelText('en', key), locationPanelText('de', key)]]));
  }
  return new Set(texts.map((text) => text.trim()).filter((text) => text !== ''));
}

// What a user sees or hears on the screen as it is: visible text nodes, and the
// placeholders, tooltips, accessible names and option texts of visible elements.
function visibleTexts() {
  const skipped = [
    '.card-title', '.card-subtitle', '#detail-title', '#project-title', '.prompt-display', '.tag', '.checkbox-item',
    '.history-item-text', '.folder-path', '.video-tile-name', '#invariants-prompt-template', '#cpg-prompt-text',
    '#cpg-negative-prompt-text', '#voice-id-short', '.pane-nav-badge', '.setup-step-number', 'script', 'style',
    '#settings-language-select', '.pane-thumbnail', '#generated-voice-prompt', '#lpg-prompt-text',
  ].join(', ');
  const seen = (element) => element.checkVisibility({ opacityProperty: true, visibilityProperty: true });
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    const text = node.textContent.trim();
    if (text !== '' && !element.closest(skipped) && element.tagName !== 'OPTION' && seen(element)) {
      found.push({ where: element.outerHTML.slice(0, 120), text });
    }
  }
  for (const element of document.body.querySelectorAll('*')) {
    if (element.closest(skipped) || !seen(element)) {
      continue;
    }
    for (const attribute of ['placeholder', 'title', 'aria-label', 'alt']) {
      const value = element.getAttribute(attribute)?.trim();
      if (value) {
        found.push({ where: `${element.tagName.toLowerCase()}[${attribute}]#${element.id}`, text: value });
      }
    }
    if (element.tagName === 'SELECT') {
      for (const option of element.options) {
        found.push({ where: `option of #${element.id || element.dataset.field || element.dataset.key}`, text: option.text.trim() });
      }
    }
  }
  return found;
}

// Emoji, arrows and marks around a text are not words.
function bare(text) {
  return text.replace(/[^\p{L}\p{N}\s'’.,:;!?()/-]/gu, '').replace(/\s+/g, ' ').trim();
}

function stillEnglish(text, english) {
  if (english.has(text) || english.has(bare(text))) {
    return true;
  }
  let rest = ` ${bare(text)} `;
  for (const name of NAMES) {
    rest = rest.split(name).join(' ');
  }
  return ENGLISH_WORDS.some((word) => new RegExp(`(^|[\\s(])${word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}([\\s).,:!?]|$)`, 'i').test(rest));
}

let server;
let updates;
let keyring;
let browser;

before(async () => {
  updates = await startFakeUpdateServer();
  // A keyring, as on a desktop: without one the settings dialog shows the credential
  // store's own (English) error, which is the host's text, not the page's.
  keyring = await startKeyring();
  server = await startServer({ env: { FIGURARIUM_UPDATE_URL: updates.url, ...keyring.env } });
  await writeLibrary(server.root, SCREENS_LIBRARY);
  await writePromptHistory(server.root);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await updates?.stop();
  await keyring?.stop();
});

async function germanPage() {
  const page = await newPage(browser, null, { width: 1280, height: 900 });
  await page.addInitScript(() => localStorage.setItem('morvaleth-language', 'de'));
  page.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  return page;
}

describe('the page in German', () => {
  const english = englishTexts();

  test('the table of English texts the walk compares with is complete enough to mean something', () => {
    for (const text of ['Open Folder', 'Generate Character Description', 'Randomize', 'Gender', 'Character Archetype', 'Male']) {
      assert.ok(english.has(text), text);
    }
    assert.ok(stillEnglish('📋 Copy Prompt', english));
    assert.ok(stillEnglish('Drop image here or click to upload', english));
    assert.ok(!stillEnglish('Ordner öffnen', english));
    assert.ok(!stillEnglish('Voice Design von ElevenLabs öffnen ↗', english));
  });

  for (const screen of SCREENS) {
    test(`${screen.name} shows no English text`, async () => {
      const page = await germanPage();
      try {
        await showScreen(page, server.url, screen);
        await screenshot(page, `german-${screen.name.replace(/\W+/g, '-')}`);
        const leftovers = (await page.evaluate(visibleTexts)).filter(({ text }) => stillEnglish(text, english));
        assert.deepEqual(leftovers, []);
      } finally {
        await page.close();
      }
    });
  }

  test('the update dialog shows no English text', async () => {
    updates.answer(200, { version: '9.9.9', releaseNotes: 'Neue Funktionen', downloadUrl: 'https://example.invalid/' });
    const page = await germanPage();
    try {
      await page.goto(server.url);
      await page.locator('#update-modal').waitFor();
      const leftovers = (await page.evaluate(visibleTexts)).filter(({ text }) => stillEnglish(text, english));
      assert.deepEqual(leftovers, []);
      assert.equal(await page.locator('#update-modal .modal-title').textContent(), 'Update verfügbar');
    } finally {
      updates.answer(200, { version: '0.2.0' });
      await page.close();
    }
  });

  test('the welcome screen shows no English text', async () => {
    const welcome = await startServer({ noRoot: true });
    const page = await germanPage();
    try {
      await page.goto(welcome.url);
      await page.locator('#welcome-screen:not(.hidden)').waitFor();
      const leftovers = (await page.evaluate(visibleTexts)).filter(({ text }) => stillEnglish(text, english));
      assert.deepEqual(leftovers, []);
      assert.equal(await page.locator('html').getAttribute('lang'), 'de');
    } finally {
      await page.close();
      await welcome.stop();
    }
  });
});
