// Finding and ordering the cards of a real library: the search field filters
// as the user types (accents, case, prompts, project membership), counts its
// matches and says when nothing matches; Escape, "/" and Ctrl+F; each tab
// keeps its own search and sort; the sort orders, and the sort surviving a
// reload; counts on the tabs after a scan; the "New …" button.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readdir, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { cardNames, switchToTab, waitForCards, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const DAY_MS = 24 * 60 * 60 * 1000;
const NOW = Date.now();

// `ageDays` sets the item's last change on disk; `images` = foundation + angles + shots.
const CHARACTERS = [
  { name: 'Item 10', shortPrompt: 'Knight in silver armour', foundation: ['hero.png'], ageDays: 3 },
  { name: 'Item 2', shortPrompt: 'Gardener', foundation: ['hero.png'], angles: ['left.png', 'right.png'], ageDays: 1 },
  { name: 'Émile', shortPrompt: 'Baker covered in flour', ageDays: 0 },
  { name: 'zoë', shortPrompt: 'Musician from the Straße', foundation: ['hero.png'], shots: ['stage.png'], ageDays: 2 },
];
const LOCATIONS = [
  { name: 'Café Lumière', shortPrompt: 'Rainy street corner' },
  { name: 'Harbour', shortPrompt: 'Cranes at dusk' },
];
const PROJECTS = [
  { name: 'Night Shift', personen: ['Item 2', 'Émile'], orte: ['Harbour'] },
  { name: 'Morning Song', personen: ['zoë'], orte: [] },
];

// The scan takes the newest time of the item folder, its record and its media
// folders: every entry of the folder is given the item's age.
async function age(folder, when) {
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const inside = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      await age(inside, when);
    } else {
      await utimes(inside, when, when);
    }
  }
  await utimes(folder, when, when);
}

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-find-');
  await writeLibrary(root, { characters: CHARACTERS, locations: LOCATIONS, projects: PROJECTS });
  for (const character of CHARACTERS) {
    const when = new Date(NOW - character.ageDays * DAY_MS);
    await age(path.join(root, 'Characters', character.name), when);
  }
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openLibrary() {
  const page = await newPage(browser, server.url);
  await waitForMainScreen(page);
  return page;
}

const sorted = (names) => [...names].sort();

async function shownNames(page) {
  await page.locator('#cards-container .card.add-new').waitFor();
  return cardNames(page);
}

async function searchFor(page, text) {
  await page.locator('#library-search').fill(text);
}

function countText(page) {
  return page.locator('#library-search-count').textContent();
}

