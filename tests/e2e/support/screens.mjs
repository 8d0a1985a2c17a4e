// Every screen and dialog of the page, each reached from a fresh load of one
// shared library, for the tests that look at all of them (the German walk and
// the accessibility checks). A screen is { name, open(page) }; open() leaves
// the page showing that screen.

import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { waitForMainScreen } from './page-helpers.mjs';

// German prompts in the library, so that library text is never mistaken for
// an English interface text.
export const SCREENS_LIBRARY = Object.freeze({
  characters: [
    {
      name: 'Vicki',
      shortPrompt: 'Junge Frau, rote Haare, grüne Augen',
      foundation: ['held.png'],
      angles: ['vorne.png', 'links.png'],
      voice: { voiceId: 'vc_1234567890abcdef' },
    },
    { name: 'Arko' },
  ],
  locations: [{ name: 'Kapella' }],
  projects: [{ name: 'Erwachen', personen: ['Vicki'], orte: ['Kapella'], shots: ['szene.png'], videos: ['anfang.mp4'] }],
});

// Two entries of one minute, so the history menu shows its numbering.
export async function writePromptHistory(root) {
  const meta = {
    name: 'Vicki',
    shortPrompt: SCREENS_LIBRARY.characters[0].shortPrompt,
    personen: [],
    orte: [],
    promptHistory: [
      { prompt: 'Frau mit roten Haaren', timestamp: '2026-12-15 10:15' },
      { prompt: 'Frau', timestamp: '2026-12-15 10:15' },
    ],
  };
  await writeFile(path.join(root, 'Characters', 'Vicki', '_meta.json'), JSON.stringify(meta, null, 2));
}

async function openTab(page, kind) {
  await page.locator(`.nav-tab[data-tab="${kind}"]`).click();
  await page.locator(`.nav-tab.active[data-tab="${kind}"]`).waitFor();
}

async function openItem(page, kind, name) {
  await openTab(page, kind);
  await page.locator(`#cards-container .card[data-name="${name}"]`).click();
  const view = kind === 'projekte' ? '#project-detail-view' : '#detail-view';
  await page.locator(`${view}:not(.hidden)`).waitFor();
}

async function openSection(page, section) {
  await page.locator(`.pane-nav-btn[data-section="${section}"]`).click();
  await page.locator(`#section-${section}.active`).waitFor();
}

async function openDialog(page, button, dialog) {
  await page.locator(button).click();
  await page.locator(`${dialog}.active`).waitFor();
  // The box slides in; its final place is what is checked.
  await page.waitForFunction(
    (selector) => getComputedStyle(document.querySelector(`${selector} .modal`)).transform === 'none'
      || getComputedStyle(document.querySelector(`${selector} .modal`)).transform === 'matrix(1, 0, 0, 1, 0, 0)',
    dialog,
  );
}

async function openVoiceSetup(page) {
  await openItem(page, 'personen', 'Arko');
  await openSection(page, 'voice');
  await page.locator('#voice-setup-mode:not(.hidden)').waitFor();
}

export const SCREENS = Object.freeze([
  { name: 'characters grid', open: async () => {} },
  { name: 'locations grid', open: (page) => openTab(page, 'orte') },
  { name: 'projects grid', open: (page) => openTab(page, 'projekte') },
  {
    name: 'character foundation, edit mode with the prompt history',
    open: async (page) => {
      await openItem(page, 'personen', 'Vicki');
      await page.locator('#foundation-edit-mode:not(.hidden)').waitFor();
      await page.locator('#history-btn').click();
      await page.locator('#history-menu:not(.hidden) .history-item').first().waitFor();
    },
  },
  {
    name: 'character foundation, set-up steps',
    open: async (page) => {
      await openItem(page, 'personen', 'Arko');
      await page.locator('#foundation-setup-mode:not(.hidden)').waitFor();
      await page.locator('.prompt-template summary').click();
    },
  },
  {
    name: 'character angles',
    open: async (page) => {
      await openItem(page, 'personen', 'Vicki');
      await openSection(page, 'angles');
    },
  },
  {
    name: 'empty shots',
    open: async (page) => {
      await openItem(page, 'personen', 'Arko');
      await openSection(page, 'shots');
    },
  },
  {
    name: 'voice set-up',
    open: async (page) => {
      await openVoiceSetup(page);
      await page.locator('#section-voice details.setup-optional summary').click();
    },
  },
  {
    name: 'voice with speech preview',
    open: async (page) => {
      await openItem(page, 'personen', 'Vicki');
      await openSection(page, 'voice');
      await page.locator('#voice-tts-mode:not(.hidden)').waitFor();
      await page.locator('#section-voice details.tts-advanced summary').click();
    },
  },
  {
    name: 'related projects',
    open: async (page) => {
      await openItem(page, 'personen', 'Vicki');
      await openSection(page, 'projects');
    },
  },
  {
    name: 'location foundation',
    open: async (page) => {
      await openItem(page, 'orte', 'Kapella');
      await page.locator('#foundation-setup-mode:not(.hidden)').waitFor();
    },
  },
  { name: 'project view', open: (page) => openItem(page, 'projekte', 'Erwachen') },
  { name: 'new character dialog', open: (page) => openDialog(page, '.card.add-new', '#person-modal') },
  {
    name: 'new location dialog',
    open: async (page) => {
      await openTab(page, 'orte');
      await openDialog(page, '.card.add-new', '#location-modal');
    },
  },
  {
    name: 'new project dialog',
    open: async (page) => {
      await openTab(page, 'projekte');
      await openDialog(page, '.card.add-new', '#project-modal');
    },
  },
  {
    name: 'edit project dialog',
    open: async (page) => {
      await openItem(page, 'projekte', 'Erwachen');
      await openDialog(page, '#edit-project-btn', '#project-modal');
    },
  },
  { name: 'settings dialog', open: (page) => openDialog(page, '#settings-btn', '#settings-modal') },
  {
    name: 'appearance prompt generator',
    open: async (page) => {
      await openDialog(page, '.card.add-new', '#person-modal');
      await openDialog(page, '#open-prompt-generator-btn', '#prompt-generator-modal');
      // No preview service is reachable in the tests: the frame says so.
      await page.locator('#cpg-preview-unavailable:not([hidden])').waitFor();
    },
  },
  {
    name: 'location prompt generator',
    open: async (page) => {
      await openItem(page, 'orte', 'Kapella');
      await openDialog(page, '#open-appearance-generator-setup-btn', '#location-generator-modal');
    },
  },
  {
    name: 'voice design generator',
    open: async (page) => {
      await openVoiceSetup(page);
      await openDialog(page, '#open-voice-generator-btn', '#voice-generator-modal');
      await page.locator('#voice-generator-container .settings-summary').click();
    },
  },
  {
    name: 'edit prompt dialog',
    open: async (page) => {
      await openItem(page, 'personen', 'Vicki');
      await openDialog(page, '#edit-prompt-foundation-btn', '#edit-prompt-modal');
    },
  },
  {
    name: 'image viewer',
    open: async (page) => {
      await openItem(page, 'personen', 'Vicki');
      await openSection(page, 'angles');
      await page.locator('#angles-gallery .gallery-item').first().click();
      await page.locator('#lightbox.active').waitFor();
    },
  },
]);

// A fresh load of the page, then the screen. The new-item card is drawn
// before the library is read, so the wait is for a card of the library: the
// page's controls are wired by then.
export async function showScreen(page, url, screen) {
  await page.goto(url);
  await waitForMainScreen(page);
  await page.locator('#cards-container .card[data-name="Vicki"]').waitFor();
  await screen.open(page);
}
