// The product's own page in the desktop window: it finds the bridge, reads the library
// through the registry and shows the cards with their images from the asset scheme.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { REPO, saveScreenshot, startDesktop } from './support/desktop.mjs';

describe('the page in the desktop window', () => {
  let library;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-page-');
    await writeLibrary(library, {
      characters: [
        { name: 'Vicki', shortPrompt: 'tall, red coat', foundation: ['front.png'] },
        { name: 'Orrin', shortPrompt: 'old sailor', foundation: ['portrait.png'] },
      ],
      locations: [{ name: 'Harbour', foundation: ['wide.png'] }],
    });
    app = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui') });
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
  });

  test('shows the library\'s cards with their images', async () => {
    const { browser } = app;
    assert.equal(await browser.getTitle(), 'Morvaleth Figurarium');
    await browser.waitUntil(
      () => browser.execute(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 2),
      { timeout: 10000, timeoutMsg: 'the character cards did not appear' },
    );
    const titles = await browser.execute(() => Array.from(
      document.querySelectorAll('#cards-container .card:not(.add-new) .card-title'),
      (title) => title.textContent,
    ));
    assert.deepEqual([...titles].sort(), ['Orrin', 'Vicki']);
    await browser.waitUntil(
      () => browser.execute(() => {
        const images = Array.from(document.querySelectorAll('#cards-container img'));
        return images.length >= 2 && images.every((image) => image.complete && image.naturalWidth > 0);
      }),
      { timeout: 10000, timeoutMsg: 'the card images did not load' },
    );
    const sources = await browser.execute(() => Array.from(document.querySelectorAll('#cards-container img'), (image) => image.src));
    assert.ok(sources.every((source) => source.startsWith('asset://localhost/')), sources.join(', '));
    await saveScreenshot(browser, 'desktop-page-cards');
  });

  test('loads the page as the one bundled script the build made, not module by module', async () => {
    const { browser } = app;
    const loaded = await browser.execute(() => performance.getEntriesByType('resource')
      .map((entry) => new URL(entry.name))
      .filter((address) => address.protocol === 'figurarium:' && address.pathname.endsWith('.js'))
      .map((address) => address.pathname));
    assert.ok(!loaded.some((pathname) => pathname !== '/main.js'), `modules loaded one by one: ${loaded.join(', ')}`);
    const entry = await browser.executeAsync((done) => {
      fetch('main.js').then((answer) => answer.text()).then(done, (error) => done(String(error)));
    });
    assert.doesNotMatch(entry, /^\s*import\s.*from\s*['"]\.\//m, 'main.js still imports modules: the bundle was not served');
  });
});
