// A library larger than the window: cards (and their images) far below the
// fold are not in the document until the user scrolls towards them, and the
// last card can be reached while the header and tabs stay in place.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const CHARACTER_COUNT = 150;

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-lazy-');
  const characters = Array.from({ length: CHARACTER_COUNT }, (_, index) => ({
    name: `Figure ${String(index).padStart(3, '0')}`,
    shortPrompt: `figure number ${index}`,
    foundation: ['hero.png'],
  }));
  await writeLibrary(root, { characters });
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('a library larger than the window', () => {
  test('only images near the viewport are fetched; scrolling reaches the last card', async () => {
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    const fetched = new Set();
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.startsWith('/asset/')) {
        fetched.add(request.url());
      }
    });
    await page.goto(server.url);
    await waitForMainScreen(page);
    await page.waitForLoadState('networkidle');
    assert.ok((await page.locator('.card:not(.add-new)').count()) < CHARACTER_COUNT / 2, 'only cards near the view exist');
    const fetchedAtStart = fetched.size;
    assert.ok(fetchedAtStart > 0, 'the visible cards load their images');
    assert.ok(fetchedAtStart < CHARACTER_COUNT / 2, `${fetchedAtStart} of ${CHARACTER_COUNT} images fetched before scrolling`);

    const headerTop = await page.locator('.header').evaluate((header) => header.getBoundingClientRect().top);
    await page.locator('main.main').evaluate((main) => {
      main.scrollTop = main.scrollHeight;
    });
    await page.locator('.card.add-new').waitFor({ state: 'visible' });
    const lastCard = page.locator('.card:not(.add-new)').last();
    await page.waitForFunction(() => {
      const images = document.querySelectorAll('.card:not(.add-new) img');
      const last = images[images.length - 1];
      return last.complete && last.naturalWidth > 0;
    });
    assert.ok(await lastCard.isVisible());
    assert.ok(fetched.size > fetchedAtStart, 'scrolling fetches the images that came into view');
    assert.equal(await page.locator('.header').evaluate((header) => header.getBoundingClientRect().top), headerTop);
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'the window itself never scrolls');
    await page.close();
  });
});
