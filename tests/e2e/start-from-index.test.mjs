// A start shows the library as the index last knew it, then what changed on disk while no
// host ran comes in without a Refresh: items added, removed, renamed and edited. The first
// screen of cards shows before the rest of the library has come; what needs all of it
// (the counts, a search, selecting every card) says so or waits, and ends right.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, rename, rm, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage, pageErrors } from './support/browser.mjs';
import { makeTempDir, removeDir, writeLibrary } from './support/library.mjs';
import { cardNames, waitForCards, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const LIBRARY = {
  characters: [
    { name: 'Arko', shortPrompt: 'tall man' },
    { name: 'Vicki', shortPrompt: 'red hair', foundation: ['vicki.png'] },
  ],
  locations: [{ name: 'Hafen', shortPrompt: 'fog' }],
  projects: [{ name: 'Erwachen', personen: ['Vicki'], orte: ['Hafen'] }],
};

let work;
let browser;

before(async () => {
  work = await makeTempDir('figurarium-start-index-');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await removeDir(work);
});

// The same library, settings and cache folder from one run to the next, as on a desktop.
function startOnce(name = 'library') {
  return startServer({
    root: path.join(work, name),
    dataHome: path.join(work, `${name}-data`),
    env: { XDG_CACHE_HOME: path.join(work, 'cache'), FIGURARIUM_UPDATE_URL: 'http://127.0.0.1:9/api/check-update' },
  });
}

async function switchTab(page, kind) {
  await page.locator(`.nav-tab[data-tab="${kind}"]`).click();
  await page.locator('#home-view:not(.hidden)').waitFor();
}

function subtitleOf(page, name) {
  return page.locator(`#cards-container .card[data-name="${name}"] .card-subtitle`).textContent();
}

test('changes made while serve was stopped show after the start without a Refresh', async () => {
  const root = await writeLibrary(path.join(work, 'library'), LIBRARY);
  await mkdir(path.join(work, 'library-data'), { recursive: true });

  let server = await startOnce();
  try {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await waitForCards(page, ['Arko', 'Vicki']);
    await page.close();
  } finally {
    await server.stop();
  }

  // While no host runs: one character added, one removed, one edited; a location renamed.
  await writeLibrary(root, { characters: [{ name: 'Cleo', shortPrompt: 'green scarf' }] });
  await rm(path.join(root, 'Characters', 'Arko'), { recursive: true });
  await writeFile(path.join(root, 'Characters', 'Vicki', '_meta.json'),
    JSON.stringify({ name: 'Vicki', shortPrompt: 'silver hair now' }));
  await rename(path.join(root, 'Locations', 'Hafen'), path.join(root, 'Locations', 'Port'));
  await writeFile(path.join(root, 'Locations', 'Port', '_meta.json'), JSON.stringify({ name: 'Port', shortPrompt: 'fog' }));

  server = await startOnce();
  try {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.body.dataset.libraryReconciled === 'true');
    await waitForCards(page, ['Cleo', 'Vicki']);
    assert.match(await subtitleOf(page, 'Vicki'), /^silver hair now/);
    await switchTab(page, 'orte');
    await waitForCards(page, ['Port']);
    await page.close();
  } finally {
    await server.stop();
  }
});

// Holds back every part of the library after the first until release() is called, and
// resolves asked once the page asked for one.
async function holdTheRest(page) {
  let release;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  let asked;
  const askedFor = new Promise((resolve) => {
    asked = resolve;
  });
  const firstQuestions = [];
  await page.route('**/invoke', async (route) => {
    const { name, args } = JSON.parse(route.request().postData() ?? '{}');
    if (name === 'library_snapshot' && Number.isInteger(args?.next)) {
      asked();
      await released;
    } else if (name === 'library_snapshot') {
      firstQuestions.push(args);
    }
    await route.continue();
  });
  return { release, asked: askedFor, firstQuestions };
}

function tabCount(page, kind) {
  return page.locator(`.nav-tab-count[data-count-of="${kind}"]`).textContent();
}

