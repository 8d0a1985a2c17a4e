// Organising many items at once in a real library: picking cards with the
// mouse and the keyboard across the windowed grid, batch changes (project
// membership on 200, tags, ratings, the Trash) with their undo by Ctrl+Z and
// by the toast, the search terms those changes feed, the address keeping the
// search, and the tags and stars of the detail view.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';

import {
  eventually, itemFolder, nthAlert, openApp, openItem, readMeta, startLibraryServer, waitForToast,
} from './support/actions-support.mjs';
import { launchBrowser, pageErrors } from './support/browser.mjs';
import { cardNames, revealCard } from './support/page-helpers.mjs';

const crewName = (index) => `Crew ${String(index).padStart(3, '0')}`;
const CREW = Array.from({ length: 200 }, (_, index) => ({ name: crewName(index + 1), shortPrompt: 'crew member' }));

const LIBRARY = {
  characters: [
    { name: 'Vex', shortPrompt: 'cloaked', tags: ['Villain'], rating: 5, foundation: ['vex.png'] },
    { name: 'Ann', shortPrompt: 'pilot', foundation: ['ann.png'] },
    { name: 'Bo', shortPrompt: 'mechanic' },
    { name: 'Cy', shortPrompt: 'medic', tags: ['hero'] },
    ...CREW,
  ],
  locations: [{ name: 'Dock', shortPrompt: 'harbour' }],
  projects: [{ name: 'Night Run', personen: ['Vex'], orte: [] }],
};

let server;
let browser;

