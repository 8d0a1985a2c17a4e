// Searching and sorting the cards in the desktop window's web view: the field filters as
// the user types, and the chosen sort is there again after the window is closed and
// started anew (the web view keeps the page's storage in its data folder).

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { REPO, startDesktop } from './support/desktop.mjs';

const cardTitles = (browser) =>
  browser.execute(() => Array.from(document.querySelectorAll('#cards-container .card:not(.add-new) .card-title'), (title) => title.textContent));

async function waitForTitles(browser, expected, what) {
  await browser.waitUntil(async () => JSON.stringify(await cardTitles(browser)) === JSON.stringify(expected), {
    timeout: 20000,
    timeoutMsg: `${what}: the cards were not ${expected.join(', ')}`,
  });
}

describe('search and sort in the desktop window', () => {
  let library;
  let home;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-find-');
    home = await makeTempDir('figurarium-desktop-find-home-');
    await writeLibrary(library, {
      characters: [
        { name: 'Vicki', shortPrompt: 'tall, red coat' },
        { name: 'Orrin', shortPrompt: 'old sailor' },
        { name: 'Émile', shortPrompt: 'baker' },
      ],
    });
  });

  after(async () => {
    await removeDir(library);
    await removeDir(home);
  });

  test('typing filters the cards, and the sort outlives a restart', async () => {
    const first = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui'), home });
    try {
      const { browser } = first;
      await browser.waitUntil(
        () => browser.execute(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 3),
        { timeout: 20000, timeoutMsg: 'the cards did not appear' },
      );
      await browser.$('#library-search').setValue('SAILOR');
      await waitForTitles(browser, ['Orrin'], 'searching a prompt');
      assert.equal(await browser.execute(() => document.getElementById('library-search-count').textContent), '1 of 3');
      await browser.$('#library-search-clear').click();
      await browser.$('#library-sort').selectByAttribute('value', 'name');
      await waitForTitles(browser, ['Émile', 'Orrin', 'Vicki'], 'sorting by name');
    } finally {
      await first.stop();
    }
    const second = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui'), home });
    try {
      const { browser } = second;
      await waitForTitles(browser, ['Émile', 'Orrin', 'Vicki'], 'after a restart');
      assert.equal(await browser.execute(() => document.getElementById('library-sort').value), 'name');
    } finally {
      await second.stop();
    }
  });
});
