// The page opened without any host (an ordinary browser during development):
// no bridge global, so it runs on its built-in demo library.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { badges, cardNames, openCard, shownParts, switchToTab, waitForMainScreen } from './support/page-helpers.mjs';
import { startStaticServer } from './support/static-server.mjs';

const UI_DIR = process.env.FIGURARIUM_UI_DIR ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');

let server;
let browser;

before(async () => {
  server = await startStaticServer(UI_DIR);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openDemoPage(size) {
  const page = await newPage(browser, server.url, size);
  await waitForMainScreen(page);
  return page;
}

describe('demo mode without a host', () => {
  test('shows the demo library on all three tabs, without any message', async () => {
    const page = await openDemoPage();
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    });
    assert.deepEqual(await shownParts(page), ['main-app', 'home-view']);
    assert.deepEqual(await cardNames(page), ['Arko', 'Vicki']);
    assert.equal(
      await page.locator('.card[data-name="Vicki"] .card-subtitle').textContent(),
      'Junge Frau, rote Haare, gruene Augen, sommerspross...',
    );
    assert.equal(await page.locator('.card.add-new').textContent(), '+New Character');
    await screenshot(page, 'demo-characters-1200x800');

    await switchToTab(page, 'orte');
    assert.deepEqual(await cardNames(page), ['Raumschiff Kapella']);
    assert.equal(await page.locator('.card.add-new').textContent(), '+New Location');

    await switchToTab(page, 'projekte');
    assert.deepEqual(await cardNames(page), ['Vickis Erwachen']);
    assert.equal(await page.locator('.card[data-name="Vickis Erwachen"] .card-subtitle').textContent(), '');
    assert.equal(await page.locator('.card.add-new').textContent(), '+New Project');

    assert.deepEqual(dialogs, []);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });

  test('a demo project shows its videos and member tags, and a tag opens the character', async () => {
    const page = await openDemoPage();
    await switchToTab(page, 'projekte');
    await openCard(page, 'Vickis Erwachen', '#project-detail-view');
    assert.equal(await page.locator('#project-title').textContent(), 'Vickis Erwachen');
    assert.deepEqual(await page.locator('#videos-list .gallery-item').allTextContents(), ['🎬intro.mp4', '🎬scene1.mov']);
    assert.equal(await page.locator('#project-shots-gallery .empty-state').textContent(), 'No images available');
    assert.deepEqual(await page.locator('#project-persons-tags .tag').allTextContents(), ['Vicki']);
    assert.deepEqual(await page.locator('#project-locations-tags .tag').allTextContents(), ['Raumschiff Kapella']);
    await screenshot(page, 'demo-project-1200x800');

    await page.locator('#project-persons-tags .tag').click();
    await page.locator('#detail-view:not(.hidden)').waitFor();
    assert.equal(await page.locator('.nav-tab.active').getAttribute('data-tab'), 'personen');
    assert.equal(await page.locator('#detail-title').textContent(), 'Vicki');
    assert.deepEqual(await badges(page), { foundation: '0', angles: '0', shots: '0', voice: '—', projects: '1' });
    await page.close();
  });

  test('asking for a folder shows the demo notice and keeps the demo library', async () => {
    const page = await openDemoPage();
    await page.locator('#settings-btn').click();
    await page.locator('#settings-modal.active').waitFor();
    assert.equal(await page.locator('#current-folder-path').textContent(), '/dummy/path');
    const notice = new Promise((resolve) => {
      page.once('dialog', (dialog) => {
        resolve(dialog.message());
        dialog.accept();
      });
    });
    await page.locator('#change-folder-btn').click();
    assert.match(await notice, /demo/i);
    await page.locator('#settings-modal.active').waitFor();
    assert.equal(await page.locator('#current-folder-path').textContent(), '/dummy/path');
    await page.keyboard.press('Escape');
    await page.locator('#settings-modal.active').waitFor({ state: 'detached' });
    assert.deepEqual(await cardNames(page), ['Arko', 'Vicki']);
    await page.close();
  });
});
