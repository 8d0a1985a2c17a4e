// First start without a library root: the welcome screen, and choosing a
// folder through the host's folder picker; then a root changed to a folder of plain images.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { makeTempDir, pngBytes, removeDir, writeLibrary } from './support/library.mjs';
import { cardNames, shownParts, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

let server;
let browser;
let library;

before(async () => {
  library = await makeTempDir('figurarium-chosen-');
  await writeLibrary(library, { characters: [{ name: 'Vicki', shortPrompt: 'red hair', foundation: ['hero.png'] }] });
  server = await startServer({ noRoot: true });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await removeDir(library);
});

// The HTTP host's in-page picker: go to the folder by typing its path.
async function pickInHostPicker(page, folder) {
  const picker = page.locator('.host-picker');
  await picker.waitFor();
  // Its first listing fills the path field; typing before that would be overwritten.
  await picker.locator('.host-picker-list [role="option"]').first().waitFor();
  await picker.locator('.host-picker-path').fill(folder);
  await picker.locator('.host-picker-path').press('Enter');
  await page.waitForFunction(
    (wanted) => document.querySelector('.host-picker-path')?.value === wanted
      && !document.querySelector('.host-picker-choose').disabled,
    folder,
  );
  await picker.locator('.host-picker-choose').click();
  await picker.waitFor({ state: 'detached' });
}

describe('start without a library root', () => {
  test('the welcome screen replaces the main screen once the root lookup answers', async () => {
    const page = await newPage(browser, server.url);
    await page.locator('#welcome-screen:not(.hidden)').waitFor();
    assert.deepEqual(await shownParts(page), ['welcome-screen', 'home-view']);
    assert.equal(await page.locator('.welcome-title').textContent(), 'Morvaleth Figurarium');
    assert.equal(await page.locator('#select-folder-btn').textContent(), 'Select Folder');
    assert.ok(await page.locator('.logo-img').evaluate((image) => image.complete && image.naturalWidth === 500));
    assert.deepEqual(pageErrors(page), []);
    await screenshot(page, 'welcome-1200x800');
    await page.close();
  });

  test('cancelling the picker keeps the welcome screen', async () => {
    const page = await newPage(browser, server.url);
    await page.locator('#welcome-screen:not(.hidden)').waitFor();
    await page.locator('#select-folder-btn').click();
    await page.locator('.host-picker').waitFor();
    await screenshot(page, 'welcome-picker-1200x800');
    await page.locator('.host-picker-cancel').click();
    await page.locator('.host-picker').waitFor({ state: 'detached' });
    assert.deepEqual(await shownParts(page), ['welcome-screen', 'home-view']);
    await page.close();
  });

  test('a choice the host cannot store is said, and the welcome screen stays', async () => {
    const blocked = await makeTempDir('figurarium-blocked-');
    // A folder where the settings file would go: it cannot be written.
    await mkdir(path.join(blocked, 'MorvalethFigurarium', 'config.json'), { recursive: true });
    const host = await startServer({ noRoot: true, dataHome: blocked, env: { HOME: blocked } });
    try {
      const page = await newPage(browser, host.url);
      await page.locator('#welcome-screen:not(.hidden)').waitFor();
      await page.locator('#select-folder-btn').click();
      await pickInHostPicker(page, library);
      const toast = page.locator('.toast');
      await toast.waitFor();
      assert.match(await toast.textContent(), /^This folder could not be made the library: The settings file could not be written: ./);
      assert.deepEqual(await shownParts(page), ['welcome-screen', 'home-view']);
      assert.deepEqual(pageErrors(page), []);
      await page.close();
    } finally {
      await host.stop();
      await removeDir(blocked);
    }
  });

  test('choosing a folder scans it, shows its characters and is remembered', async () => {
    const page = await newPage(browser, server.url);
    await page.locator('#welcome-screen:not(.hidden)').waitFor();
    await page.locator('#select-folder-btn').click();
    await pickInHostPicker(page, library);
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.querySelectorAll('.card:not(.add-new)').length === 1);
    assert.deepEqual(await shownParts(page), ['main-app', 'home-view']);
    assert.deepEqual(await cardNames(page), ['Vicki']);

    await page.reload();
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.querySelectorAll('.card:not(.add-new)').length === 1);
    assert.deepEqual(await shownParts(page), ['main-app', 'home-view'], 'the next start goes straight to the library');
    await page.locator('#settings-btn').click();
    await page.locator('#settings-modal.active').waitFor();
    assert.equal(await page.locator('#current-folder-path').textContent(), library);
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });
});

// A host of its own, started with the chosen library as its root: the change goes through
// the settings, and a test that borrowed the root chosen in the tests above met the welcome
// screen whenever it ran without them.
describe('change the library root to a folder that holds no library', () => {
  test('a plain folder of images as the library says which folders the app looks for, in both languages', async () => {
    const plain = await makeTempDir('figurarium-plain-');
    const rooted = await startServer({ root: library });
    try {
      for (const name of ['holiday 1.png', 'holiday 2.png']) {
        await writeFile(path.join(plain, name), pngBytes());
      }
      const page = await newPage(browser, rooted.url);
      // The settings button answers once start-up has wired the page.
      await waitForMainScreen(page);
      await page.locator('#settings-btn').click();
      await page.locator('#settings-modal.active').waitFor();
      await page.locator('#change-folder-btn').click();
      await pickInHostPicker(page, plain);
      const note = page.locator('#library-empty-note:not(.hidden)');
      await note.waitFor();
      assert.equal(await note.locator('h2').textContent(), 'This library is empty');
      assert.equal(
        await note.locator('.library-empty-layout').textContent(),
        `Each character, location and project is a folder inside the folders Characters, Locations and Projects of the library folder. None of them was found in ${plain}: a folder of plain images is not read as a library.`,
      );
      await screenshot(page, 'welcome-plain-folder');

      await page.evaluate(() => localStorage.setItem('morvaleth-language', 'de'));
      await page.reload();
      await waitForMainScreen(page);
      await note.waitFor();
      assert.equal(await note.locator('h2').textContent(), 'Diese Bibliothek ist leer');
      assert.match(await note.locator('.library-empty-layout').textContent(), /^Jede Person, jeder Ort und jedes Projekt ist ein Ordner in den Ordnern Characters, Locations und Projects/);
      assert.ok((await note.locator('.library-empty-layout').textContent()).includes(plain));

      // The first item makes it a library: the note goes.
      await page.locator('#library-new-btn').click();
      await page.locator('#person-name').fill('Vicki');
      await page.locator('#create-person-btn').click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.locator('#back-btn').click();
      await page.locator('.card[data-name="Vicki"]').waitFor();
      assert.equal(await page.locator('#library-empty-note').isVisible(), false);
      await page.close();
    } finally {
      await rooted.stop();
      await removeDir(plain);
    }
  });
});
