// A library of 10,000 characters: only the cards near the view exist, the
// grid keeps its height, place and focus across a detail view, the keyboard
// walks the cards, images come as prepared thumbnails of the size the box
// needs, an unreadable image shows a quiet tile, and the project dialog
// offers the 10,000 names with a filter.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { makeTempDir, pngBytes } from './support/library.mjs';
import { waitForMainScreen } from './support/page-helpers.mjs';
import { FIGURARIUM_BINARY, startServer } from './support/server.mjs';

const CHARACTER_COUNT = 10_000;
const nameOf = (index) => `Figure ${String(index).padStart(5, '0')}`;

// The cards come in the scan's order (the directory's), so the test asks the
// scanner for it: the names by position, and two heroes in the first row that
// are then made unreadable.
let order;
let unreadable;
const FIRST = () => order[0];
const LAST = () => order.at(-1);

async function scanOrder(dataHome) {
  const { stdout } = await promisify(execFile)(FIGURARIUM_BINARY, ['invoke', 'scan_structure'], {
    env: { PATH: process.env.PATH ?? '/usr/bin:/bin', XDG_DATA_HOME: dataHome, LANG: 'C.UTF-8' },
    maxBuffer: 64 * 1024 * 1024,
  });
  // The cards' order: by name, the page's default.
  return JSON.parse(stdout).personen.map((item) => item.name).sort(new Intl.Collator('en', { numeric: true }).compare);
}

// Folders are written directly (not through writeLibrary) so ten thousand of
// them take a second or two: a meta record and one small hero each.
async function writeBigLibrary(root) {
  const hero = pngBytes({ width: 32, height: 24 });
  for (const category of ['Characters', 'Locations', 'Projects']) {
    await mkdir(path.join(root, category), { recursive: true });
  }
  const writeOne = async (index) => {
    const name = nameOf(index);
    const foundation = path.join(root, 'Characters', name, 'Foundation');
    await mkdir(foundation, { recursive: true });
    const meta = { name, shortPrompt: `figure number ${index}`, personen: [], orte: [], promptHistory: [] };
    await writeFile(path.join(root, 'Characters', name, '_meta.json'), JSON.stringify(meta, null, 2));
    await writeFile(path.join(foundation, 'hero.png'), hero);
  };
  const batch = 200;
  for (let start = 0; start < CHARACTER_COUNT; start += batch) {
    await Promise.all(Array.from({ length: Math.min(batch, CHARACTER_COUNT - start) }, (_, offset) => writeOne(start + offset)));
  }
}

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-big-');
  await writeBigLibrary(root);
  server = await startServer({ root });
  order = await scanOrder(server.dataHome);
  assert.equal(order.length, CHARACTER_COUNT);
  unreadable = order.slice(1, 3);
  for (const name of unreadable) {
    await writeFile(path.join(root, 'Characters', name, 'Foundation', 'hero.png'), 'not an image');
  }
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openLibrary(options) {
  const page = await newPage(browser, null, options);
  const assetRequests = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith('/asset/')) {
      assetRequests.push(url);
    }
  });
  await page.goto(server.url);
  await waitForMainScreen(page);
  await page.locator(`#cards-container .card[data-name="${FIRST()}"]`).waitFor();
  return { page, assetRequests };
}

function documentFacts(page) {
  return page.evaluate(() => ({
    nodes: document.getElementsByTagName('*').length,
    cards: document.querySelectorAll('#cards-container .card').length,
    gridHeight: document.getElementById('cards-container').offsetHeight,
  }));
}

function mainScrollTop(page) {
  return page.locator('main.main').evaluate((main) => main.scrollTop);
}

function focusedCardName(page) {
  return page.evaluate(() => document.activeElement?.closest('#cards-container .card')?.dataset.name ?? null);
}

