// Finding one's way with the address and the keyboard, in the real page against
// `figurarium serve`: the address names the view, so Back, Forward, a reload and
// a bookmark return to it; the grid is one Tab stop walked by the arrows and
// Page Up/Down; a detail view steps through the items and goes back to its card;
// dialogs and the image viewer keep the focus and give it back; the viewer names
// the file, its place and size, and zooms; project cards show a picture.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { stat, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { eventually, itemFolder, shoot, startLibraryServer } from './support/actions-support.mjs';
import { launchBrowser, newPage } from './support/browser.mjs';
import { pngBytes } from './support/library.mjs';

const ANNE = 'Änne Groß';
const BAND = 'AC/DC 100% #1';
const BO = 'Bo Zed';
const FILLERS = Array.from({ length: 30 }, (_, index) => `Extra ${String(index + 1).padStart(2, '0')}`);

const LIBRARY = {
  characters: [
    { name: ANNE, shortPrompt: 'grey coat', foundation: ['big.png'], angles: ['a 1.png', 'b#2.png', 'c%3.png'] },
    { name: BAND, folderName: 'AC-DC 100% #1', shortPrompt: 'loud', foundation: ['front.png'] },
    { name: BO, shortPrompt: 'quiet' },
    ...FILLERS.map((name) => ({ name })),
  ],
  locations: [{ name: 'Hafen & Mole', shortPrompt: 'fog', foundation: ['pier.png'] }],
  projects: [
    { name: 'With Shots', personen: [ANNE], shots: ['scene 1.png', 'scene 2.png'] },
    { name: 'Film ü/1', folderName: 'Film ue-1', personen: [BO, ANNE], orte: ['Hafen & Mole'] },
    { name: 'Place Only', personen: [BO], orte: ['Hafen & Mole'] },
    { name: 'Bare', personen: [BO] },
  ],
};

const BIG = { width: 3000, height: 2000 };

let server;
let browser;

before(async () => {
  server = await startLibraryServer(LIBRARY);
  await writeFile(path.join(itemFolder(server, 'personen', 'Änne Groß'), 'Foundation', 'big.png'), pngBytes(BIG));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function itemHash(tab, name, section) {
  return `#/${tab}/${encodeURIComponent(name)}${section ? `/${section}` : ''}`;
}

// The history's length counts from what the page found when it was loaded.
async function address(page) {
  return page.evaluate(() => ({ hash: location.hash, entries: history.length - window.entriesAtLoad + 1 }));
}

async function waitForHash(page, hash) {
  await page.waitForFunction((expected) => location.hash === expected, hash);
}

async function shownDetail(page) {
  await page.locator('#detail-view:not(.hidden)').waitFor();
  return page.evaluate(() => ({
    title: document.getElementById('detail-title').textContent,
    section: document.querySelector('.pane-nav-btn.active')?.dataset.section,
  }));
}

async function waitForDetail(page, title, section = 'foundation') {
  await page.waitForFunction(
    ([name, part]) =>
      !document.getElementById('detail-view').classList.contains('hidden') &&
      document.getElementById('detail-title').textContent === name &&
      document.querySelector('.pane-nav-btn.active')?.dataset.section === part,
    [title, section],
  );
}

async function waitForCards(page, tab) {
  await page.waitForFunction(
    (kind) =>
      !document.getElementById('home-view').classList.contains('hidden') &&
      document.querySelector('.nav-tab.active')?.dataset.tab === kind,
    tab,
  );
}

function focusedCard(page) {
  return page.evaluate(() => {
    const card = document.activeElement?.closest?.('#cards-container .card');
    return card ? { name: card.dataset.name ?? null, index: Number(card.dataset.index) } : null;
  });
}

// A fresh page opened on an address, with a view in its hash as a bookmark
// would have it, once start-up has shown the library.
async function openAt(hash = '', { language = 'en', width = 1280, height = 900 } = {}) {
  const page = await newPage(browser, null, { width, height });
  const alerts = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.accept().catch(() => {});
  });
  await page.addInitScript((lang) => {
    localStorage.setItem('morvaleth-language', lang);
    window.entriesAtLoad ??= history.length;
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const node of records.flatMap((record) => [...record.addedNodes])) {
        if (node.classList?.contains('toast')) {
          window.__toasts.push(node.firstChild?.textContent ?? '');
        }
      }
    }).observe(document, { childList: true, subtree: true });
  }, language);
  await page.goto(`${server.url}${hash}`, { waitUntil: 'domcontentloaded' });
  await page.locator('#library-loading').waitFor({ state: 'hidden' });
  // The first screen comes before the rest of the library; the tests here read every tab.
  await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
  return { page, alerts };
}