describe('searching the cards', () => {
  const cases = [
    // [tab, typed, expected names, why]
    ['personen', 'emile', ['Émile'], 'accents are ignored'],
    ['personen', 'ITEM', ['Item 10', 'Item 2'], 'case is ignored'],
    ['personen', 'strasse', ['zoë'], 'the prompt is searched, ß reads as ss'],
    ['personen', 'flour baker', ['Émile'], 'every word must match, in any order'],
    ['personen', 'night shift', ['Item 2', 'Émile'], 'a character is found by its project'],
    ['orte', 'night', ['Harbour'], 'a location is found by its project'],
    ['orte', 'cafe', ['Café Lumière'], 'a location by its name'],
    ['projekte', 'ZOE', ['Morning Song'], 'a project is found by its members'],
  ];
  for (const [tab, typed, expected, why] of cases) {
    test(`${why}: "${typed}" on ${tab}`, async () => {
      const page = await openLibrary();
      try {
        await switchToTab(page, tab);
        await searchFor(page, typed);
        await page.waitForFunction(
          (count) => document.querySelectorAll('#cards-container .card:not(.add-new)').length === count,
          expected.length,
        );
        assert.deepEqual(sorted(await shownNames(page)), sorted(expected));
        const total = { personen: 4, orte: 2, projekte: 2 }[tab];
        assert.equal(await countText(page), `${expected.length} of ${total}`);
        assert.ok(await page.locator('#library-no-match').isHidden());
        assert.deepEqual(pageErrors(page), []);
      } finally {
        await page.close();
      }
    });
  }

  test('a search that matches nothing says so for its kind, in both languages', async () => {
    const page = await openLibrary();
    try {
      await searchFor(page, 'xyz');
      await page.locator('#library-no-match:not(.hidden)').waitFor();
      assert.equal(await page.locator('#library-no-match').textContent(), 'No characters match “xyz”');
      assert.equal(await countText(page), '0 of 4');
      assert.deepEqual(await cardNames(page), []);
      await screenshot(page, 'search-no-match');
      await switchToTab(page, 'orte');
      await searchFor(page, 'qq');
      await page.waitForFunction(() => document.getElementById('library-no-match').textContent === 'No locations match “qq”');

      await page.evaluate(() => localStorage.setItem('morvaleth-language', 'de'));
      await page.reload();
      await waitForMainScreen(page);
      await switchToTab(page, 'personen');
      await searchFor(page, 'xyz');
      await page.waitForFunction(() => document.getElementById('library-no-match').textContent === 'Keine Person passt zu „xyz“');
      assert.equal(await countText(page), '0 von 4');
    } finally {
      await page.close();
    }
  });

  test('Escape and the clear button empty the field; "/" and Ctrl+F focus it, but not while a dialog is open', async () => {
    const page = await openLibrary();
    try {
      const field = page.locator('#library-search');
      await searchFor(page, 'item');
      await page.waitForFunction(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 2);
      assert.ok(await page.locator('#library-search-clear').isVisible());
      await field.press('Escape');
      assert.equal(await field.inputValue(), '');
      await page.waitForFunction(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 4);
      assert.equal(await countText(page), '');
      assert.ok(await page.locator('#library-search-clear').isHidden());

      await searchFor(page, 'zo');
      await page.locator('#library-search-clear').click();
      assert.equal(await field.inputValue(), '');
      await page.waitForFunction(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 4);

      const focusedId = () => page.evaluate(() => document.activeElement?.id ?? '');
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('/');
      assert.equal(await focusedId(), 'library-search');
      assert.equal(await field.inputValue(), '', 'the slash is not typed into the field');
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('Control+f');
      assert.equal(await focusedId(), 'library-search');

      // The same action as the trailing card; a slash typed in its name field stays there.
      await page.locator('#library-new-btn').click();
      await page.locator('#person-modal.active').waitFor();
      // The dialog is shown a frame before its name field, which takes no focus
      // until then: the keys wait for the dialog to have put the focus there.
      await page.waitForFunction(() => document.activeElement?.id === 'person-name');
      await page.keyboard.press('/');
      assert.equal(await focusedId(), 'person-name');
      assert.equal(await page.locator('#person-name').inputValue(), '/');
      await page.keyboard.press('Escape');
      await page.locator('#person-modal.active').waitFor({ state: 'detached' });
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('typing on keeps the cards of items that stay in their places, and makes the others anew', async () => {
    const page = await openLibrary();
    try {
      await page.locator('#library-sort').selectOption('name');
      await searchFor(page, 'e');
      await waitForCards(page, ['Émile', 'Item 2', 'Item 10', 'zoë']);
      await page.evaluate(() => {
        for (const card of document.querySelectorAll('#cards-container .card')) {
          card.dataset.markedBefore = 'yes';
        }
      });
      const marks = () =>
        page.evaluate(() =>
          Array.from(document.querySelectorAll('#cards-container .card'), (card) => [card.dataset.name ?? 'new', card.dataset.markedBefore ?? 'no']),
        );
      await searchFor(page, 'em');
      await waitForCards(page, ['Émile', 'Item 2', 'Item 10']);
      assert.deepEqual(await marks(), [['Émile', 'yes'], ['Item 2', 'yes'], ['Item 10', 'yes'], ['new', 'no']]);
      await searchFor(page, 'emi');
      await waitForCards(page, ['Émile']);
      assert.deepEqual(await marks(), [['Émile', 'yes'], ['new', 'no']]);
      // Another order shows every card anew.
      await page.locator('#library-sort').selectOption('newest');
      await waitForCards(page, ['Émile']);
      assert.deepEqual(await marks(), [['Émile', 'no'], ['new', 'no']]);
    } finally {
      await page.close();
    }
  });

  test('each tab keeps its own search', async () => {
    const page = await openLibrary();
    try {
      await searchFor(page, 'item');
      await page.waitForFunction(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 2);
      await switchToTab(page, 'orte');
      assert.equal(await page.locator('#library-search').inputValue(), '');
      await searchFor(page, 'harb');
      await waitForCards(page, ['Harbour']);
      await switchToTab(page, 'personen');
      assert.equal(await page.locator('#library-search').inputValue(), 'item');
      assert.deepEqual(sorted(await shownNames(page)), ['Item 10', 'Item 2']);
      await switchToTab(page, 'orte');
      assert.equal(await page.locator('#library-search').inputValue(), 'harb');
      await waitForCards(page, ['Harbour']);
    } finally {
      await page.close();
    }
  });
});

describe('sorting the cards', () => {
  test('each order, the library order back, and the choice after a reload', async () => {
    const page = await openLibrary();
    try {
      // Name order until another is chosen; the library order is the scan's.
      assert.equal(await page.locator('#library-sort').inputValue(), 'name');
      await waitForCards(page, ['Émile', 'Item 2', 'Item 10', 'zoë']);
      const libraryOrder = await page.evaluate(async () =>
        (await window.__FIGURARIUM__.invoke('scan_structure')).personen.map((item) => item.name));
      const orders = [
        ['name', ['Émile', 'Item 2', 'Item 10', 'zoë']],
        ['newest', ['Émile', 'Item 2', 'zoë', 'Item 10']],
        ['images', ['Item 2', 'zoë', 'Item 10', 'Émile']],
        ['library', libraryOrder],
      ];
      for (const [order, expected] of orders) {
        await page.locator('#library-sort').selectOption(order);
        await waitForCards(page, expected);
      }

      // A search keeps the chosen order.
      await page.locator('#library-sort').selectOption('name');
      await searchFor(page, 'item');
      await waitForCards(page, ['Item 2', 'Item 10']);
      await page.getByLabel('Sort').selectOption('images');
      await waitForCards(page, ['Item 2', 'Item 10']);

      // Locations keep their own order.
      await switchToTab(page, 'orte');
      assert.equal(await page.locator('#library-sort').inputValue(), 'name');
      await page.locator('#library-sort').selectOption('name');
      await waitForCards(page, ['Café Lumière', 'Harbour']);

      // The reload comes back to the locations tab (the address names it).
      await page.reload();
      await waitForMainScreen(page);
      assert.equal(await page.locator('#library-sort').inputValue(), 'name');
      await waitForCards(page, ['Café Lumière', 'Harbour']);
      await switchToTab(page, 'personen');
      assert.equal(await page.locator('#library-sort').inputValue(), 'images');
      assert.equal(await page.locator('#library-search').inputValue(), '', 'a search is not kept across a reload');
      await waitForCards(page, ['Item 2', 'zoë', 'Item 10', 'Émile']);
      await screenshot(page, 'search-sort-toolbar');
    } finally {
      await page.close();
    }
  });

  test("the detail view's strip shows the tab's search in its order", async () => {
    const page = await openLibrary();
    try {
      await page.locator('#library-sort').selectOption('name');
      await searchFor(page, 'item');
      await waitForCards(page, ['Item 2', 'Item 10']);
      await page.locator('#cards-container .card[data-name="Item 10"]').click();
      const stripNames = () =>
        page.evaluate(() => Array.from(document.querySelectorAll('#thumbnail-list .pane-thumbnail'), (thumb) => thumb.dataset.name));
      await page.waitForFunction(() => document.querySelectorAll('#thumbnail-list .pane-thumbnail').length > 0);
      assert.deepEqual(await stripNames(), ['Item 2', 'Item 10']);
    } finally {
      await page.close();
    }
  });
});

describe('counts on the tabs', () => {
  test('each tab shows how many items it holds, and a scan updates them', async () => {
    const page = await openLibrary();
    try {
      const tabTexts = () =>
        page.evaluate(() => Array.from(document.querySelectorAll('.nav-tab'), (tab) => tab.textContent.replace(/\s+/g, ' ').trim()));
      assert.deepEqual(await tabTexts(), ['Characters 4', 'Locations 2', 'Projects 2']);
      assert.equal(await page.locator('.nav-tab[data-tab="personen"]').getAttribute('aria-current'), 'page');

      const folder = path.join(server.root, 'Locations', 'Lighthouse');
      await mkdir(folder, { recursive: true });
      await writeFile(path.join(folder, '_meta.json'), JSON.stringify({ name: 'Lighthouse', shortPrompt: '', personen: [], orte: [] }));
      await page.locator('#refresh-btn').click();
      await page.waitForFunction(() => document.querySelector('.nav-tab-count[data-count-of="orte"]').textContent === '3');
      assert.deepEqual(await tabTexts(), ['Characters 4', 'Locations 3', 'Projects 2']);
      assert.equal(await page.locator('#library-new-btn').textContent(), 'New Character');
      await switchToTab(page, 'projekte');
      assert.equal(await page.locator('#library-new-btn').textContent(), 'New Project');
      await page.locator('#library-new-btn').click();
      await page.locator('#project-modal.active').waitFor();
    } finally {
      await page.close();
    }
  });
});