describe('a library of 10,000 characters', () => {
  test('only cards near the view exist; the end is reached by scrolling; back keeps the place and the focus', async () => {
    const { page } = await openLibrary();
    try {
      const atStart = await documentFacts(page);
      assert.ok(atStart.cards > 8 && atStart.cards < 120, `${atStart.cards} cards in the document`);
      assert.ok(atStart.gridHeight > 2400 * 250, `the grid is as tall as all rows (${atStart.gridHeight}px)`);

      await page.locator('main.main').evaluate((main) => {
        main.scrollTop = main.scrollHeight;
      });
      const lastCard = page.locator(`#cards-container .card[data-name="${LAST()}"]`);
      await lastCard.waitFor();
      await page.locator('#cards-container .card.add-new').waitFor();
      const atEnd = await documentFacts(page);
      assert.ok(atEnd.cards < 120, `${atEnd.cards} cards in the document at the end`);
      assert.ok(Math.abs(atEnd.nodes - atStart.nodes) < 400, `${atStart.nodes} nodes at the top, ${atEnd.nodes} at the end`);
      assert.equal(await page.locator(`#cards-container .card[data-name="${FIRST()}"]`).count(), 0);
      await screenshot(page, 'big-library-end');

      // A click scrolls a card that is partly out of sight into view first; the place to come
      // back to is the one after that.
      await lastCard.scrollIntoViewIfNeeded();
      const scrolledTo = await mainScrollTop(page);
      assert.ok(scrolledTo > 0);
      await lastCard.click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      assert.equal(await page.locator('#detail-title').textContent(), LAST());
      // The strip is windowed too, scrolled so the shown character is in it.
      const strip = await page.locator('#thumbnail-list').evaluate((list) => ({
        thumbnails: list.querySelectorAll('.pane-thumbnail').length,
        active: list.querySelector('.pane-thumbnail.active')?.dataset.name,
        activeSeen: (() => {
          const active = list.querySelector('.pane-thumbnail.active').getBoundingClientRect();
          const box = list.getBoundingClientRect();
          return active.left >= box.left && active.right <= box.right;
        })(),
      }));
      assert.ok(strip.thumbnails < 120, `${strip.thumbnails} thumbnails in the strip`);
      assert.deepEqual([strip.active, strip.activeSeen], [LAST(), true]);

      await page.locator('#back-btn').click();
      await page.locator('#home-view:not(.hidden)').waitFor();
      assert.equal(await mainScrollTop(page), scrolledTo, 'the grid is where it was');
      await page.waitForFunction((name) => document.activeElement?.dataset?.name === name, LAST());

      // The keyboard walks on from there, creating the cards it needs. The pointer leaves the
      // grid first: a card under it rises a few pixels on hover.
      await page.mouse.move(0, 0);
      await page.keyboard.press('ArrowLeft');
      assert.equal(await focusedCardName(page), order.at(-2));
      await page.keyboard.press('Home');
      assert.equal(await focusedCardName(page), FIRST());
      // Scrolled up so the first card is in view.
      assert.ok(await page.evaluate(() => {
        const card = document.activeElement.getBoundingClientRect();
        const main = document.querySelector('main.main').getBoundingClientRect();
        return card.top >= main.top && card.bottom <= main.bottom;
      }));
      const columns = await page.locator('#cards-container .card').evaluateAll(
        (cards) => new Set(cards.map((card) => card.style.left)).size,
      );
      await page.keyboard.press('ArrowDown');
      const below = await focusedCardName(page);
      assert.equal(below, order[columns]);
      await page.keyboard.press('Enter');
      await page.locator('#detail-view:not(.hidden)').waitFor();
      assert.equal(await page.locator('#detail-title').textContent(), below);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('a card scrolled far away keeps the focus until the focus moves on', async () => {
    const { page } = await openLibrary();
    try {
      await page.locator(`#cards-container .card[data-name="${FIRST()}"]`).focus();
      await page.locator('main.main').evaluate((main) => {
        main.scrollTop = main.scrollHeight / 2;
      });
      await page.waitForFunction(
        (name) => Array.from(document.querySelectorAll('#cards-container .card')).some((card) => card.dataset.name === name),
        order[5000],
      );
      assert.equal(await focusedCardName(page), FIRST());
      await page.locator('#settings-btn').focus();
      await page.waitForFunction(
        (name) => !Array.from(document.querySelectorAll('#cards-container .card')).some((card) => card.dataset.name === name),
        FIRST(),
      );
    } finally {
      await page.close();
    }
  });

  const densities = [
    // device pixel ratio, cards (266 x 199.5 px pictures: a rendition of their own size), strip (50px)
    { deviceScaleFactor: 1, card: '272x208', strip: '128' },
    { deviceScaleFactor: 2, card: '544x400', strip: '128' },
  ];
  for (const { deviceScaleFactor, card, strip } of densities) {
    test(`at a density of ${deviceScaleFactor}, cards ask for ${card} renditions and the strip for ${strip}px thumbnails`, async () => {
      const { page, assetRequests } = await openLibrary({ width: 1200, height: 800, deviceScaleFactor });
      try {
        const cardWidth = await page.locator('#cards-container .card').first().evaluate((element) => element.offsetWidth);
        assert.equal(cardWidth, 266);
        await page.waitForFunction(() =>
          Array.from(document.querySelectorAll('#cards-container img.card-image')).some((image) => image.complete && image.naturalWidth > 0),
        );
        const cardSizes = new Set(assetRequests.map((url) => url.searchParams.get('fit')));
        assert.deepEqual([...cardSizes], [card]);

        const before = assetRequests.length;
        await page.locator(`#cards-container .card[data-name="${order[3]}"]`).click();
        await page.locator('#detail-view:not(.hidden)').waitFor();
        await page.waitForFunction(() => document.querySelectorAll('#thumbnail-list img').length > 0);
        const thumbnailImage = await page.locator('#thumbnail-list .pane-thumbnail img').first().getAttribute('src');
        assert.match(thumbnailImage, new RegExp(`\\?thumb=${strip}$`));
        // The detail hero asks for a rendition filling its box, not a thumbnail class.
        const hero = await page.locator('#detail-hero').getAttribute('src');
        assert.match(hero, /\?fit=\d+x\d+$/);
        assert.ok(assetRequests.length > before);
      } finally {
        await page.close();
      }
    });
  }

  test('a narrower window redraws the cards with smaller thumbnails, keeping the focus', async () => {
    const { page } = await openLibrary({ width: 1200, height: 800 });
    try {
      const second = page.locator(`#cards-container .card[data-name="${order[4]}"]`);
      await second.focus();
      // Four columns of 250px: a 256x192 rendition covers their 250x188 pictures.
      await page.setViewportSize({ width: 1136, height: 800 });
      await page.waitForFunction(() => {
        const images = Array.from(document.querySelectorAll('#cards-container img.card-image'));
        return images.length > 0 && images.every((image) => image.getAttribute('src').endsWith('?fit=256x192'));
      });
      assert.equal(await page.locator('#cards-container .card').first().evaluate((card) => card.offsetWidth), 250);
      assert.equal(await focusedCardName(page), order[4]);
    } finally {
      await page.close();
    }
  });

  test('an unreadable image shows a quiet tile instead of the broken-image sign', async () => {
    const { page } = await openLibrary();
    try {
      for (const name of unreadable) {
        const card = page.locator(`#cards-container .card[data-name="${name}"]`);
        await card.locator('.card-image.image-unavailable').waitFor();
        assert.equal(await card.locator('img').count(), 0);
      }
      const readable = page.locator(`#cards-container .card[data-name="${FIRST()}"] img.card-image`);
      await page.waitForFunction((name) => {
        const card = Array.from(document.querySelectorAll('#cards-container .card')).find((element) => element.dataset.name === name);
        const image = card?.querySelector('img.card-image');
        return image?.complete && image.naturalWidth > 0;
      }, FIRST());
      assert.equal(await readable.count(), 1);
      await screenshot(page, 'big-library-unreadable-image');

      // The detail view's hero shows the view's own placeholder instead.
      await page.locator(`#cards-container .card[data-name="${unreadable[0]}"]`).click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.locator('#hero-placeholder:not(.hidden)').waitFor();
      assert.equal(await page.locator('#detail-hero').isVisible(), false);
      await page.locator(`#thumbnail-list .pane-thumbnail[data-name="${FIRST()}"]`).click();
      await page.locator('#hero-placeholder').waitFor({ state: 'hidden' });
      await page.waitForFunction(() => {
        const hero = document.getElementById('detail-hero');
        return hero.complete && hero.naturalWidth > 0 && hero.style.display === 'block';
      });
    } finally {
      await page.close();
    }
  });

  test('while the host makes the thumbnails, a status line counts them; it goes when they are done', async () => {
    const page = await newPage(browser, null);
    const prepared = [];
    let progress = { done: 40, total: 10_000, failed: 2 };
    await page.route('**/plugin', async (route) => {
      const { name, args } = JSON.parse(route.request().postData() ?? '{}');
      if (name === 'thumbs:prepare') {
        prepared.push(args);
        await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: { queued: args.assetUrls.length } }) });
      } else if (name === 'thumbs:progress') {
        await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: progress }) });
      } else {
        await route.continue();
      }
    });
    try {
      await page.goto(server.url);
      await waitForMainScreen(page);
      const line = page.locator('#thumbnail-progress');
      await line.waitFor();
      assert.equal(await line.textContent(), 'Preparing thumbnails… 42 of 10,000');
      // The line lies over the toolbar's lower edge: it takes no room of its own.
      const placeOfLine = () =>
        page.evaluate(() => {
          const toolbar = document.getElementById('library-toolbar').getBoundingClientRect();
          const shown = document.getElementById('thumbnail-progress').getBoundingClientRect();
          return {
            cardsTop: document.getElementById('cards-container').getBoundingClientRect().top,
            insideToolbar: shown.width === 0 || (shown.top >= toolbar.top && shown.bottom <= toolbar.bottom),
          };
        });
      const withLine = await placeOfLine();
      assert.equal(withLine.insideToolbar, true);
      assert.equal(prepared.length, 1);
      assert.equal(prepared[0].size, 512);
      assert.equal(prepared[0].assetUrls.length, CHARACTER_COUNT);
      assert.ok(prepared[0].assetUrls.every((url) => url.startsWith('asset://localhost/')));
      // The page is usable meanwhile.
      await page.locator(`#cards-container .card[data-name="${FIRST()}"]`).click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.locator('#back-btn').click();

      progress = { done: 9990, total: 10_000, failed: 10 };
      await line.waitFor({ state: 'hidden' });
      assert.deepEqual(await placeOfLine(), withLine);
    } finally {
      await page.close();
    }
  });

  test('the project dialog offers 10,000 names with a filter, ticked names first', async () => {
    const { page } = await openLibrary();
    try {
      await page.locator('.nav-tab[data-tab="projekte"]').click();
      await page.locator('#cards-container .card.add-new').click();
      await page.locator('#project-modal.active').waitFor();
      const rows = page.locator('#project-persons-checkboxes .checkbox-item');
      await rows.first().waitFor();
      assert.ok((await rows.count()) < 60, `${await rows.count()} rows in the document`);

      await page.locator('#project-persons-filter').fill('figure 0999');
      await page.waitForFunction(() => document.querySelectorAll('#project-persons-checkboxes .checkbox-item').length === 10);
      await page.locator(`#project-persons-checkboxes input[value="${nameOf(9999)}"]`).check();
      await page.locator('#project-persons-filter').fill('');
      await page.waitForFunction((name) => {
        const first = document.querySelector('#project-persons-checkboxes .checkbox-item input');
        return first?.value === name && first.checked;
      }, nameOf(9999));
      await page.locator(`#project-persons-checkboxes input[value="${order[4]}"]`).check();

      await page.locator('#project-name').fill('Crowd Scene');
      await page.locator('#create-project-btn').click();
      await page.locator('#project-modal:not(.active)').waitFor({ state: 'attached' });
      const meta = JSON.parse(await readFile(path.join(server.root, 'Projects', 'Crowd Scene', '_meta.json'), 'utf8'));
      const inLibraryOrder = order.filter((name) => name === nameOf(9999) || name === order[4]);
      assert.deepEqual(meta.personen, inLibraryOrder, 'saved in the order of the library');
    } finally {
      await page.close();
    }
  });
});

