// The product's page in the desktop window reads the prompts inside the tab's images in the
// background through the registry, so its search finds an item by a word of one of them.

import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, pngWithParameters, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { REPO, startDesktop } from './support/desktop.mjs';

describe('image prompts in the desktop window', () => {
  let library;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-prompts-');
    await writeLibrary(library, {
      characters: [
        { name: 'Vicki', shortPrompt: 'tall, red coat', foundation: ['front.png'], shots: ['pier.png'] },
        { name: 'Orrin', shortPrompt: 'old sailor', foundation: ['portrait.png'] },
      ],
    });
    await writeFile(
      path.join(library, 'Characters', 'Vicki', 'Shots', 'pier.png'),
      pngWithParameters('Vicki, Glühwürmchen über dem Pier\nNegative prompt: blurry\nSteps: 20, Seed: 3'),
    );
    app = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui') });
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
  });

  test("the search finds an item by a word of a prompt in one of its images", async () => {
    const { browser } = app;
    // Through the search field, as a user types: the page runs from its bundle, so a module
    // imported on its own here would be a second copy with a state of its own.
    const cardTitles = () => browser.execute(() =>
      Array.from(document.querySelectorAll('#cards-container .card:not(.add-new) .card-title'), (title) => title.textContent));
    await browser.waitUntil(async () => (await cardTitles()).length === 2, { timeout: 60000, timeoutMsg: 'the cards did not appear' });
    await browser.$('#library-search').setValue('gluhwurmchen');
    // The bound only ends a failing test; the reading waits for the thumbnails first.
    await browser.waitUntil(async () => JSON.stringify(await cardTitles()) === '["Vicki"]', {
      timeout: 60000,
      timeoutMsg: 'the prompt inside the image was never found',
    });
    assert.equal(await browser.execute(() => document.getElementById('image-prompt-progress').classList.contains('hidden')), true);
    // Negative prompts are not searched.
    await browser.$('#library-search').setValue('blurry');
    await browser.waitUntil(async () => (await cardTitles()).length === 0, { timeout: 60000, timeoutMsg: 'a negative prompt was searched' });
  });
});
