// Every screen and dialog, in English and in German, checked by axe-core for
// the WCAG A and AA rules: no serious or critical finding (contrast, names of
// buttons and fields, roles of dialogs and tabs). The pages ask for reduced
// motion, which the theme honours, so no check sees a half-faded dialog.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { AxeBuilder } from '@axe-core/playwright';

import { launchBrowser, newPage } from './support/browser.mjs';
import { startFakeUpdateServer } from './support/fake-update-server.mjs';
import { writeLibrary } from './support/library.mjs';
import { SCREENS, SCREENS_LIBRARY, showScreen, writePromptHistory } from './support/screens.mjs';
import { startServer } from './support/server.mjs';

const WCAG_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
const BLOCKING = new Set(['serious', 'critical']);

let server;
let updates;
let browser;

before(async () => {
  updates = await startFakeUpdateServer();
  server = await startServer({ env: { FIGURARIUM_UPDATE_URL: updates.url } });
  await writeLibrary(server.root, SCREENS_LIBRARY);
  await writePromptHistory(server.root);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await updates?.stop();
});

async function pageIn(language) {
  const page = await newPage(browser, null, { width: 1280, height: 900 });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.addInitScript((lang) => localStorage.setItem('morvaleth-language', lang), language);
  page.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  return page;
}

// The findings that block, each with the elements it names, readable in a
// failed assertion.
async function blockingFindings(page) {
  const results = await new AxeBuilder({ page }).withTags(WCAG_TAGS).analyze();
  return results.violations
    .filter((violation) => BLOCKING.has(violation.impact))
    .map((violation) => ({
      rule: violation.id,
      impact: violation.impact,
      elements: violation.nodes.map((node) => `${node.target.join(' ')}: ${node.failureSummary}`),
    }));
}

for (const language of ['en', 'de']) {
  describe(`accessibility in ${language === 'en' ? 'English' : 'German'}`, () => {
    for (const screen of SCREENS) {
      test(`${screen.name} has no serious or critical finding`, async () => {
        const page = await pageIn(language);
        try {
          await showScreen(page, server.url, screen);
          assert.deepEqual(await blockingFindings(page), []);
        } finally {
          await page.close();
        }
      });
    }

    test('the update dialog has no serious or critical finding', async () => {
      updates.answer(200, { version: '9.9.9', releaseNotes: 'Notes', downloadUrl: 'https://example.invalid/' });
      const page = await pageIn(language);
      try {
        await page.goto(server.url);
        await page.locator('#update-modal').waitFor();
        assert.deepEqual(await blockingFindings(page), []);
      } finally {
        updates.answer(200, { version: '0.2.0' });
        await page.close();
      }
    });

    test('the welcome screen has no serious or critical finding', async () => {
      const welcome = await startServer({ noRoot: true });
      const page = await pageIn(language);
      try {
        await page.goto(welcome.url);
        await page.locator('#welcome-screen:not(.hidden)').waitFor();
        assert.deepEqual(await blockingFindings(page), []);
      } finally {
        await page.close();
        await welcome.stop();
      }
    });
  });
}

describe('motion', () => {
  test('with reduced motion asked for, dialogs appear without sliding and cards do not lift', async () => {
    const page = await pageIn('en');
    try {
      await page.goto(server.url);
      await page.locator('#cards-container .card[data-name="Vicki"]').hover();
      const durations = await page.evaluate(() => ({
        card: getComputedStyle(document.querySelector('.card[data-name="Vicki"]')).transitionDuration,
        cardTransform: getComputedStyle(document.querySelector('.card[data-name="Vicki"]')).transform,
        dialog: getComputedStyle(document.querySelector('#person-modal .modal')).transform,
      }));
      assert.deepEqual(durations, { card: '1e-05s', cardTransform: 'none', dialog: 'none' });
    } finally {
      await page.close();
    }
  });
});
