// Search over the prompts inside images, in the real page against `figurarium
// serve`: after the cards are shown the page reads the prompts of the
// library's images in the background through the host, with a quiet progress
// line, reads again on a rescan, and the search field then finds items by a
// word of a prompt in one of their images.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { eventually, itemFolder, openApp, startLibraryServer } from './support/actions-support.mjs';
import { launchBrowser, newPage, pageErrors } from './support/browser.mjs';
import { makeTempDir, pngWithParameters, removeDir, writeLibrary } from './support/library.mjs';

const NEGATIVE = '\nNegative prompt: blurry, lowres\nSteps: 20, Sampler: Euler, Seed: 7';

let server;
let browser;

async function writePrompt(kind, name, section, file, prompt) {
  await writeFile(path.join(itemFolder(server, kind, name), section, file), pngWithParameters(`${prompt}${NEGATIVE}`));
}

before(async () => {
  server = await startLibraryServer({
    characters: [
      { name: 'Vicki', shortPrompt: 'red hair', angles: ['a1.png', 'a2.png'], shots: ['s1.png'] },
      { name: 'Arko', shortPrompt: 'tall man', foundation: ['hero.png'] },
      { name: 'Zoë', shortPrompt: 'green eyes', shots: ['plain.png'] },
    ],
    locations: [{ name: 'Harbour', shortPrompt: 'grey water', shots: ['h1.png'] }],
  });
  await writePrompt('personen', 'Vicki', 'Angles', 'a1.png', 'Vicki, Glühwürmchen über dem Hafen, (night:1.2)');
  await writePrompt('personen', 'Vicki', 'Shots', 's1.png', 'Vicki on a rooftop');
  await writePrompt('personen', 'Arko', 'Foundation', 'hero.png', 'Arko, lighthouse keeper at dusk');
  await writePrompt('orte', 'Harbour', 'Shots', 'h1.png', 'a kraken below the pier');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// Every text the progress line has shown since the page started.
async function recordProgressLine(page) {
  await page.addInitScript(() => {
    window.__promptProgress = [];
    new MutationObserver(() => {
      const line = document.getElementById('image-prompt-progress');
      const shown = line && !line.classList.contains('hidden') ? line.textContent : null;
      if (shown !== null && window.__promptProgress.at(-1) !== shown) {
        window.__promptProgress.push(shown);
      }
    }).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
  });
}

// The names of the cards the search field leaves on the tab of `kind` for `query`, once they
// are what is expected: the page is searched as a user does, through its field.
async function waitForSearch(page, kind, query, expected) {
  const tab = page.locator(`.nav-tab[data-tab="${kind}"]`);
  if ((await tab.getAttribute('class')).split(' ').includes('active') === false) {
    await tab.click();
  }
  await page.locator('#library-search').fill(query);
  await eventually(async () => {
    const names = await page.locator('#cards-container .card:not(.add-new)').evaluateAll(
      (cards) => cards.map((card) => card.dataset.name),
    );
    // Where the background work stands, should the search never find them.
    const progress = await page.evaluate(() =>
      ['thumbnail-progress', 'image-prompt-progress'].map((id) => {
        const line = document.getElementById(id);
        return line?.classList.contains('hidden') ? `${id} hidden` : `${id}: ${line?.textContent}`;
      }),
    );
    assert.deepEqual(names.sort(), [...expected].sort(), `"${query}" on ${kind} (${progress.join('; ')})`);
  });
}

describe('reading the prompts inside images in the background', () => {
  test("the library's images are read through the host and their prompt words find the items", async () => {
    const page = await newPage(browser, null, { width: 1280, height: 900 });
    try {
      await recordProgressLine(page);
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      await page.locator('#cards-container .card[data-name="Vicki"]').waitFor();
      await waitForSearch(page, 'personen', 'gluhwurmchen', ['Vicki']);
      await page.locator('#image-prompt-progress.hidden').waitFor({ state: 'attached' });
      assert.deepEqual(await page.evaluate(() => window.__promptProgress), ['Reading image prompts… 0 of 6']);
      await waitForSearch(page, 'personen', 'rooftop hafen', ['Vicki']); // words of two images of one item
      await waitForSearch(page, 'personen', 'lighthouse', ['Arko']);
      await waitForSearch(page, 'personen', 'red night', ['Vicki']); // a word of its own, one of an image
      await waitForSearch(page, 'personen', 'blurry', []); // negative prompts are not searched
      await waitForSearch(page, 'orte', 'kraken', ['Harbour']); // read before its tab was shown
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('a rescan reads again: a changed image is found by its new prompt and no longer by its old', async () => {
    const { page } = await openApp(browser, server);
    try {
      await waitForSearch(page, 'personen', 'lighthouse', ['Arko']);
      await writePrompt('personen', 'Arko', 'Foundation', 'hero.png', 'Arko, a windmill in the rain, much longer now');
      await page.locator('#refresh-btn').click();
      await waitForSearch(page, 'personen', 'windmill', ['Arko']);
      await waitForSearch(page, 'personen', 'lighthouse', []);
    } finally {
      await page.close();
    }
  });

  test('the German progress line', async () => {
    const page = await newPage(browser, null, { width: 1280, height: 900 });
    try {
      await recordProgressLine(page);
      await page.addInitScript(() => localStorage.setItem('morvaleth-language', 'de'));
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      await waitForSearch(page, 'personen', 'rooftop', ['Vicki']);
      await page.locator('#image-prompt-progress.hidden').waitFor({ state: 'attached' });
      assert.deepEqual(await page.evaluate(() => window.__promptProgress), ['Bild-Prompts werden gelesen… 0 von 6']);
    } finally {
      await page.close();
    }
  });

  test("another library's items of the same names do not keep the prompts read in the last", async () => {
    // A server of its own: choosing another library changes the one its settings keep.
    const own = await startLibraryServer({ locations: [{ name: 'Harbour', shots: ['h1.png'] }] });
    await writeFile(path.join(itemFolder(own, 'orte', 'Harbour'), 'Shots', 'h1.png'), pngWithParameters('a kraken below the pier'));
    const other = await makeTempDir('figurarium-e2e-other-library-');
    await writeLibrary(other, {
      characters: [{ name: 'Vicki', shortPrompt: 'someone else', shots: ['v.png'] }],
      locations: [{ name: 'Harbour', shortPrompt: 'another harbour', shots: ['h1.png'] }],
    });
    const { page } = await openApp(browser, own);
    try {
      await waitForSearch(page, 'orte', 'kraken', ['Harbour']);
      // The new library's prompts are not read until the check below is done.
      let releaseReads;
      const readsHeld = new Promise((resolve) => {
        releaseReads = resolve;
      });
      await page.route('**/invoke', async (route) => {
        if (route.request().postDataJSON()?.name === 'read_image_prompts') {
          await readsHeld;
        }
        await route.continue();
      });
      await page.locator('#settings-btn').click();
      await page.locator('#change-folder-btn').click();
      // The picker's first listing fills the path field; typing before that would be overwritten.
      await page.locator('.host-picker-list [role="option"]').first().waitFor();
      await page.locator('.host-picker-path').fill(other);
      await page.locator('.host-picker-path').press('Enter');
      await page.locator('.host-picker [role="option"]', { hasText: 'Characters' }).waitFor();
      await page.locator('.host-picker-choose').click();
      await page.locator('.toast', { hasText: 'Library folder changed to' }).waitFor();
      await waitForSearch(page, 'personen', 'someone', ['Vicki']);
      await waitForSearch(page, 'orte', 'kraken', []);
      releaseReads();
      await page.locator('#image-prompt-progress.hidden').waitFor({ state: 'attached' });
    } finally {
      await page.close();
      await own.stop();
      await removeDir(other);
    }
  });
});

describe('the search field finds items by the prompts in their images', () => {
  // A page without the search field has nothing to type into: these wait for
  // it rather than fail.
  async function openWithSearchField(t) {
    const { page } = await openApp(browser, server);
    if ((await page.locator('#library-search').count()) === 0) {
      await page.close();
      t.skip('the page has no search field #library-search yet');
      return null;
    }
    return page;
  }

  function shownCards(page) {
    return page.locator('#cards-container .card:not(.add-new)').evaluateAll((cards) => cards.map((card) => card.dataset.name));
  }

  test('typing a word of an image prompt shows the items whose images hold it', async (t) => {
    const page = await openWithSearchField(t);
    if (!page) {
      return;
    }
    try {
      await waitForSearch(page, 'personen', 'rooftop', ['Vicki']);
      await page.locator('#library-search').fill('Glühwürmchen');
      await eventually(async () => assert.deepEqual(await shownCards(page), ['Vicki']));
      assert.equal(await page.locator('#library-search-count').textContent(), '1 of 3');
    } finally {
      await page.close();
    }
  });

  test('prompts arriving while a query stands redraw the matches', async (t) => {
    const page = await openWithSearchField(t);
    if (!page) {
      return;
    }
    try {
      await waitForSearch(page, 'personen', 'rooftop', ['Vicki']);
      await page.locator('#library-search').fill('sunflower');
      await eventually(async () => assert.deepEqual(await shownCards(page), []));
      // A new image with that word; the rescan shows no match until its prompt is read.
      await writePrompt('personen', 'Zoë', 'Shots', 'plain.png', 'Zoë in a field of sunflowers');
      await page.locator('#refresh-btn').click();
      await eventually(async () => assert.deepEqual(await shownCards(page), ['Zoë']));
    } finally {
      await page.close();
    }
  });
});