before(async () => {
  server = await startLibraryServer(LIBRARY);
  // A recording, so the character shows under has:voice.
  await writeFile(path.join(itemFolder(server, 'personen', 'Ann'), 'Voice', 'line.mp3'), Buffer.from('ID3'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function open(options) {
  return openApp(browser, server, options);
}

// The card of a name, scrolled into the document first: cards come in the folders' order.
async function card(page, name) {
  await revealCard(page, name);
  return page.locator(`#cards-container .card[data-name="${name}"]`);
}

function selectedCount(page) {
  return page.locator('#selection-bar:not(.hidden) #selection-count').textContent();
}

async function waitForSelected(page, text) {
  await page.waitForFunction((expected) => {
    const bar = document.getElementById('selection-bar');
    const shown = bar.classList.contains('hidden') ? '' : document.getElementById('selection-count').textContent;
    return shown === expected;
  }, text);
}

function selectedCardNames(page) {
  return page.locator('#cards-container .card.selected').evaluateAll((cards) => cards.map((card) => card.dataset.name));
}

async function search(page, text) {
  await page.locator('#library-search').fill(text);
}

async function scrollGrid(page, to) {
  await page.locator('main.main').evaluate((main, where) => {
    main.scrollTop = where === 'end' ? main.scrollHeight : 0;
  }, to);
}

async function batch(page, action, fill = async () => {}) {
  await page.locator(`#selection-bar [data-batch="${action}"]`).click();
  await page.locator('#batch-modal.active').waitFor();
  await fill();
  await page.locator('#batch-confirm-btn').click();
}

async function pressUndo(page) {
  await page.locator('#cards-container .card').first().focus();
  await page.keyboard.press('Control+z');
}

describe('picking cards', () => {
  test('click, Ctrl+click, Shift+click across a scrolled grid, Space, Ctrl+A and Escape', async () => {
    const { page } = await open();
    const errors = pageErrors(page);
    try {
      const first = page.locator('#cards-container .card').first();
      const firstName = await first.getAttribute('data-name');
      await first.click({ modifiers: ['Control'] });
      await waitForSelected(page, '1 selected');
      // The last card is far below: only near the end of the scroll is it in the document.
      await scrollGrid(page, 'end');
      const last = page.locator('#cards-container .card:not(.add-new)').last();
      assert.ok((await page.locator('#cards-container .card').count()) < 120, 'only the cards near the view exist');
      await last.click({ modifiers: ['Shift'] });
      await waitForSelected(page, '204 selected');
      assert.equal(await page.locator('#detail-view.hidden').count(), 1, 'a Shift+click only picks');
      // Cards made anew when scrolled back are still marked.
      await scrollGrid(page, 'top');
      await page.locator(`#cards-container .card.selected[data-name="${firstName}"]`).waitFor();
      assert.equal(await page.locator('#cards-container .card:not(.add-new):not(.selected)').count(), 0);

      // Ctrl+click takes one away; Space on the focused card puts it back.
      await page.locator(`#cards-container .card[data-name="${firstName}"]`).click({ modifiers: ['Control'] });
      await waitForSelected(page, '203 selected');
      await page.locator(`#cards-container .card[data-name="${firstName}"]`).focus();
      await page.keyboard.press('Space');
      await waitForSelected(page, '204 selected');
      // Shift+arrow extends from the focused card.
      await page.keyboard.press('Escape');
      await waitForSelected(page, '');
      await page.keyboard.press('Shift+ArrowRight');
      await page.keyboard.press('Shift+ArrowRight');
      await waitForSelected(page, '3 selected');

      // Ctrl+A picks what the search shows; the selection outlives a search.
      await search(page, '"crew 00"');
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('Control+a');
      await waitForSelected(page, '9 selected');
      await search(page, '');
      await waitForSelected(page, '9 selected');
      // A plain click opens as it always did, and lets the selection go.
      await (await card(page, 'Vex')).click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('#home-view:not(.hidden)').waitFor();
      await waitForSelected(page, '');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('picking by a rubber band', () => {
  test('dragged from the background it picks what it touches; with Ctrl it adds; a card pressed is no band', async () => {
    const { page } = await open();
    try {
      // Where the first cards lie, before the pointer makes one rise under it.
      const layout = await page.locator('#cards-container').evaluate((grid) => {
        const cards = Array.from(grid.querySelectorAll('.card:not(.add-new)')).slice(0, 12);
        const top = cards[0].getBoundingClientRect().top;
        const columns = cards.filter((card) => card.getBoundingClientRect().top === top).length;
        return {
          columns,
          names: cards.map((card) => card.dataset.name),
          boxes: cards.map((card) => {
            const box = card.getBoundingClientRect();
            return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
          }),
        };
      });
      assert.ok(layout.columns >= 3, `${layout.columns} columns`);
      const { boxes, names, columns } = layout;
      const drag = async (from, to) => {
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2);
        await page.mouse.move(to.x, to.y);
        await page.mouse.up();
      };
      // From the gap right of the first card down into the middle of the third card of the second line.
      const gapRightOfFirst = { x: (boxes[0].right + boxes[1].left) / 2, y: boxes[0].top + 10 };
      const middle = (box) => ({ x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 });
      await drag(gapRightOfFirst, middle(boxes[columns + 2]));
      await waitForSelected(page, '4 selected');
      assert.deepEqual(
        (await selectedCardNames(page)).sort(),
        [names[1], names[2], names[columns + 1], names[columns + 2]].sort(),
      );
      assert.equal(await page.locator('.rubber-band').count(), 0, 'the band goes with the button');
      assert.equal(await page.locator('#detail-view.hidden').count(), 1, 'a band opens nothing');

      // With Ctrl a second band adds the first card; a plain one starts over.
      const gapBelowFirst = { x: boxes[0].left + 5, y: (boxes[0].bottom + boxes[columns].top) / 2 };
      await page.keyboard.down('Control');
      await drag(gapBelowFirst, middle(boxes[0]));
      await page.keyboard.up('Control');
      await waitForSelected(page, '5 selected');
      await drag(gapBelowFirst, middle(boxes[0]));
      await waitForSelected(page, '1 selected');
      assert.deepEqual(await selectedCardNames(page), [names[0]]);

      // Pressed on a card, a drag is no band: the click still opens the card.
      await page.locator(`#cards-container .card[data-name="${names[1]}"]`).click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      assert.equal(await page.locator('.rubber-band').count(), 0);
    } finally {
      await page.close();
    }
  });
});

describe('batch changes and their undo', () => {
  test('200 selected go into a project in one rewrite, and Ctrl+Z takes them out again', async () => {
    const { page } = await open();
    try {
      await search(page, 'crew');
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('Control+a');
      await waitForSelected(page, '200 selected');
      await batch(page, 'addToProject', () => page.locator('#batch-project').selectOption('Night Run'));
      await waitForToast(page, '200 added to “Night Run” Undo');
      await page.locator('#batch-modal:not(.active)').waitFor({ state: 'attached' });
      const members = (await readMeta(server, 'projekte', 'Night Run')).personen;
      // Appended after the project's own member, in the order the cards showed.
      assert.equal(members[0], 'Vex');
      assert.deepEqual(members.slice(1).sort(), CREW.map((crew) => crew.name));
      // The search follows the change at once.
      await search(page, 'in:"Night Run" -crew');
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Vex']));

      await pressUndo(page);
      await waitForToast(page, 'Undone: 200 added to “Night Run”');
      assert.deepEqual((await readMeta(server, 'projekte', 'Night Run')).personen, ['Vex']);
    } finally {
      await page.close();
    }
  });

  test('a tag on picked cards finds them by tag:, the address keeps the search through a reload, and undo restores the records', async () => {
    const { page } = await open();
    try {
      for (const name of ['Ann', 'Bo']) {
        await (await card(page, name)).click({ modifiers: ['Control'] });
      }
      await waitForSelected(page, '2 selected');
      await batch(page, 'addTag', () => page.locator('#batch-tag').fill('Sci Fi'));
      await waitForToast(page, 'Tag “Sci Fi” added to 2 Undo');
      assert.deepEqual((await readMeta(server, 'personen', 'Ann')).tags, ['Sci Fi']);

      await search(page, 'tag:"sci fi" has:voice');
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Ann']));
      await eventually(async () => assert.equal(new URL(page.url()).hash, '#/characters?q=tag:%22sci%20fi%22%20has:voice'));
      await page.reload();
      await page.locator('#cards-container .card[data-name="Ann"]').waitFor();
      assert.equal(await page.locator('#library-search').inputValue(), 'tag:"sci fi" has:voice');
      assert.deepEqual(await cardNames(page), ['Ann']);
      // Into an item and Back: the search is still there.
      await page.locator('#cards-container .card[data-name="Ann"]').click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.goBack();
      await page.locator('#home-view:not(.hidden)').waitFor();
      assert.equal(await page.locator('#library-search').inputValue(), 'tag:"sci fi" has:voice');

      await search(page, 'tag:"sci fi"');
      await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['Ann', 'Bo']));
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('Control+a');
      await batch(page, 'rate', () => page.locator('#batch-rating').selectOption('4'));
      await waitForToast(page, '2 rated Undo');
      assert.equal((await readMeta(server, 'personen', 'Bo')).rating, 4);
      await search(page, 'rating:>=4');
      await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['Ann', 'Bo', 'Vex']));

      await pressUndo(page);
      await waitForToast(page, 'Undone: 2 rated');
      assert.equal((await readMeta(server, 'personen', 'Bo')).rating, undefined);
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Vex']));
    } finally {
      await page.close();
    }
  });

  test('undo refuses to write over a record changed on disk since, and says which', async () => {
    const { page, alerts } = await open();
    try {
      await (await card(page, 'Cy')).click({ modifiers: ['Control'] });
      await batch(page, 'removeTag', () => page.locator('#batch-tag').fill('HERO'));
      await waitForToast(page, 'Tag “HERO” removed from 1 Undo');
      assert.equal((await readMeta(server, 'personen', 'Cy')).tags, undefined);
      const file = path.join(itemFolder(server, 'personen', 'Cy'), '_meta.json');
      const changed = { ...JSON.parse(await readFile(file, 'utf8')), tags: ['medic'] };
      await writeFile(file, JSON.stringify(changed));
      await pressUndo(page);
      assert.match(await nthAlert(alerts, 1), /^1 of 1 could not be changed: Cy \("Cy" was changed on disk since; it was left as it is\)$/);
      assert.deepEqual((await readMeta(server, 'personen', 'Cy')).tags, ['medic']);
    } finally {
      await page.close();
    }
  });

  test('the Trash takes the picked items after one question, and Undo in the toast brings them all back', async () => {
    const { page } = await open();
    try {
      await search(page, '"crew 19"');
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('Control+a');
      await waitForSelected(page, '10 selected');
      await page.locator('#selection-bar [data-batch="trash"]').click();
      assert.equal(await page.locator('#batch-question').textContent(),
        'Move the 10 selected and everything in their folders to the Trash?');
      await page.locator('#batch-confirm-btn').click();
      await waitForToast(page, '10 moved to the Trash Undo');
      await eventually(async () => assert.deepEqual(await cardNames(page), []));
      await assert.rejects(readFile(path.join(itemFolder(server, 'personen', 'Crew 190'), '_meta.json')));
      await waitForSelected(page, '');

      await page.locator('.toast-action').click();
      await waitForToast(page, 'Undone: 10 moved to the Trash');
      await eventually(async () => assert.equal((await cardNames(page)).length, 10));
      assert.equal((await readMeta(server, 'personen', 'Crew 190')).name, 'Crew 190');
    } finally {
      await page.close();
    }
  });

  test('a rename is undone by Ctrl+Z', async () => {
    const { page } = await open();
    try {
      await openItem(page, 'orte', 'Dock');
      await page.locator('#rename-item-btn').click();
      await page.locator('#rename-name').fill('Old Dock');
      await page.locator('#rename-confirm-btn').click();
      await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), 'Old Dock'));
      await page.locator('#detail-title').click();
      await page.keyboard.press('Control+z');
      await waitForToast(page, 'Undone: “Dock” is now “Old Dock”');
      await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), 'Dock'));
      assert.equal((await readMeta(server, 'orte', 'Dock')).name, 'Dock');
    } finally {
      await page.close();
    }
  });
});

