// Loading the library: until the first scan answers the page says it is
// loading (and shows no cards), a scan that fails puts the demo library in
// place without a message, a slow scan shows the busy sign without blocking
// the page, and a refresh behind an open detail view redraws only the cards.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage, pageErrors } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { cardNames, openCard, shownParts, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-loading-');
  await writeLibrary(root, { characters: [{ name: 'Vicki', shortPrompt: 'red hair' }] });
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The commands a start may load the library with: the index's last known library, or
// (without one) the scan.
const FIRST_LOAD = ['library_snapshot', 'scan_structure'];

// Lets the test step into the answer of a command (or of any of a list) on its way to the page.
async function onCommand(page, command, handle) {
  const commands = Array.isArray(command) ? command : [command];
  await page.route('**/invoke', async (route) => {
    const { name } = JSON.parse(route.request().postData() ?? '{}');
    if (commands.includes(name)) {
      await handle(route);
    } else {
      await route.continue();
    }
  });
}

describe('loading the library', () => {
  const loadingTexts = [
    { language: 'en', text: 'Loading library…' },
    { language: 'de', text: 'Bibliothek wird geladen…' },
  ];
  for (const { language, text } of loadingTexts) {
    test(`${language}: until the first scan answers the page shows "${text}" and the busy sign, and no cards`, async () => {
      const page = await newPage(browser, null);
      await page.addInitScript((lang) => localStorage.setItem('morvaleth-language', lang), language);
      let release;
      const held = new Promise((resolve) => {
        release = resolve;
      });
      let scanAsked;
      const scanAskedFor = new Promise((resolve) => {
        scanAsked = resolve;
      });
      await onCommand(page, FIRST_LOAD, async (route) => {
        scanAsked();
        await held;
        await route.continue();
      });
      await page.goto(server.url);
      await scanAskedFor;
      await page.locator('#library-loading').waitFor();
      const waiting = await page.evaluate(() => ({
        text: document.getElementById('library-loading').textContent,
        busy: document.getElementById('refresh-btn').classList.contains('is-busy'),
        ariaBusy: document.querySelector('main.main').getAttribute('aria-busy'),
        cards: document.querySelectorAll('#cards-container .card').length,
      }));
      assert.deepEqual(waiting, { text, busy: true, ariaBusy: 'true', cards: 0 });

      release();
      await page.locator('#cards-container .card[data-name="Vicki"]').waitFor();
      await page.locator('#library-loading').waitFor({ state: 'hidden' });
      // A start from the index brings in the rest of the library and compares it with the
      // folders next, the button turning meanwhile: it stops once that is done.
      await page.waitForFunction(() => document.body.dataset.libraryInStep === 'true');
      await page.locator('#refresh-btn:not(.is-busy)').waitFor();
      assert.equal(await page.locator('main.main').getAttribute('aria-busy'), 'false');
      assert.deepEqual(pageErrors(page), []);
      await page.close();
    });
  }

  test('a failing scan shows the demo library, silently, under /dummy/path', async () => {
    const page = await newPage(browser, null);
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    });
    await onCommand(page, FIRST_LOAD, (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'No root folder set' }) }),
    );
    await page.goto(server.url);
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.querySelectorAll('.card:not(.add-new)').length === 2);
    assert.deepEqual(await cardNames(page), ['Arko', 'Vicki']);
    assert.equal(
      await page.locator('.card[data-name="Vicki"] .card-subtitle').textContent(),
      'Junge Frau, rote Haare, gruene Augen, sommerspross...',
    );
    await page.locator('#settings-btn').click();
    await page.locator('#settings-modal.active').waitFor();
    assert.equal(await page.locator('#current-folder-path').textContent(), '/dummy/path');
    assert.deepEqual(dialogs, []);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('a slow scan turns the refresh button until it answers, and the page stays usable', async () => {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.querySelectorAll('.card:not(.add-new)').length === 1);
    // A start from the index compares it with the folders next, the button turning meanwhile.
    await page.locator('#refresh-btn:not(.is-busy)').waitFor();

    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    await onCommand(page, 'scan_structure', async (route) => {
      await held;
      await route.continue();
    });
    await page.locator('#refresh-btn').click();
    await page.locator('#refresh-btn.is-busy').waitFor();
    assert.equal(await page.locator('main.main').getAttribute('aria-busy'), 'true');
    // Meanwhile the page still reacts.
    await page.locator('.nav-tab[data-tab="orte"]').click();
    await page.locator('.nav-tab.active[data-tab="orte"]').waitFor();
    release();
    await page.locator('#refresh-btn:not(.is-busy)').waitFor();
    assert.equal(await page.locator('main.main').getAttribute('aria-busy'), 'false');
    await page.close();
  });

  test('a refresh whose scan fails keeps the library shown and says why, in both languages', async () => {
    for (const [language, said] of [
      ['en', 'The library could not be read again, so it shows what it showed before: the disk is gone'],
      ['de', 'Die Bibliothek konnte nicht neu gelesen werden und zeigt weiter den letzten Stand: the disk is gone'],
    ]) {
      const page = await newPage(browser, null);
      await page.addInitScript((chosen) => localStorage.setItem('morvaleth-language', chosen), language);
      await page.goto(server.url);
      await waitForMainScreen(page);
      const before = await cardNames(page);
      await onCommand(page, 'scan_structure', (route) =>
        route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'the disk is gone' }) }),
      );
      await page.locator('#refresh-btn').click();
      await page.waitForFunction((text) => Array.from(document.querySelectorAll('.toast'), (toast) => toast.textContent).some((shown) => shown.includes(text)), said);
      await page.locator('#refresh-btn:not(.is-busy)').waitFor();
      assert.deepEqual(await cardNames(page), before, 'the library, not the demo');
      await page.close();
    }
  });

  test('refresh behind an open detail view keeps the view and brings the new card in behind it', async () => {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await openCard(page, 'Vicki');
    await writeLibrary(server.root, { characters: [{ name: 'Arrival' }] });
    await page.locator('#refresh-btn').click();
    await page.waitForFunction(() =>
      Array.from(document.querySelectorAll('#cards-container .card-title')).some((title) => title.textContent === 'Arrival'),
    );
    assert.deepEqual(await shownParts(page), ['main-app', 'detail-view'], 'the detail view stays');
    assert.equal(await page.locator('#detail-title').textContent(), 'Vicki');
    // The strip may already hold the new item (the disk's own news of it redraws the strip in
    // place), but it still marks the item shown.
    assert.equal(await page.locator('#thumbnail-list .pane-thumbnail.active').getAttribute('data-name'), 'Vicki');
    await page.locator('#back-btn').click();
    assert.deepEqual([...(await cardNames(page))].sort(), ['Arrival', 'Vicki']);
    await page.close();
    await rm(path.join(server.root, 'Characters', 'Arrival'), { recursive: true });
  });
});