// The order the cards show in a library never sorted: by name, numbers by their value.
// The cards in name order: each card's folder (its address and data-name) and the title it shows.
async function cardOrder(page, kind) {
  const items = await page.evaluate(async (tab) => (await window.__FIGURARIUM__.invoke('scan_structure'))[tab]
    .map((item) => ({ folder: item.folder ?? item.name, title: item.name })), kind);
  const collator = new Intl.Collator('en', { numeric: true });
  return items.sort((a, b) => collator.compare(a.title, b.title));
}

function card(page, name) {
  return page.locator(`#cards-container .card[data-name="${name.replace(/["\\]/g, '\\$&')}"]`);
}

describe('the address and the history', () => {
  test('the address names the view; Back, Forward and a reload return to it, start-up adds no entry', async () => {
    const { page } = await openAt();
    try {
      await waitForHash(page, '#/characters');
      assert.equal((await address(page)).entries, 1, 'start-up adds no history entry');

      const [first] = await cardOrder(page, 'personen');
      await card(page, first.folder).click();
      await waitForHash(page, itemHash('characters', first.folder, 'foundation'));
      await page.locator('.pane-nav-btn[data-section="angles"]').click();
      await waitForHash(page, itemHash('characters', first.folder, 'angles'));
      assert.equal((await address(page)).entries, 2, 'a section change rewrites the entry');

      await page.locator('.nav-tab[data-tab="orte"]').click();
      await waitForHash(page, '#/locations');
      assert.equal((await address(page)).entries, 3);

      await page.goBack();
      await waitForDetail(page, first.title, 'angles');
      await page.goBack();
      await waitForCards(page, 'personen');
      assert.equal((await address(page)).hash, '#/characters');
      await page.goForward();
      await waitForDetail(page, first.title, 'angles');

      await page.reload();
      await waitForDetail(page, first.title, 'angles');
      await page.goForward();
      await waitForCards(page, 'orte');

      // A rescan shows the same view and adds no entry.
      const before = await page.evaluate(() => history.length);
      const scanned = page.waitForResponse(
        (response) => response.url().endsWith('/invoke') && (response.request().postData() ?? '').includes('scan_structure'),
      );
      await page.locator('#refresh-btn').click();
      await (await scanned).finished();
      await page.locator('main.main[aria-busy="false"]').waitFor({ state: 'attached' });
      await waitForCards(page, 'orte');
      assert.equal(await page.evaluate(() => history.length), before);
      assert.equal((await address(page)).hash, '#/locations');
    } finally {
      await page.close();
    }
  });

  test('a tag that switches the tab and opens an item is one step back', async () => {
    const { page } = await openAt(itemHash('characters', ANNE, 'projects'));
    try {
      await waitForDetail(page, ANNE, 'projects');
      const before = (await address(page)).entries;
      await page.locator('#projects-tags .tag[data-name="With Shots"]').click();
      await page.locator('#project-detail-view:not(.hidden)').waitFor();
      await waitForHash(page, itemHash('projects', 'With Shots'));
      assert.equal((await address(page)).entries, before + 1);
      await page.goBack();
      await waitForDetail(page, ANNE, 'projects');
      assert.equal(await page.locator('.nav-tab.active').getAttribute('data-tab'), 'personen');
    } finally {
      await page.close();
    }
  });

  test('a bookmark opens the view it names with its tab under it; an item that is gone is said to be gone', async () => {
    const cases = [
      [itemHash('characters', ANNE, 'angles'), { detail: ANNE, section: 'angles', tab: 'personen', under: '#/characters' }],
      [itemHash('locations', 'Hafen & Mole', 'shots'), { detail: 'Hafen & Mole', section: 'shots', tab: 'orte', under: '#/locations' }],
      // An item is addressed by its folder; a bookmark of the name its record carries still opens it.
      [itemHash('projects', 'Film ue-1'), { project: 'Film ü/1', tab: 'projekte', under: '#/projects' }],
      [itemHash('projects', 'Film ü/1'), { project: 'Film ü/1', tab: 'projekte', under: '#/projects', address: itemHash('projects', 'Film ue-1') }],
      [itemHash('characters', 'Nobody', 'foundation'), { cards: 'personen', hash: '#/characters', gone: 'Nobody' }],
      [itemHash('projects', 'Gone'), { cards: 'projekte', hash: '#/projects', gone: 'Gone', language: 'de' }],
      ['#/nonsense/%E0%A4', { cards: 'personen', hash: '#/characters' }],
    ];
    const goneTexts = { en: (name) => `“${name}” is not in this library.`, de: (name) => `„${name}“ ist nicht in dieser Bibliothek.` };
    for (const [hash, expected] of cases) {
      const { page, alerts } = await openAt(hash, { language: expected.language ?? 'en' });
      try {
        if (expected.detail) {
          await waitForDetail(page, expected.detail, expected.section);
          assert.equal((await address(page)).hash, hash);
        } else if (expected.project) {
          await page.locator('#project-detail-view:not(.hidden)').waitFor();
          assert.equal(await page.locator('#project-title').textContent(), expected.project);
        } else {
          await waitForCards(page, expected.cards);
          await waitForHash(page, expected.hash);
          assert.equal((await address(page)).entries, 1, `${hash}: start-up adds no entry`);
          const said = expected.gone ? [goneTexts[expected.language ?? 'en'](expected.gone)] : [];
          await page.waitForFunction((count) => window.__toasts.length >= count, said.length);
          assert.deepEqual(await page.evaluate(() => window.__toasts), said, hash);
        }
        assert.deepEqual(alerts, [], hash);
        if (expected.under) {
          // Back (and Escape, the same step) stays in the app: the item's tab is under it.
          assert.equal((await address(page)).entries, 2, `${hash}: the tab is the entry under the item`);
          await page.keyboard.press('Escape');
          await waitForCards(page, expected.tab);
          await waitForHash(page, expected.under);
          assert.ok(page.url().startsWith(server.origin), 'still in the app');
          await page.goForward();
          await page.locator('#home-view.hidden').waitFor({ state: 'attached' });
          assert.equal((await address(page)).hash, expected.address ?? hash);
          await page.goBack();
          await waitForCards(page, expected.tab);
          const length = await page.evaluate(() => history.length);
          await page.reload();
          await waitForCards(page, expected.tab);
          assert.equal(await page.evaluate(() => history.length), length, `${hash}: a reload of the tab adds nothing`);
        }
      } finally {
        await page.close();
      }
    }
  });

  test('an item opened from its address and moved to the Trash leaves the app on its tab, with Undo', async () => {
    const { page, alerts } = await openAt(itemHash('characters', BO, 'foundation'));
    try {
      await waitForDetail(page, BO);
      await page.locator('#trash-item-btn').click();
      await page.locator('#trash-confirm-btn').click();
      await waitForCards(page, 'personen');
      await waitForHash(page, '#/characters');
      assert.ok(page.url().startsWith(server.origin), 'still in the app');
      const undo = page.locator('.toast .toast-action');
      await undo.waitFor();
      await undo.click();
      await card(page, BO).waitFor();
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test('a rename rewrites the address, so a reload shows the renamed item', async () => {
    const { page, alerts } = await openAt(itemHash('locations', 'Hafen & Mole', 'angles'));
    try {
      await waitForDetail(page, 'Hafen & Mole', 'angles');
      const before = (await address(page)).entries;
      await page.locator('#rename-item-btn').click();
      await page.locator('#rename-name').fill('Hafen Süd');
      await page.locator('#rename-confirm-btn').click();
      await waitForHash(page, itemHash('locations', 'Hafen Süd', 'angles'));
      assert.equal((await address(page)).entries, before, 'the entry is rewritten, not added');
      await page.reload();
      await waitForDetail(page, 'Hafen Süd', 'angles');
      await page.locator('#rename-item-btn').click();
      await page.locator('#rename-name').fill('Hafen & Mole');
      await page.locator('#rename-confirm-btn').click();
      await waitForHash(page, itemHash('locations', 'Hafen & Mole', 'angles'));
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });
});

describe('the keyboard', () => {
  test('the grid is one Tab stop; arrows and Page Up/Down move the focus by its geometry', async () => {
    const { page } = await openAt('', { height: 800 });
    try {
      const tabStops = () => page.locator('#cards-container .card[tabindex="0"]').count();
      assert.equal(await tabStops(), 1);
      await page.locator('#settings-btn').focus();
      // From the header the Tab key reaches the tabs and their folder buttons, the search row
      // and the card sizes, then the grid.
      for (let step = 0; step < 30 && (await focusedCard(page)) === null; step += 1) {
        await page.keyboard.press('Tab');
      }
      const order = await cardOrder(page, 'personen');
      assert.deepEqual(await focusedCard(page), { name: order[0].folder, index: 0 });
      await page.keyboard.press('ArrowRight');
      assert.equal((await focusedCard(page)).name, order[1].folder);
      assert.equal(await tabStops(), 1);
      assert.equal(await card(page, order[1].folder).getAttribute('tabindex'), '0');
      // Shift+Tab leaves the grid at once, and Tab comes back to the card last focused.
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedCard(page), null);
      await page.keyboard.press('Tab');
      assert.equal((await focusedCard(page)).name, order[1].folder);

      const columns = await page.evaluate(
        () => new Set(Array.from(document.querySelectorAll('#cards-container .card'), (element) => element.style.left)).size,
      );
      await page.keyboard.press('Home');
      await page.keyboard.press('PageDown');
      const paged = await focusedCard(page);
      assert.equal(paged.index % columns, 0, 'Page Down keeps the column');
      assert.ok(paged.index >= columns, `Page Down moves by a screenful of lines, reached ${paged.index}`);
      const inView = await page.evaluate(() => {
        const box = document.activeElement.getBoundingClientRect();
        const main = document.querySelector('main.main').getBoundingClientRect();
        return box.top >= main.top - 1 && box.bottom <= main.bottom + 1;
      });
      assert.ok(inView, 'the card paged to is in view');
      await page.keyboard.press('PageUp');
      assert.equal((await focusedCard(page)).index, 0);
    } finally {
      await page.close();
    }
  });

  test('a detail view steps through the items with the arrows, Alt+arrows and [ ], and goes back to its card', async () => {
    const { page } = await openAt();
    try {
      const order = await cardOrder(page, 'personen');
      await card(page, order[0].folder).focus();
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      await waitForDetail(page, order[1].title);
      await page.locator('.pane-nav-btn[data-section="shots"]').click();
      const entries = (await address(page)).entries;
      const steps = [
        [']', order[2]],
        ['Alt+ArrowLeft', order[1]],
        ['[', order[0]],
        ['[', order[0]],
        ['Alt+ArrowRight', order[1]],
        ['Alt+ArrowRight', order[2]],
        ['ArrowLeft', order[1]],
        ['ArrowRight', order[2]],
        ['ArrowRight', order[3]],
        ['ArrowLeft', order[2]],
      ];
      for (const [key, item] of steps) {
        await page.keyboard.press(key);
        await waitForDetail(page, item.title, 'shots');
        await waitForHash(page, itemHash('characters', item.folder, 'shots'));
      }
      assert.equal((await address(page)).entries, entries, 'stepping rewrites the entry');

      // Back lands on the card of the item shown last.
      await page.keyboard.press('Escape');
      await waitForCards(page, 'personen');
      assert.equal((await focusedCard(page)).name, order[2].folder);
      await waitForHash(page, '#/characters');

      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('Enter');
      await waitForDetail(page, order[1].title);
      await page.keyboard.press('Backspace');
      await waitForCards(page, 'personen');
      assert.equal((await focusedCard(page)).name, order[1].folder);
      // Back from the view the cards opened steps back in the history.
      assert.equal((await address(page)).entries, entries);

      // Typing in a field is not a way back.
      await page.keyboard.press('Enter');
      await waitForDetail(page, order[1].title);
      await page.evaluate(() => {
        const field = document.createElement('input');
        field.id = 'typing-probe';
        document.querySelector('#detail-view .pane-content-header').append(field);
      });
      await page.locator('#typing-probe').fill('ab');
      await page.locator('#typing-probe').press('Backspace');
      await page.locator('#typing-probe').press('[');
      assert.equal(await page.locator('#typing-probe').inputValue(), 'a[');
      assert.deepEqual(await shownDetail(page), { title: order[1].title, section: 'foundation' });
      // Nor are the arrows in a text field, a list or a slider, which move with them themselves.
      await page.evaluate(() => {
        const header = document.querySelector('#detail-view .pane-content-header');
        header.insertAdjacentHTML(
          'beforeend',
          '<select id="select-probe"><option>one</option><option>two</option></select><input id="slider-probe" type="range" min="0" max="10" value="5">',
        );
      });
      for (const probe of ['#typing-probe', '#select-probe', '#slider-probe']) {
        await page.locator(probe).focus();
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('ArrowLeft');
      }
      assert.equal(await page.locator('#slider-probe').inputValue(), '5');
      assert.deepEqual(await shownDetail(page), { title: order[1].title, section: 'foundation' });
      await page.locator('.pane-nav-btn[data-section="angles"]').focus();
      await page.keyboard.press('ArrowRight');
      await waitForDetail(page, order[2].title);
    } finally {
      await page.close();
    }
  });

  // The name field has a transition of its own and shows a frame after its
  // dialog; the focus must wait for it rather than land on a control shown
  // earlier, where the first typed letters would go.
  test('the first Tab stop is a skip link to the Tab stop of the grid, in both languages; the detail view has none', async () => {
    for (const [language, text] of [['en', 'Skip to the cards'], ['de', 'Zu den Karten springen']]) {
      const { page } = await openAt('', { language });
      try {
        const order = await cardOrder(page, 'personen');
        await card(page, order[0].folder).waitFor();
        await page.keyboard.press('Tab');
        const skip = await page.evaluate(() => ({
          id: document.activeElement.id,
          text: document.activeElement.textContent,
          top: document.activeElement.getBoundingClientRect().top,
        }));
        assert.deepEqual({ id: skip.id, text: skip.text }, { id: 'skip-to-cards', text });
        assert.ok(skip.top >= 0, 'the focused skip link is in sight');
        // The grid's Tab stop is the card last focused, not always the first.
        await card(page, order[0].folder).focus();
        await page.keyboard.press('ArrowRight');
        await page.locator('#settings-btn').focus();
        await page.locator('#skip-to-cards').focus();
        await page.keyboard.press('Enter');
        assert.equal((await focusedCard(page)).name, order[1].folder);
        await page.keyboard.press('Enter');
        await waitForDetail(page, order[1].title);
        assert.equal(await page.locator('#skip-to-cards').isVisible(), false);
      } finally {
        await page.close();
      }
    }
  });

  test('a new-item dialog puts the focus in its name field first', async () => {
    const cases = [
      ['personen', '#person-modal', 'person-name'],
      ['orte', '#location-modal', 'location-name'],
      ['projekte', '#project-modal', 'project-name'],
    ];
    const { page } = await openAt();
    try {
      for (const [tab, dialog, field] of cases) {
        await page.locator(`.nav-tab[data-tab="${tab}"]`).click();
        await page.locator(`.nav-tab.active[data-tab="${tab}"]`).waitFor();
        await page.evaluate((selector) => {
          const modal = document.querySelector(selector);
          window.focusedInDialog = [];
          modal.addEventListener('focusin', (event) => window.focusedInDialog.push(event.target.id || event.target.className), { once: true });
        }, dialog);
        await page.locator('#library-new-btn').click();
        await page.waitForFunction(() => window.focusedInDialog.length > 0);
        assert.deepEqual(await page.evaluate(() => window.focusedInDialog), [field], `${dialog}: the first control to take the focus`);
        await page.keyboard.type('N/1');
        assert.equal(await page.locator(`#${field}`).inputValue(), 'N/1');
        await page.keyboard.press('Escape');
        await page.locator(`${dialog}.active`).waitFor({ state: 'detached' });
      }
    } finally {
      await page.close();
    }
  });

  test('a dialog that asks for no control puts the focus on its first one, its body not scrolled', async () => {
    // Settings at 800 x 600: its body scrolls, and its link shows a frame before its buttons.
    const { page } = await openAt('', { width: 800, height: 600 });
    try {
      await page.locator('#settings-btn').click();
      await page.locator('#settings-modal.active').waitFor();
      await page.waitForFunction(() => document.getElementById('settings-modal').contains(document.activeElement));
      assert.deepEqual(await page.evaluate(() => ({
        focused: document.activeElement.className,
        scrolled: document.querySelector('#settings-modal .modal-body').scrollTop,
      })), { focused: 'modal-close', scrolled: 0 });
    } finally {
      await page.close();
    }
  });

  test('dialogs and the viewer keep the focus inside and give it back where it was', async () => {
    const { page } = await openAt();
    const insideActiveDialog = () =>
      page.evaluate(() => {
        const dialog = document.querySelector('.lightbox.active') ?? document.querySelector('.modal-overlay.active');
        return dialog !== null && dialog.contains(document.activeElement) && document.activeElement !== dialog;
      });
    async function walkInside(label) {
      for (let step = 0; step < 25; step += 1) {
        await page.keyboard.press(step % 5 === 4 ? 'Shift+Tab' : 'Tab');
        assert.ok(await insideActiveDialog(), `${label}: the focus left the dialog at step ${step}`);
      }
    }
    try {
      // The new-item card closes the grid: End reaches it.
      const reachNewItemCard = async () => {
        await page.locator('#cards-container .card[tabindex="0"]').focus();
        await page.keyboard.press('End');
      };
      const openers = [
        ['#settings-btn', '#settings-modal', () => page.locator('#settings-btn').focus()],
        ['#cards-container .card.add-new', '#person-modal', reachNewItemCard],
      ];
      for (const [opener, dialog, focusOpener] of openers) {
        await focusOpener();
        await page.keyboard.press('Enter');
        await page.locator(`${dialog}.active`).waitFor();
        await eventually(async () => assert.ok(await insideActiveDialog(), `${dialog} takes the focus`));
        await walkInside(dialog);
        await page.keyboard.press('Escape');
        await page.locator(`${dialog}:not(.active)`).waitFor({ state: 'attached' });
        await eventually(async () =>
          assert.ok(await page.locator(opener).evaluate((element) => element === document.activeElement), `${dialog} gives the focus back`),
        );
      }

      await page.goto(`${server.url}${itemHash('characters', ANNE, 'angles')}`);
      await waitForDetail(page, ANNE, 'angles');
      const tile = page.locator('#angles-gallery .gallery-item').nth(1);
      await tile.focus();
      await page.keyboard.press('Enter');
      await page.locator('#lightbox.active').waitFor();
      await eventually(async () => assert.ok(await insideActiveDialog()));
      await walkInside('viewer');
      await page.keyboard.press('Escape');
      await eventually(async () => assert.ok(await tile.evaluate((element) => element === document.activeElement)));
    } finally {
      await page.close();
    }
  });
});

describe('the image viewer', () => {
  function caption(page) {
    return page.evaluate(() => ({
      name: document.getElementById('lightbox-name').textContent,
      position: document.getElementById('lightbox-position').textContent,
      pixels: document.getElementById('lightbox-pixels').textContent,
      size: document.getElementById('lightbox-size').textContent,
    }));
  }

  // Only the parts named in expected are compared.
  async function waitForCaption(page, expected) {
    await eventually(async () => {
      const shown = await caption(page);
      assert.deepEqual(Object.fromEntries(Object.keys(expected).map((key) => [key, shown[key]])), expected);
    });
  }

  test('shows the file name, its place in the gallery, its pixel size and its file size', async () => {
    const { page } = await openAt();
    const angles = path.join(itemFolder(server, 'personen', ANNE), 'Angles');
    const bytes = async (name) => `${(await stat(path.join(angles, name))).size} B`;
    try {
      await page.goto(`${server.url}${itemHash('characters', ANNE, 'angles')}`);
      await waitForDetail(page, ANNE, 'angles');
      await page.locator('#angles-gallery .gallery-item').nth(1).click();
      await waitForCaption(page, { name: 'b#2.png', position: '2 / 3', pixels: '64 × 48', size: await bytes('b#2.png') });
      await page.keyboard.press('ArrowRight');
      await waitForCaption(page, { name: 'c%3.png', position: '3 / 3', pixels: '64 × 48', size: await bytes('c%3.png') });
      assert.equal(await page.locator('#lightbox-reveal [data-i18n]').textContent(), 'Show in Files');
      await shoot(page, 'viewer-caption');
    } finally {
      await page.close();
    }
  });

  test('the reveal button reads "In Dateien zeigen" in German', async () => {
    const { page } = await openAt('', { language: 'de' });
    try {
      assert.equal(await page.locator('#lightbox-reveal [data-i18n]').textContent(), 'In Dateien zeigen');
      assert.equal(await page.locator('#lightbox-reveal').getAttribute('title'), 'In Dateien zeigen');
    } finally {
      await page.close();
    }
  });

  test('Home and End show the first and the last image of the gallery', async () => {
    const { page } = await openAt();
    try {
      await page.goto(`${server.url}${itemHash('characters', ANNE, 'angles')}`);
      await waitForDetail(page, ANNE, 'angles');
      await page.locator('#angles-gallery .gallery-item').nth(1).click();
      await waitForCaption(page, { name: 'b#2.png', position: '2 / 3' });
      await page.keyboard.press('End');
      await waitForCaption(page, { name: 'c%3.png', position: '3 / 3' });
      await page.keyboard.press('Home');
      await waitForCaption(page, { name: 'a 1.png', position: '1 / 3' });
    } finally {
      await page.close();
    }
  });

  // The picture, the arrows and the panel must not cover one another, and the
  // file's name and sizes must not run under the zoom buttons.
  function viewerGeometry(page) {
    return page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
      const arrow = box('.lightbox-next');
      const under = document.elementFromPoint(arrow.x + arrow.width / 2, arrow.y + arrow.height / 2);
      return {
        image: box('#lightbox-image'),
        next: arrow,
        nextReachable: under?.classList.contains('lightbox-next') ?? false,
        panel: document.getElementById('lightbox-info').classList.contains('hidden') ? null : box('#lightbox-info'),
        caption: box('.lightbox-caption'),
        zoom: box('.lightbox-zoom'),
        bar: box('.lightbox-bar'),
        barGround: getComputedStyle(document.querySelector('.lightbox-bar')).backgroundColor,
        level: document.getElementById('lightbox-zoom-level').textContent,
      };
    });
  }

  for (const [language, width, height] of [['en', 1280, 800], ['de', 1280, 800], ['de', 800, 600]]) {
    test(`the information panel leaves the picture and the arrows free (${language}, ${width} x ${height})`, async () => {
      const { page } = await openAt('', { language, width, height });
      try {
        await page.goto(`${server.url}${itemHash('characters', ANNE, 'foundation')}`);
        await waitForDetail(page, ANNE);
        await page.locator('#foundation-gallery .gallery-item').first().click();
        await waitForCaption(page, { name: 'big.png', pixels: '3000 × 2000' });
        await eventually(async () => assert.notEqual((await caption(page)).size, ''));
        const closed = await viewerGeometry(page);
        assert.equal(closed.barGround, 'rgb(0, 0, 0)', 'the top bar is opaque');
        assert.ok(closed.caption.right <= closed.zoom.left, `the caption ends before the zoom: ${closed.caption.right} / ${closed.zoom.left}`);
        assert.ok(closed.image.top >= closed.bar.bottom, 'the picture starts below the top bar');
        assert.ok(closed.image.right <= closed.next.left, 'the next arrow is beside the picture');

        await page.keyboard.press('i');
        await page.locator('#lightbox-info:not(.hidden)').waitFor();
        await eventually(async () => {
          const open = await viewerGeometry(page);
          assert.ok(open.image.right <= open.next.left, `picture ${open.image.right} / arrow ${open.next.left}`);
          assert.ok(open.next.right <= open.panel.left, `arrow ${open.next.right} / panel ${open.panel.left}`);
          assert.ok(open.nextReachable, 'nothing lies over the next arrow');
          assert.ok(open.image.width < closed.image.width, 'the picture was fitted into the space left');
          assert.notEqual(open.level, closed.level, 'the level follows the smaller fit');
        });
        await shoot(page, `viewer-info-open-${language}-${width}x${height}`);
      } finally {
        await page.close();
      }
    });
  }

  test('fits by default, zooms with + - 0, 100%, a double click, the wheel, and pans a large image by dragging', async () => {
    const { page } = await openAt('', { width: 1200, height: 800 });
    const image = page.locator('#lightbox-image');
    const shownSize = () =>
      image.evaluate((element) => ({
        width: element.getBoundingClientRect().width,
        transform: element.style.transform,
        level: document.getElementById('lightbox-zoom-level').textContent,
        pressed: ['lightbox-zoom-fit', 'lightbox-zoom-actual'].filter((id) => document.getElementById(id).getAttribute('aria-pressed') === 'true'),
      }));
    // Fitted, the level reads the scale the picture is drawn at.
    const fittedLevel = (width) => `${Math.round((width / BIG.width) * 100)}%`;
    try {
      await page.goto(`${server.url}${itemHash('characters', ANNE, 'foundation')}`);
      await waitForDetail(page, ANNE);
      await page.locator('#foundation-gallery .gallery-item').first().click();
      await waitForCaption(page, { name: 'big.png', position: '1 / 1', pixels: '3000 × 2000' });
      const fitted = await shownSize();
      assert.ok(fitted.width < 1200, `fitted into the window, ${fitted.width}px wide`);
      assert.equal(fitted.level, fittedLevel(fitted.width));
      assert.deepEqual(fitted.pressed, ['lightbox-zoom-fit']);

      await page.keyboard.press('+');
      const larger = await shownSize();
      assert.ok(Math.abs(larger.width - fitted.width * 1.25) < 2, `one step is 125%: ${fitted.width} → ${larger.width}`);
      await page.keyboard.press('-');
      assert.ok(Math.abs((await shownSize()).width - fitted.width) < 2);

      await page.locator('#lightbox-zoom-actual').click();
      assert.equal((await shownSize()).width, 3000);
      assert.equal((await shownSize()).level, '100%');
      assert.deepEqual((await shownSize()).pressed, ['lightbox-zoom-actual']);

      // Dragging moves the image with the pointer, no further than its edges.
      await page.mouse.move(600, 400);
      await page.mouse.down();
      await page.mouse.move(400, 300, { steps: 4 });
      await page.mouse.up();
      assert.equal((await shownSize()).transform, 'translate(-200px, -100px)');
      for (let drag = 0; drag < 3; drag += 1) {
        await page.mouse.move(600, 400);
        await page.mouse.down();
        await page.mouse.move(1150, 750, { steps: 4 });
        await page.mouse.up();
      }
      // The edges stop at the image's space: the window less the top bar (3.5rem) and the
      // bottom buttons (5rem), 1200 x 664 here.
      assert.equal((await shownSize()).transform, 'translate(900px, 668px)');

      await page.keyboard.press('0');
      const refitted = await shownSize();
      assert.equal(refitted.level, fittedLevel(fitted.width));
      assert.ok(Math.abs(refitted.width - fitted.width) < 1);

      // A double click goes to 100% and back to fitted.
      await page.mouse.dblclick(600, 400);
      await eventually(async () => assert.equal((await shownSize()).width, 3000));
      assert.equal((await shownSize()).level, '100%');
      await page.mouse.dblclick(600, 400);
      await eventually(async () => assert.ok(Math.abs((await shownSize()).width - fitted.width) < 1));
      assert.deepEqual((await shownSize()).pressed, ['lightbox-zoom-fit']);

      await page.mouse.move(600, 400);
      await page.mouse.wheel(0, -120);
      await eventually(async () => assert.ok((await shownSize()).width > fitted.width * 1.2));
      await page.mouse.wheel(0, 120);
      await eventually(async () => assert.ok(Math.abs((await shownSize()).width - fitted.width) < 2));

      // The next image starts fitted again.
      await page.keyboard.press('+');
      await page.keyboard.press('Escape');
      await page.locator('#foundation-gallery .gallery-item').first().click();
      await eventually(async () => assert.deepEqual((await shownSize()).pressed, ['lightbox-zoom-fit']));
      await eventually(async () => assert.equal((await shownSize()).level, fittedLevel(fitted.width)));
    } finally {
      await page.close();
    }
  });
});

describe('project cards', () => {
  test('show the first shot, else the first member hero, else a sign', async () => {
    const { page } = await openAt();
    try {
      await page.locator('.nav-tab[data-tab="projekte"]').click();
      await waitForCards(page, 'projekte');
      const pictures = await page.evaluate(() =>
        Object.fromEntries(
          Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)'), (element) => {
            const source = element.querySelector('img.card-image')?.getAttribute('src') ?? null;
            return [element.dataset.name, source === null ? null : decodeURIComponent(source)];
          }),
        ),
      );
      const thumbnail = /\?fit=\d+x\d+$/;
      const expected = {
        'With Shots': '/Projects/With Shots/Shots/scene 1.png',
        // Cards are keyed by folder: Film ü/1 lives in the folder Film ue-1.
        'Film ue-1': '/Characters/Änne Groß/Foundation/big.png',
        'Place Only': '/Locations/Hafen & Mole/Foundation/pier.png',
      };
      for (const [name, ending] of Object.entries(expected)) {
        assert.ok(pictures[name]?.replace(thumbnail, '').endsWith(ending), `${name}: ${pictures[name]}`);
        assert.match(pictures[name], thumbnail);
      }
      assert.equal(pictures.Bare, null);
      await shoot(page, 'project-cards');
    } finally {
      await page.close();
    }
  });
});
