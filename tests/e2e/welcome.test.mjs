// First start without a library root: the welcome screen, and choosing a
// folder through the host's folder picker.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { shownParts } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

let server;
let browser;

before(async () => {
  server = await startServer({ noRoot: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('start without a library root', () => {
  test('the welcome screen replaces the main screen once the root lookup answers', async () => {
    const page = await newPage(browser, server.url);
    await page.locator('#welcome-screen:not(.hidden)').waitFor();
    assert.deepEqual(await shownParts(page), ['welcome-screen', 'home-view']);
    assert.equal(await page.locator('.welcome-title').textContent(), 'Morvaleth Figurarium');
    assert.equal(await page.locator('#select-folder-btn').textContent(), 'Select Folder');
    assert.ok(await page.locator('.logo-img').evaluate((image) => image.complete && image.naturalWidth === 500));
    assert.deepEqual(pageErrors(page), []);
    await screenshot(page, 'welcome-1200x800');
    await page.close();
  });
});