describe('a list longer than a browser can lay out', () => {
  // 100,000 cards in one column would be about 40 million pixels tall, more
  // than a browser lays out. The scan's answer is made here, so the test does
  // not have to write 100,000 folders first.
  test('100,000 characters in a narrow window: the end is reached, opened and returned to', async () => {
    const page = await newPage(browser, null, { width: 500, height: 800 });
    const personen = Array.from({ length: 100_000 }, (_, index) => ({
      name: `Crowd ${index}`, shortPrompt: '', heroImage: null, angles: [], shots: [],
    }));
    const answer = JSON.stringify({ ok: true, value: { personen, orte: [], projekte: [] } });
    await page.route('**/invoke', async (route) => {
      const { name } = JSON.parse(route.request().postData() ?? '{}');
      if (name === 'scan_structure') {
        await route.fulfill({ contentType: 'application/json', body: answer });
      } else if (name === 'library_snapshot') {
        // As on a first start: no last known library, so the page scans.
        await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: { library: null } }) });
      } else {
        await route.continue();
      }
    });
    try {
      await page.goto(server.url);
      await page.locator('#cards-container .card[data-name="Crowd 0"]').waitFor();
      await page.locator('main.main').evaluate((main) => {
        main.scrollTop = main.scrollHeight;
      });
      await page.locator('#cards-container .card.add-new').waitFor();
      const atEnd = await page.evaluate(() => {
        const main = document.querySelector('main.main');
        const box = main.getBoundingClientRect();
        const last = Array.from(document.querySelectorAll('#cards-container .card')).find((card) => card.dataset.name === 'Crowd 99999');
        const seen = last.getBoundingClientRect();
        return {
          cards: document.querySelectorAll('#cards-container .card').length,
          lastSeen: seen.bottom > box.top && seen.top < box.bottom,
          scrollHeight: main.scrollHeight,
        };
      });
      assert.ok(atEnd.cards < 40, `${atEnd.cards} cards in the document`);
      assert.ok(atEnd.lastSeen, 'the last card is in view');
      assert.ok(atEnd.scrollHeight < 33_000_000, `${atEnd.scrollHeight}px of scrolling`);

      await page.locator('#cards-container .card[data-name="Crowd 99999"]').click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.locator('#back-btn').click();
      await page.waitForFunction(() => document.activeElement?.dataset?.name === 'Crowd 99999');
      // Up moves by one row: as many cards as the grid has columns at this width.
      const columns = await page.evaluate(() => new Set([...document.querySelectorAll('#cards-container .card[data-name]')]
        .map((card) => Math.round(card.getBoundingClientRect().left))).size);
      await page.keyboard.press('ArrowUp');
      assert.equal(await focusedCardName(page), `Crowd ${99999 - columns}`);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});
