// Going back in the desktop window as in a browser: Alt+Left and the mouse's back
// button return to the view before, with real X input through the X server (the
// button never reaches the page: the window handles it). And the keyboard's other
// ways through the window: the skip link as the first Tab stop, plain Left and Right
// between items in a detail view.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { REPO, eventually, pointAtPage, realClick, realKey, startDesktop } from './support/desktop.mjs';

function shownView(browser) {
  return browser.execute(() => ({
    hash: location.hash,
    tab: document.querySelector('.nav-tab.active')?.dataset.tab ?? null,
    home: !document.getElementById('home-view').classList.contains('hidden'),
    detail: document.getElementById('detail-view').classList.contains('hidden')
      ? null
      : document.getElementById('detail-title').textContent,
  }));
}

describe('going back in the desktop window', () => {
  let library;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-history-');
    await writeLibrary(library, {
      characters: [
        { name: 'Vicki', foundation: ['front.png'] },
        { name: 'Orrin', foundation: ['portrait.png'] },
      ],
      locations: [{ name: 'Harbour', foundation: ['wide.png'] }],
    });
    app = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui') });
    const { browser } = app;
    await browser.waitUntil(
      () => browser.execute(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 2),
      { timeout: 15000, timeoutMsg: 'the character cards did not appear' },
    );
    // Without a window manager the keys go to the window under the pointer.
    await pointAtPage(browser);
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
  });

  test('Alt+Left goes back to the tab shown before, Alt+Right forward again', async () => {
    const { browser } = app;
    await eventually(async () => assert.equal((await shownView(browser)).hash, '#/characters'));
    await browser.execute(() => document.querySelector('.nav-tab[data-tab="orte"]').click());
    await eventually(async () => assert.equal((await shownView(browser)).hash, '#/locations'));
    realKey('alt+Left');
    await eventually(async () =>
      assert.deepEqual(await shownView(browser), { hash: '#/characters', tab: 'personen', home: true, detail: null }),
    );
    realKey('alt+Right');
    await eventually(async () =>
      assert.deepEqual(await shownView(browser), { hash: '#/locations', tab: 'orte', home: true, detail: null }),
    );
  });

  test('the mouse back button leaves a detail view for the cards', async () => {
    const { browser } = app;
    await browser.execute(() => document.querySelector('.nav-tab[data-tab="personen"]').click());
    await browser.execute(() => document.querySelector('#cards-container .card[data-name="Orrin"]').click());
    await eventually(async () => assert.equal((await shownView(browser)).detail, 'Orrin'));
    realClick(8);
    await eventually(async () =>
      assert.deepEqual(await shownView(browser), { hash: '#/characters', tab: 'personen', home: true, detail: null }),
    );
  });

  test('the first Tab stop is the skip link, and Enter on it puts the focus on the cards', async () => {
    const { browser } = app;
    await eventually(async () => assert.equal((await shownView(browser)).home, true));
    await browser.execute(() => {
      document.activeElement?.blur();
      window.scrollTo(0, 0);
    });
    realKey('Tab');
    await eventually(async () => assert.deepEqual(
      await browser.execute(() => ({ id: document.activeElement.id, text: document.activeElement.textContent })),
      { id: 'skip-to-cards', text: 'Skip to the cards' },
    ));
    realKey('Return');
    await eventually(async () => assert.equal(
      await browser.execute(() => document.activeElement.closest('#cards-container .card:not(.add-new)')?.dataset.name ?? null),
      'Orrin',
    ));
  });

  test('plain Left and Right step between the items of a detail view', async () => {
    const { browser } = app;
    await browser.execute(() => document.querySelector('#cards-container .card[data-name="Orrin"]').click());
    await eventually(async () => assert.equal((await shownView(browser)).detail, 'Orrin'));
    await browser.execute(() => document.activeElement?.blur());
    realKey('Right');
    await eventually(async () => assert.equal((await shownView(browser)).detail, 'Vicki'));
    realKey('Left');
    await eventually(async () => assert.equal((await shownView(browser)).detail, 'Orrin'));
  });
});
