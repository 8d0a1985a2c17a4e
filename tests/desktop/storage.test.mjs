// What the web view keeps for the page: its storage lasts from one run to the next, and
// what the page offers for download is saved instead of replacing the page.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir } from '../e2e/support/library.mjs';
import { eventually, startDesktop } from './support/desktop.mjs';

describe('web view storage of the desktop window', () => {
  let home;

  before(async () => {
    home = await makeTempDir('figurarium-desktop-storage-');
  });

  after(async () => {
    await removeDir(home);
  });

  test('keeps the page\'s local storage across runs', async () => {
    const first = await startDesktop({ home });
    try {
      await first.browser.execute(() => localStorage.setItem('morvaleth-language', 'de'));
    } finally {
      await first.stop();
    }
    const second = await startDesktop({ home });
    try {
      assert.equal(await second.browser.execute(() => localStorage.getItem('morvaleth-language')), 'de');
    } finally {
      await second.stop();
    }
  });

  test('saves a download the page offers and keeps showing the page', async () => {
    const app = await startDesktop({ home });
    try {
      await app.browser.execute(() => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob(['spoken words'], { type: 'audio/mpeg' }));
        link.download = 'speech-preview.mp3';
        document.body.append(link);
        link.click();
        link.remove();
      });
      // Without configured user folders the desktop's download folder is HOME itself.
      const saved = await eventually(() => readFile(path.join(home, 'speech-preview.mp3'), 'utf8'));
      assert.equal(saved, 'spoken words');
      assert.equal(await app.browser.getUrl(), 'figurarium://app/index.html');
    } finally {
      await app.stop();
    }
  });
});