describe('the first screen before the rest of a large library', () => {
  const FIGURES = 400;
  const figure = (number) => `Figure ${number}`;
  const byName = new Intl.Collator('en', { numeric: true }).compare;

  before(async () => {
    const characters = Array.from({ length: FIGURES }, (_, index) => ({
      name: figure(index + 1),
      shortPrompt: index + 1 === 377 ? 'violet umbrella' : `figure number ${index + 1}`,
    }));
    await writeLibrary(path.join(work, 'large'), {
      characters,
      locations: [{ name: 'Hafen', shortPrompt: 'fog' }],
      projects: [{ name: 'Heist', personen: [figure(377)] }],
    });
    await mkdir(path.join(work, 'large-data'), { recursive: true });
    // The first start scans and fills the index.
    const server = await startOnce('large');
    try {
      const page = await newPage(browser, server.url);
      await waitForMainScreen(page);
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      await page.close();
    } finally {
      await server.stop();
    }
  });

  test('the first cards and the counts of the whole show while the rest is held back; a search typed meanwhile ends right', async () => {
    // While no host runs: a character added that sorts first, and one of the first screen removed.
    await writeLibrary(path.join(work, 'large'), { characters: [{ name: 'Aaron', shortPrompt: 'violet coat' }] });
    await rm(path.join(work, 'large', 'Characters', figure(2)), { recursive: true });

    const server = await startOnce('large');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    try {
      const held = await holdTheRest(page);
      await page.goto(server.url);
      await held.asked;
      await page.locator('#cards-container .card[data-name]').first().waitFor();
      // The first screen as the index last knew it: by name, the removed one still there.
      const first = await cardNames(page);
      const expected = Array.from({ length: FIGURES }, (_, index) => figure(index + 1)).sort(byName);
      assert.deepEqual(first, expected.slice(0, first.length));
      assert.ok(first.length >= 12, `${first.length} cards shown`);
      assert.equal(held.firstQuestions.length, 1);
      assert.equal(held.firstQuestions[0].kind, 'personen');
      assert.ok(held.firstQuestions[0].first < FIGURES, `asked for ${held.firstQuestions[0].first} first`);
      assert.equal(await tabCount(page, 'personen'), '400');
      assert.equal(await tabCount(page, 'orte'), '1');
      assert.equal(await page.evaluate(() => document.body.dataset.libraryWhole), undefined);

      // A search for an item not yet come says the library is still loading, not "no match".
      await page.locator('#library-search').fill('violet');
      await page.waitForFunction(() => /loading library/u.test(document.getElementById('library-search-count').textContent));
      assert.equal(await page.locator('#library-no-match').isHidden(), true);
      // Every card: the selection waits for all of them.
      await page.locator('#library-search').fill('');
      await page.locator('#cards-container .card').first().focus();
      await page.keyboard.press('Control+a');

      held.release();
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      await page.waitForFunction(() => document.body.dataset.libraryReconciled === 'true');
      // Then the changes made while no host ran: Aaron came, Figure 2 went (and left the
      // selection, which took every card the whole library held).
      await page.waitForFunction(() => document.querySelector('#cards-container .card[data-name="Aaron"]') !== null);
      await page.waitForFunction(() => document.getElementById('selection-count').textContent === '399 selected');
      assert.equal(await page.locator('#cards-container .card[data-name="Figure 2"]').count(), 0);
      await page.keyboard.press('Escape');
      await page.locator('#library-search').fill('violet');
      await waitForCards(page, ['Aaron', figure(377)]);
      await page.waitForFunction(() => document.getElementById('library-search-count').textContent === '2 of 400');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('a tab remembered in another order shows its first cards in that order before the rest comes', async () => {
    // Three figures changed last, in this order; one start takes their times into the index.
    const later = Date.now() / 1000 + 3600;
    for (const [number, offset] of [[150, 1], [300, 2], [7, 3]]) {
      await utimes(path.join(work, 'large', 'Characters', figure(number), '_meta.json'), later + offset, later + offset);
    }
    const first = await startOnce('large');
    try {
      const page = await newPage(browser, first.url);
      await page.waitForFunction(() => document.body.dataset.libraryReconciled === 'true');
      await page.close();
    } finally {
      await first.stop();
    }

    const server = await startOnce('large');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    try {
      await page.addInitScript(() => localStorage.setItem('morvaleth-sort', JSON.stringify({ personen: 'newest' })));
      const held = await holdTheRest(page);
      await page.goto(server.url);
      await held.asked;
      await page.locator('#cards-container .card[data-name]').first().waitFor();
      assert.equal(held.firstQuestions.length, 1);
      assert.equal(held.firstQuestions[0].order, 'newest');
      assert.deepEqual((await cardNames(page)).slice(0, 3), [figure(7), figure(300), figure(150)]);
      assert.equal(await page.evaluate(() => document.body.dataset.libraryWhole), undefined);

      held.release();
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      assert.deepEqual((await cardNames(page)).slice(0, 3), [figure(7), figure(300), figure(150)]);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('an address that opens an item shows it before the rest comes; Back leads to its tab', async () => {
    const server = await startOnce('large');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    try {
      const held = await holdTheRest(page);
      await page.goto(`${server.url}#/characters/${encodeURIComponent(figure(377))}/angles`);
      await held.asked;
      await page.waitForFunction(
        (name) => !document.getElementById('detail-view').classList.contains('hidden')
          && document.getElementById('detail-title').textContent === name
          && document.querySelector('.pane-nav-btn.active')?.dataset.section === 'angles',
        figure(377),
      );
      assert.equal(held.firstQuestions.length, 1);
      assert.equal(held.firstQuestions[0].item, figure(377));
      assert.ok(held.firstQuestions[0].first < FIGURES, `asked for ${held.firstQuestions[0].first} first`);
      assert.equal(await page.evaluate(() => document.body.dataset.libraryWhole), undefined);
      assert.equal(await page.locator('.toast').count(), 0, 'no word of an item that does not exist');

      held.release();
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      assert.equal(await page.locator('#detail-title').textContent(), figure(377));
      // Back to the tab's cards, at the card of the item left.
      await page.goBack();
      await page.locator('#home-view:not(.hidden)').waitFor();
      await page.locator(`#cards-container .card[data-name="${figure(377)}"]`).waitFor();
      assert.equal(await tabCount(page, 'personen'), '400');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('a project\'s member that has not come yet opens once it has, unless the user went elsewhere', async () => {
    const server = await startOnce('large');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    const pages = [page];
    const memberShown = (shown) => shown.waitForFunction(
      (name) => !document.getElementById('detail-view').classList.contains('hidden')
        && document.getElementById('detail-title').textContent === name,
      figure(377),
    );
    try {
      // Clicked and left: the member does not open over the view the user went to.
      let held = await holdTheRest(page);
      await page.goto(`${server.url}#/projects/Heist`);
      await held.asked;
      await page.locator('#project-detail-view:not(.hidden)').waitFor();
      await page.locator(`#project-persons-tags .tag[data-name="${figure(377)}"]`).click();
      await page.keyboard.press('Escape');
      await page.locator('#home-view:not(.hidden)').waitFor();
      held.release();
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      assert.equal(await page.locator('#home-view').isVisible(), true);
      assert.equal(await page.locator('#detail-view').isHidden(), true);

      assert.deepEqual(pageErrors(page), []);

      // Clicked and waited for: it opens once the rest has come.
      const second = await newPage(browser, null, { width: 1200, height: 800 });
      pages.push(second);
      held = await holdTheRest(second);
      await second.goto(`${server.url}#/projects/Heist`);
      await held.asked;
      await second.locator('#project-detail-view:not(.hidden)').waitFor();
      await second.locator(`#project-persons-tags .tag[data-name="${figure(377)}"]`).click();
      assert.equal(await second.locator('#project-detail-view').isVisible(), true);
      held.release();
      await memberShown(second);
      assert.deepEqual(pageErrors(second), []);
    } finally {
      for (const open of pages) {
        await open.close();
      }
      await server.stop();
    }
  });

  test('an address that opens a search asks for its tab\'s first screen; the matches come with the rest', async () => {
    const server = await startOnce('large');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    try {
      const held = await holdTheRest(page);
      await page.goto(`${server.url}#/characters?q=umbrella`);
      await held.asked;
      assert.equal(held.firstQuestions.length, 1);
      assert.equal(held.firstQuestions[0].kind, 'personen');
      assert.equal(held.firstQuestions[0].item, undefined);
      // Figure 377 sorts beyond the first screen: until the rest comes the search says it is loading.
      await page.waitForFunction(() => /loading library/u.test(document.getElementById('library-search-count').textContent));
      assert.equal(await page.locator('#library-no-match').isHidden(), true);
      assert.equal(await page.locator('#library-search').inputValue(), 'umbrella');

      held.release();
      await waitForCards(page, [figure(377)]);
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      await page.waitForFunction(() => document.getElementById('library-search-count').textContent === '1 of 400');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });
});

describe('the first screen of a library with pictures', () => {
  const PICTURED = 120;
  const pictured = (number) => `Pictured ${String(number).padStart(3, '0')}`;

  before(async () => {
    const characters = Array.from({ length: PICTURED }, (_, index) => ({
      name: pictured(index + 1),
      shortPrompt: `pictured number ${index + 1}`,
      foundation: ['hero.png'],
    }));
    await writeLibrary(path.join(work, 'pictured'), { characters });
    await mkdir(path.join(work, 'pictured-data'), { recursive: true });
    // The first start scans and fills the index.
    const server = await startOnce('pictured');
    try {
      const page = await newPage(browser, server.url);
      await waitForMainScreen(page);
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      await page.close();
    } finally {
      await server.stop();
    }
  });

  // Holds back the answers of every card picture, and of the root's question, until told.
  async function holdPicturesAndRoot(page, { pictures = true } = {}) {
    const asked = [];
    let releasePictures;
    const picturesReleased = new Promise((resolve) => {
      releasePictures = resolve;
    });
    let releaseRoot;
    const rootReleased = new Promise((resolve) => {
      releaseRoot = resolve;
    });
    await page.route('**/asset/**', async (route) => {
      if (pictures) {
        await picturesReleased;
      }
      await route.continue();
    });
    await page.route('**/invoke', async (route) => {
      const { name, args } = JSON.parse(route.request().postData() ?? '{}');
      asked.push(Number.isInteger(args?.next) ? `${name} next` : name);
      if (name === 'get_root_folder') {
        await rootReleased;
      }
      await route.continue();
    });
    return { asked, releasePictures, releaseRoot };
  }

  test('the library is asked for together with the root, not after its answer', async () => {
    const server = await startOnce('pictured');
    const page = await newPage(browser, null);
    try {
      const held = await holdPicturesAndRoot(page, { pictures: false });
      await page.goto(server.url);
      await page.waitForFunction(() => performance.getEntriesByName('figurarium:scan-asked').length > 0);
      await expectSoon(() => held.asked.includes('library_snapshot'));
      assert.deepEqual(held.asked.slice(0, 2).sort(), ['get_root_folder', 'library_snapshot']);
      assert.equal(await page.locator('#cards-container .card[data-name]').count(), 0, 'no cards before the root is known');
      held.releaseRoot();
      await page.locator('#cards-container .card[data-name]').first().waitFor();
      // The answer asked for at the start is the one shown: the first screen is not asked again.
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      assert.equal(held.asked.filter((name) => name === 'library_snapshot').length, 1);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('the pictures in view are asked for at once, ahead of the others; the rest of the library waits for them', async () => {
    const server = await startOnce('pictured');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    try {
      const held = await holdPicturesAndRoot(page);
      held.releaseRoot();
      await page.goto(server.url);
      await page.locator('#cards-container .card[data-name] img').first().waitFor({ state: 'attached' });
      const pictures = await page.evaluate(() => [...document.querySelectorAll('#cards-container .card[data-name]')].map((card) => {
        const box = card.getBoundingClientRect();
        const image = card.querySelector('img');
        return { inView: box.bottom > 0 && box.top < innerHeight, loading: image.loading, priority: image.fetchPriority };
      }));
      const inView = pictures.filter((picture) => picture.inView);
      const below = pictures.filter((picture) => !picture.inView);
      assert.ok(inView.length >= 4 && below.length > 0, `${inView.length} cards in view, ${below.length} below`);
      assert.deepEqual(new Set(inView.map((picture) => `${picture.loading} ${picture.priority}`)), new Set(['eager high']));
      assert.deepEqual(new Set(below.map((picture) => picture.loading)), new Set(['lazy']));
      // While the pictures in view are still coming, the rest of the library is not read.
      assert.equal(held.asked.includes('library_snapshot next'), false);
      held.releasePictures();
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      assert.ok(held.asked.includes('library_snapshot next'));

      // Scrolled far down, the cards made in view ask for their pictures at once too.
      await page.locator('main.main').evaluate((main) => {
        main.scrollTop = main.scrollHeight;
      });
      await page.locator('.card.add-new').waitFor({ state: 'visible' });
      const last = page.locator('#cards-container .card[data-name]').last().locator('img');
      assert.equal(await last.evaluate((image) => image.loading), 'eager');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('pictures that never come hold the rest of the library back only briefly', async () => {
    const server = await startOnce('pictured');
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    try {
      const held = await holdPicturesAndRoot(page);
      held.releaseRoot();
      await page.goto(server.url);
      await page.locator('#cards-container .card[data-name]').first().waitFor();
      await page.waitForFunction(() => document.body.dataset.libraryWhole === 'true');
      assert.equal(await page.locator('#cards-container .card[data-name] img').first().evaluate((image) => image.complete), false);
      held.releasePictures();
    } finally {
      await page.close();
      await server.stop();
    }
  });
});

// Polls a condition of the test's own side (not the page's).
async function expectSoon(check) {
  while (!check()) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
