// Files dragged onto the window from another program: the page learns their absolute
// paths and the drop point, and the window keeps showing the page.

import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, pngBytes, removeDir } from '../e2e/support/library.mjs';
import { dragFiles, eventually, saveScreenshot, startDesktop } from './support/desktop.mjs';

describe('file drops on the desktop window', () => {
  let folder;
  let app;

  before(async () => {
    folder = await makeTempDir('figurarium-desktop-drop-');
    app = await startDesktop();
  });

  after(async () => {
    await app?.stop();
    await removeDir(folder);
  });

  test('hands the dropped files\' paths and the drop point to the page', async () => {
    const files = [path.join(folder, 'front view.png'), path.join(folder, 'Bühne #2.png')];
    for (const file of files) {
      await writeFile(file, pngBytes());
    }
    const { x, y } = await app.browser.getWindowRect();
    dragFiles(x + 300, y + 400, files);

    await eventually(async () => {
      assert.equal(await app.browser.execute(() => window.droppedFiles.length), 1);
    }, { timeoutMs: 10000 });
    const [drop] = await app.browser.execute(() => window.droppedFiles);
    assert.deepEqual(drop.paths, files);
    assert.ok(Math.abs(drop.x - 300) <= 2 && Math.abs(drop.y - 400) <= 2, `dropped at ${drop.x},${drop.y}`);
    assert.equal(await app.browser.getUrl(), 'figurarium://app/index.html');
    await saveScreenshot(app.browser, 'desktop-after-drop');
  });
});
