// The cards grid rewrites the cards it already has while a search is typed (a card whose item
// left is given to an item that has none). After every keystroke each card must show its own
// item only: its name, prompt, rating, picture and selection, in list order; and a picture
// must never stand on a card for another item while the right one loads.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage, pageErrors } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

// More than the window shows, so that a search brings in items whose pictures never loaded.
const CHARACTERS = Array.from({ length: 60 }, (_, index) => {
  const number = String(index + 1).padStart(2, '0');
  return {
    name: `Figure ${number}`,
    shortPrompt: `${['knight', 'gardener', 'baker'][index % 3]} number ${number}`,
    // Every other one without a picture: a card goes between a picture and the placeholder.
    foundation: index % 2 === 0 ? ['hero.png'] : [],
    rating: index % 5,
  };
});
const byName = new Map(CHARACTERS.map((character) => [character.name, character]));

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-card-reuse-');
  await writeLibrary(root, { characters: CHARACTERS });
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// What every card in the document shows, in document order.
function shownCards(page) {
  return page.evaluate(() =>
    Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)'), (card) => {
      const image = card.querySelector('img.card-image');
      return {
        name: card.dataset.name,
        index: Number(card.dataset.index),
        title: card.querySelector('.card-title').textContent,
        prompt: card.querySelector('.card-subtitle').textContent,
        facts: card.querySelector('.card-facts').textContent,
        picture: image ? decodeURIComponent(image.getAttribute('src')) : null,
        shownPicture: image ? decodeURIComponent(image.currentSrc) : null,
        placeholder: card.querySelector('.card-image.placeholder') !== null,
        selected: card.classList.contains('selected'),
      };
    }),
  );
}

function assertOwnItem(card, selected, when) {
  const item = byName.get(card.name);
  assert.ok(item, `${when}: a card for ${card.name}`);
  assert.equal(card.title, item.name, `${when}: title of ${card.name}`);
  assert.equal(card.prompt, `${item.shortPrompt}...`, `${when}: prompt of ${card.name}`);
  assert.equal(card.facts.includes('★'), item.rating > 0, `${when}: rating of ${card.name}`);
  assert.equal(card.facts.includes('★'.repeat(Math.max(1, item.rating))), item.rating > 0, `${when}: stars of ${card.name}`);
  if (item.foundation.length > 0) {
    assert.ok(card.picture?.includes(`/${item.name}/Foundation/hero.png`), `${when}: picture of ${card.name}: ${card.picture}`);
  } else {
    assert.ok(card.placeholder && card.picture === null, `${when}: ${card.name} has no picture`);
  }
  // While its picture loads a card shows nothing, never the picture of the item it showed before.
  assert.ok(card.shownPicture === null || card.shownPicture === '' || card.shownPicture.includes(`/${item.name}/`), `${when}: ${card.name} shows ${card.shownPicture}`);
  assert.equal(card.selected, selected.has(card.name), `${when}: selection of ${card.name}`);
}

function expectedNames(query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  return CHARACTERS.filter((item) => words.every((word) => `${item.name} ${item.shortPrompt}`.toLowerCase().includes(word))).map((item) => item.name);
}

async function checkCards(page, query, selected) {
  const expected = expectedNames(query);
  // Only the cards near the view are in the document: the first ones, the grid being at its top.
  await page.waitForFunction(
    (names) => {
      const shown = Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)'), (card) => card.dataset.name);
      return shown.length === Math.min(names.length, Math.max(shown.length, 1)) && JSON.stringify(shown) === JSON.stringify(names.slice(0, shown.length));
    },
    expected,
  );
  const cards = await shownCards(page);
  assert.deepEqual(cards.map((card) => card.index), cards.map((_, index) => index), `"${query}": in list order in the document`);
  for (const card of cards) {
    assertOwnItem(card, selected, `"${query}"`);
  }
}

describe('cards rewritten while a search is typed', () => {
  test('every card shows its own item and selection after each keystroke, typed on, emptied and typed again', async () => {
    const page = await newPage(browser, server.url, { width: 1200, height: 800 });
    const errors = pageErrors(page);
    try {
      await waitForMainScreen(page);
      const selected = new Set(['Figure 02', 'Figure 07']);
      for (const name of selected) {
        await page.locator(`#cards-container .card[data-name="${name}"]`).click({ modifiers: ['Control'] });
      }
      await page.locator('#cards-container .card.selected').nth(1).waitFor();
      await checkCards(page, '', selected);
      const field = page.locator('#library-search');
      await field.focus();
      for (const text of ['b', 'ba', 'bak', 'baker 1', '', 'knight', 'knight 0', 'gardener', '1', '']) {
        await field.fill(text);
        await checkCards(page, text, selected);
      }
      // A keystroke typed, looked at in the same task: the cards just rewritten must not
      // still show the picture of the item they showed before (the later figures' pictures
      // have not been loaded yet).
      for (const text of ['5', '', '4', 'er 3', 'gardener', '']) {
        const cards = await page.evaluate((value) => {
          const input = document.getElementById('library-search');
          input.value = value;
          input.dispatchEvent(new Event('input', { bubbles: true }));
          return Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)'), (card) => {
            const image = card.querySelector('img.card-image');
            return { name: card.dataset.name, shownPicture: image ? decodeURIComponent(image.currentSrc) : null };
          });
        }, text);
        assert.deepEqual(cards.map((card) => card.name), expectedNames(text).slice(0, cards.length), `"${text}" in the same task`);
        for (const card of cards) {
          assert.ok(card.shownPicture === null || card.shownPicture === '' || card.shownPicture.includes(`/${card.name}/`), `"${text}": ${card.name} shows ${card.shownPicture}`);
        }
        await checkCards(page, text, selected);
      }
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});
