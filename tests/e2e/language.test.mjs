// Switching the interface language in the settings dialog, and the choice
// surviving a reload.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage, screenshot } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { openCard, switchToTab, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-language-');
  await writeLibrary(root, {
    characters: [{ name: 'Vicki', shortPrompt: 'red hair' }],
    projects: [{ name: 'Awakening', personen: ['Vicki'] }],
  });
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function chooseLanguage(page, lang) {
  await page.locator('#settings-btn').click();
  await page.locator('#settings-modal.active').waitFor();
  await page.locator('#settings-language-select').selectOption(lang);
  await page.locator('#settings-modal .modal-cancel').click();
  await page.locator('#settings-modal.active').waitFor({ state: 'detached' });
}

function texts(page) {
  return page.evaluate(() => ({
    tabs: Array.from(document.querySelectorAll('.nav-tab .nav-tab-label'), (tab) => tab.textContent),
    newCard: document.querySelector('.card.add-new span:not(.icon)')?.textContent,
    refreshTooltip: document.getElementById('refresh-btn').title,
    folderTooltip: document.querySelector('.nav-folder-btn[data-folder="characters"]').title,
    selectFolder: document.getElementById('select-folder-btn').textContent,
    back: document.getElementById('back-btn').textContent,
    projectBack: document.getElementById('project-back-btn').textContent,
    noHeroImage: document.querySelector('#hero-placeholder p').textContent,
    voiceLabel: document.querySelector('#nav-voice .pane-nav-label').textContent,
    voiceTooltip: document.getElementById('nav-voice').title,
    namePlaceholder: document.getElementById('person-name').placeholder,
    promptGeneratorTitle: document.querySelector('#prompt-generator-modal .modal-title').textContent,
  }));
}

describe('interface language', () => {
  test('German applies at once, to tooltips and generator titles too, and survives a reload', async () => {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    assert.deepEqual((await texts(page)).tabs, ['Characters', 'Locations', 'Projects']);

    await chooseLanguage(page, 'de');
    const german = {
      tabs: ['Personen', 'Orte', 'Projekte'],
      newCard: 'Neue Person',
      refreshTooltip: 'Aktualisieren',
      folderTooltip: 'Ordner „Personen“ öffnen',
      selectFolder: 'Ordner auswählen',
      back: '← Zurück',
      projectBack: '← Zurück',
      noHeroImage: 'Kein Bild',
      voiceLabel: 'Stimme',
      voiceTooltip: 'Stimme',
      namePlaceholder: 'z. B. Vicki',
      promptGeneratorTitle: 'Prompt-Generator für Personen',
    };
    assert.deepEqual(await texts(page), german);
    assert.equal(await page.evaluate(() => localStorage.getItem('morvaleth-language')), 'de');
    await screenshot(page, 'language-german-1200x800');

    await page.reload();
    await waitForMainScreen(page);
    assert.deepEqual(await texts(page), german, 'the stored choice applies at start');
    await page.close();
  });

  test('a change while a detail view is open shows in its section title at the next switch', async () => {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await openCard(page, 'Vicki');
    await page.locator('.pane-nav-btn[data-section="voice"]').click();
    assert.equal(await page.locator('#content-section-title').textContent(), 'Voice');

    await chooseLanguage(page, 'de');
    assert.equal(await page.locator('#nav-voice .pane-nav-label').textContent(), 'Stimme');
    assert.equal(await page.locator('#content-section-title').textContent(), 'Voice');
    await page.locator('.pane-nav-btn[data-section="projects"]').click();
    assert.equal(await page.locator('#content-section-title').textContent(), 'Projekte');
    await page.locator('.pane-nav-btn[data-section="voice"]').click();
    assert.equal(await page.locator('#content-section-title').textContent(), 'Stimme');

    // Back to English; the tabs follow at once.
    await chooseLanguage(page, 'en');
    await page.locator('#back-btn').click();
    await switchToTab(page, 'projekte');
    assert.equal(await page.locator('.card.add-new span:not(.icon)').textContent(), 'New Project');
    await page.close();
  });

  test('a stored code other than en or de behaves as English', async () => {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await page.evaluate(() => localStorage.setItem('morvaleth-language', 'fr'));
    await page.reload();
    await waitForMainScreen(page);
    assert.deepEqual((await texts(page)).tabs, ['Characters', 'Locations', 'Projects']);
    await page.close();
  });
});