describe('tags and stars in the detail view', () => {
  test('chips are added and removed, stars take the keys 0 to 5, in German too', async () => {
    const { page } = await open({ language: 'de' });
    try {
      await (await card(page, 'Vex')).click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      const labels = page.locator('#detail-labels');
      assert.deepEqual(await labels.locator('.tag-chip span').allTextContents(), ['Villain']);
      assert.equal(await labels.locator('.rating-stars').getAttribute('aria-valuetext'), '5 von 5 Sternen');
      await labels.locator('.tag-input').fill('Bösewicht');
      await labels.locator('.tag-input').press('Enter');
      await eventually(async () => assert.deepEqual(await labels.locator('.tag-chip span').allTextContents(), ['Villain', 'Bösewicht']));
      await labels.locator('.rating-stars').focus();
      await page.keyboard.press('2');
      await eventually(async () => assert.equal((await readMeta(server, 'personen', 'Vex')).rating, 2));
      // The host's news of the tag written just before may still arrive with the old rating.
      await eventually(async () => assert.equal(await labels.locator('.rating-star.filled').count(), 2));
      await labels.getByRole('button', { name: 'Schlagwort Villain entfernen' }).click();
      await eventually(async () => assert.deepEqual((await readMeta(server, 'personen', 'Vex')).tags, ['Bösewicht']));
      // Undo in order: the tag comes back, then the rating. Pressed twice at once, the second
      // press waits for the first undo rather than being lost.
      await page.locator('#detail-title').click();
      await page.keyboard.press('Control+z');
      await page.keyboard.press('Control+z');
      await eventually(async () => {
        const meta = await readMeta(server, 'personen', 'Vex');
        assert.deepEqual([meta.tags, meta.rating], [['Villain', 'Bösewicht'], 5]);
      });
    } finally {
      await page.close();
    }
  });
});

