// The HTTP host as the page in Chromium meets it: the bridge global before the page's
// scripts, library images through the asset route, and choosing the library root in the
// page's own folder picker with the keyboard.

import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, newPage, pageErrors, screenshot } from '../e2e/support/browser.mjs';
import { startServer } from '../e2e/support/server.mjs';

// The smallest valid PNG: one opaque pixel.
const PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

describe('the page in a browser', () => {
  test('finds the bridge, calls commands and loads library images through the asset route', async () => {
    const server = await startServer();
    const page = await newPage(browser, server.url);
    try {
      const folder = path.join(server.root, 'Characters', 'Zoë & "Co"', 'Foundation');
      await mkdir(folder, { recursive: true });
      await writeFile(path.join(folder, 'face #1.png'), PIXEL_PNG);

      const answer = await page.evaluate(async () => {
        const bridge = await import('/bridge.js');
        const structure = await bridge.invoke('scan_structure');
        const person = structure.personen[0];
        const url = person.heroImage ?? person.foundationImages?.[0] ?? person.images?.[0];
        const image = new Image();
        image.src = bridge.assetSrc(url);
        await image.decode();
        let refused = '';
        await bridge.invoke('no_such_command').catch((error) => { refused = error; });
        return { kind: bridge.hostKind(), src: image.getAttribute('src'), width: image.naturalWidth, refused, url };
      });
      assert.equal(answer.kind, 'http');
      assert.ok(answer.url.startsWith('asset://localhost/'), answer.url);
      assert.equal(answer.src, `/asset/${answer.url.slice('asset://localhost/'.length)}`);
      assert.equal(answer.width, 1);
      assert.equal(answer.refused, 'Command no_such_command not found');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('the welcome button opens the in-page picker; Enter opens and chooses, Escape cancels', async () => {
    const server = await startServer({ noRoot: true });
    const library = path.join(server.home, 'Library');
    await mkdir(path.join(library, 'Characters', 'Ann'), { recursive: true });
    await mkdir(path.join(server.home, '.config'), { recursive: true });
    const page = await newPage(browser, server.url);
    try {
      await page.locator('#welcome-screen:not(.hidden)').waitFor();

      await page.locator('#select-folder-btn').click();
      await page.locator('.host-picker').waitFor();
      await page.keyboard.press('Escape');
      await page.locator('.host-picker').waitFor({ state: 'detached' });
      assert.equal(await page.locator('#welcome-screen:not(.hidden)').count(), 1, 'cancelling keeps the welcome screen');

      await page.locator('#select-folder-btn').click();
      const list = page.locator('.host-picker-list');
      await list.locator('[role="option"]', { hasText: 'Library' }).waitFor();
      assert.equal(await page.locator('.host-picker-path').inputValue(), server.home);
      assert.equal(await list.locator('[role="option"]', { hasText: '.config' }).count(), 0, 'hidden folders stay hidden');
      await screenshot(page, 'http-host-folder-picker');

      // The first row leads up, the second is "Library".
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await list.locator('[role="option"]', { hasText: 'Characters' }).waitFor();
      assert.equal(await page.locator('.host-picker-path').inputValue(), library);
      // Nothing marked in the folder just opened: Enter chooses that folder.
      await page.keyboard.press('Enter');
      await page.locator('.host-picker').waitFor({ state: 'detached' });

      await page.locator('#welcome-screen.hidden').waitFor({ state: 'attached' });
      const config = JSON.parse(await readFile(path.join(server.dataHome, 'MorvalethFigurarium', 'config.json'), 'utf8'));
      assert.deepEqual(config, { rootFolder: library });
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
      await server.stop();
    }
  });

  test('a file picker lists only the files its filter lets through and yields the chosen path', async () => {
    const server = await startServer();
    const recordings = path.join(server.home, 'Recordings');
    await mkdir(recordings, { recursive: true });
    await writeFile(path.join(recordings, 'take one.mp3'), 'x');
    await writeFile(path.join(recordings, 'notes.txt'), 'x');
    const page = await newPage(browser, server.url);
    try {
      const chosen = page.evaluate(async () => {
        const bridge = await import('/bridge.js');
        return bridge.pickFile({ filterName: 'Audio', extensions: ['mp3', 'wav'] });
      });
      const list = page.locator('.host-picker-list');
      // The picker opens on HOME and fills the path field with it once listed;
      // typing before that would be overwritten.
      await list.locator('[role="option"]', { hasText: 'Recordings' }).waitFor();
      await page.locator('.host-picker-path').fill(recordings);
      await page.locator('.host-picker-path').press('Enter');
      await list.locator('[role="option"]', { hasText: 'take one.mp3' }).waitFor();
      assert.equal(await list.locator('[role="option"]', { hasText: 'notes.txt' }).count(), 0);
      await list.locator('[role="option"]', { hasText: 'take one.mp3' }).dblclick();
      assert.equal(await chosen, path.join(recordings, 'take one.mp3'));
    } finally {
      await page.close();
      await server.stop();
    }
  });
});
