// A location's detail view speaks of a location, a character's of a
// character, in both languages; a location's description button opens the
// location builder, never the appearance builder, which describes people.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, screenshot } from './support/browser.mjs';
import { openApp, openItem, readMeta, startLibraryServer } from './support/actions-support.mjs';

let server;
let browser;

// The new-item card shows before the library is read; a card of the library
// shows once the page's controls are wired.
async function openLoaded(options) {
  const opened = await openApp(browser, server, options);
  await opened.page.locator('#cards-container .card[data-name="Vicki"]').waitFor();
  return opened;
}

before(async () => {
  server = await startLibraryServer({ characters: [{ name: 'Vicki' }], locations: [{ name: 'Kapella' }] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function foundationWording(page) {
  return page.evaluate(() => ({
    title: document.getElementById('describe-step-title').textContent,
    text: document.getElementById('describe-step-text').textContent,
    help: document.getElementById('describe-step-help').title,
    imageHelp: document.getElementById('image-step-help').title,
    heroIcon: document.getElementById('hero-placeholder-icon').textContent,
    template: document.getElementById('invariants-prompt-template').textContent.split('\n')[0],
  }));
}

const EXPECTED = {
  en: {
    location: {
      title: 'Generate Location Description',
      text: "Describe your location's look for AI image generation",
      help: 'Describe your location in detail: setting, era, time of day, weather, light and mood. '
        + 'This description will be used to generate a consistent image.',
      imageHelp: 'Use your location description to generate an image. Choose a wide, clear view and even lighting, without people.',
      heroIcon: '📍',
      template: 'Analyze this image of a place and make a list of its visual invariants.',
    },
    character: {
      title: 'Generate Character Description',
      text: "Describe your character's appearance for AI image generation",
      help: "Describe your character's look in detail. This description will be used to generate a consistent image.",
      imageHelp: 'Use your character description to generate an image. Choose neutral pose, natural lighting, simple background.',
      heroIcon: '👤',
      template: 'Analyze this photo and make a list of its visual invariants.',
    },
  },
  de: {
    location: {
      title: 'Beschreibung des Ortes erzeugen',
      text: 'Beschreibe das Aussehen deines Ortes für die KI-Bilderzeugung',
      help: 'Beschreibe deinen Ort genau: Schauplatz, Epoche, Tageszeit, Wetter, Licht und Stimmung. '
        + 'Aus dieser Beschreibung entsteht ein einheitliches Bild.',
      imageHelp: 'Erzeuge mit der Beschreibung deines Ortes ein Bild. Wähle eine weite, klare Ansicht, gleichmäßiges Licht und keine Menschen.',
      heroIcon: '📍',
      template: 'Analysiere dieses Bild eines Ortes und erstelle eine Liste visueller Invarianten.',
    },
    character: {
      title: 'Beschreibung der Person erzeugen',
      text: 'Beschreibe das Aussehen deiner Person für die KI-Bilderzeugung',
      help: 'Beschreibe das Aussehen deiner Person genau. Aus dieser Beschreibung entsteht ein einheitliches Bild.',
      imageHelp: 'Erzeuge mit der Beschreibung deiner Person ein Bild. Wähle eine neutrale Pose, natürliches Licht und einen schlichten Hintergrund.',
      heroIcon: '👤',
      template: 'Analysiere dieses Foto und erstelle eine Liste visueller Invarianten.',
    },
  },
};

describe('each kind of item speaks for itself', () => {
  for (const language of ['en', 'de']) {
    test(`location, then character, then location again (${language})`, async () => {
      const { page } = await openLoaded({ language });
      try {
        await openItem(page, 'orte', 'Kapella');
        assert.deepEqual(await foundationWording(page), EXPECTED[language].location);
        await screenshot(page, `location-foundation-${language}`);

        // The thumbnail strip and the tabs both reach the other kind; the texts follow.
        await openItem(page, 'personen', 'Vicki');
        assert.deepEqual(await foundationWording(page), EXPECTED[language].character);
        await openItem(page, 'orte', 'Kapella');
        assert.deepEqual(await foundationWording(page), EXPECTED[language].location);
      } finally {
        await page.close();
      }
    });
  }

  test('switching the language while a location is open keeps the location wording', async () => {
    const { page } = await openLoaded({ language: 'en' });
    try {
      await openItem(page, 'orte', 'Kapella');
      await page.locator('#settings-btn').click();
      await page.locator('#settings-modal.active').waitFor();
      await page.locator('#settings-language-select').selectOption('de');
      assert.deepEqual(await foundationWording(page), EXPECTED.de.location);
    } finally {
      await page.close();
    }
  });

  test('the description button of a location opens the location builder, whose prompt becomes the short prompt', async () => {
    const { page } = await openLoaded({ language: 'de' });
    try {
      await openItem(page, 'orte', 'Kapella');
      await page.locator('#open-appearance-generator-setup-btn').click();
      await page.locator('#location-generator-modal.active').waitFor();
      assert.equal(await page.locator('#prompt-generator-modal.active').count(), 0);
      assert.equal(await page.locator('label[for="lpg-timeOfDay"]').textContent(), 'Tageszeit');
      await page.locator('#lpg-setting').selectOption('spaceship');
      await page.locator('#lpg-weather').selectOption('fog');
      await page.locator('#lpg-custom-text').fill('red warning lamps');
      const expected = 'the interior of a spaceship, thick fog, red warning lamps, '
        + 'wide establishing shot, no people, highly detailed environment, cinematic composition';
      assert.equal(await page.locator('#lpg-prompt-text').inputValue(), expected);
      await screenshot(page, 'location-generator-de');
      await page.locator('#lpg-apply-btn').click();
      await page.locator('#location-generator-modal:not(.active)').waitFor({ state: 'attached' });
      await page.waitForFunction(() => document.getElementById('setup-short-prompt').value !== '');
      assert.equal((await readMeta(server, 'orte', 'Kapella')).shortPrompt, expected);

      // A character still gets the appearance builder.
      await openItem(page, 'personen', 'Vicki');
      await page.locator('#open-appearance-generator-setup-btn').click();
      await page.locator('#prompt-generator-modal.active').waitFor();
      assert.equal(await page.locator('#location-generator-modal.active').count(), 0);
    } finally {
      await page.close();
    }
  });

  test('copying the template copies the location one', async () => {
    const { page } = await openLoaded({ language: 'en' });
    try {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await openItem(page, 'orte', 'Kapella');
      await page.locator('.prompt-template summary').click();
      await page.locator('#copy-invariants-prompt-btn').click();
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.match(copied, /^Analyze this image of a place/);
      assert.match(copied, /narrow steel corridor/);
    } finally {
      await page.close();
    }
  });
});