describe('card size', () => {
  test('three steps per tab, small fitting eight cards a row at 1280 pixels, kept through a reload', async () => {
    const { page } = await open({ width: 1280, height: 800 });
    const perRow = () => page.locator('#cards-container').evaluate((grid) => {
      const cards = [...grid.querySelectorAll('.card')];
      const top = Math.min(...cards.map((each) => each.offsetTop));
      return cards.filter((each) => each.offsetTop === top).length;
    });
    try {
      const medium = await perRow();
      await page.locator('[data-density="small"]').click();
      await eventually(async () => assert.ok((await perRow()) >= 8, `${await perRow()} cards a row`));
      assert.equal(await page.locator('[data-density="small"]').getAttribute('aria-pressed'), 'true');
      await page.locator('[data-density="large"]').click();
      await eventually(async () => assert.ok((await perRow()) < medium, `${await perRow()} large cards a row, ${medium} medium`));
      await page.locator('[data-density="small"]').click();
      await eventually(async () => assert.ok((await perRow()) >= 8));
      // Another tab keeps its own size; the characters' comes back after a reload.
      await page.locator('.nav-tab[data-tab="orte"]').click();
      await eventually(async () => assert.equal(await page.locator('[data-density="medium"]').getAttribute('aria-pressed'), 'true'));
      await page.locator('.nav-tab[data-tab="personen"]').click();
      await page.reload();
      await page.locator('#cards-container .card').first().waitFor();
      await eventually(async () => assert.ok((await perRow()) >= 8));
      // Sorted by newest, a card shows its date beside its image count.
      await page.locator('#library-sort').selectOption('newest');
      const year = String(new Date().getFullYear());
      await eventually(async () => assert.ok(await page.locator('#cards-container .card:not(.add-new)').evaluateAll(
        (cards, wanted) => cards.length > 0 && cards.every((each) => each.querySelector('.card-fact:last-child').textContent.includes(wanted)),
        year,
      )));
    } finally {
      await page.evaluate(() => localStorage.removeItem('morvaleth-card-density'));
      await page.close();
    }
  });
});
