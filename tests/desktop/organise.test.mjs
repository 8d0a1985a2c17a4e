// Picking cards and changing them at once in the desktop window, with real keys from the X
// server: Ctrl+A selects the cards the search shows, the batch trash goes through the
// window's bridge, and Ctrl+Z brings every item back.

import assert from 'node:assert/strict';
import { access } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { REPO, eventually, pointAtPage, realKey, startDesktop } from './support/desktop.mjs';

const NAMES = ['Vicki', 'Orrin', 'Mara', 'Tess'];

function shown(browser) {
  return browser.execute(() => ({
    cards: Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)'), (card) => card.dataset.name).sort(),
    selected: document.getElementById('selection-bar').classList.contains('hidden')
      ? ''
      : document.getElementById('selection-count').textContent,
    toast: document.querySelector('.toast')?.firstChild?.textContent ?? '',
  }));
}

const exists = (file) => access(file).then(() => true, () => false);

describe('picking cards in the desktop window', () => {
  let library;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-organise-');
    await writeLibrary(library, { characters: NAMES.map((name) => ({ name, foundation: ['front.png'] })) });
    app = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui') });
    const { browser } = app;
    await browser.waitUntil(
      () => browser.execute((count) => document.querySelectorAll('#cards-container .card:not(.add-new)').length === count, NAMES.length),
      { timeout: 120000, timeoutMsg: 'the character cards did not appear' },
    );
    await pointAtPage(browser);
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
  });

  test('Ctrl+A, the batch trash and Ctrl+Z', async () => {
    const { browser } = app;
    await browser.execute(() => document.querySelector('#cards-container .card').focus());
    realKey('ctrl+a');
    await eventually(async () => assert.equal((await shown(browser)).selected, '4 selected'));
    await browser.execute(() => document.querySelector('#selection-bar [data-batch="trash"]').click());
    await eventually(async () =>
      assert.equal(
        await browser.execute(() => document.getElementById('batch-question').textContent),
        'Move the 4 selected and everything in their folders to the Trash?',
      ));
    await browser.execute(() => document.getElementById('batch-confirm-btn').click());
    await eventually(async () => assert.deepEqual(await shown(browser), { cards: [], selected: '', toast: '4 moved to the Trash' }), { timeoutMs: 20000 });
    assert.equal(await exists(path.join(library, 'Characters', 'Vicki')), false);

    await browser.execute(() => document.getElementById('cards-container').focus());
    realKey('ctrl+z');
    await eventually(async () =>
      assert.deepEqual(await shown(browser), { cards: [...NAMES].sort(), selected: '', toast: 'Undone: 4 moved to the Trash' }),
      { timeoutMs: 20000 });
    assert.equal(await exists(path.join(library, 'Characters', 'Vicki', '_meta.json')), true);
  });
});
