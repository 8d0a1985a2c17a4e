// The native folder and file dialogs, answered with real keys: a command waits on its worker
// while the dialog is open on the window's thread; the page's pickers resolve with the path.

import assert from 'node:assert/strict';
import { mkdir, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { silentWav } from '../e2e/support/fake-elevenlabs.mjs';
import { makeTempDir, removeDir } from '../e2e/support/library.mjs';
import {
  eventually, inPage, pointAtWindow, realKey, realPaste, saveScreenScreenshot, startDesktop,
} from './support/desktop.mjs';

describe('native dialogs of the desktop window', () => {
  let folder;
  let oldRoot;
  let app;

  before(async () => {
    folder = await makeTempDir('figurarium-desktop-pickers-');
    oldRoot = path.join(folder, 'old root');
    await mkdir(oldRoot);
    app = await startDesktop({ root: oldRoot });
  });

  after(async () => {
    await app?.stop();
    await removeDir(folder);
  });

  // Starts a call in the page without waiting; answer() reads how it settled so far.
  async function startCall(kind, name, args) {
    await app.browser.execute((k, n, a) => {
      window.pendingAnswer = { state: 'waiting' };
      window.__FIGURARIUM__[k](n, a).then(
        (value) => { window.pendingAnswer = { state: 'resolved', value }; },
        (error) => { window.pendingAnswer = { state: 'rejected', error }; },
      );
    }, kind, name, args);
    return async () => app.browser.execute(() => window.pendingAnswer);
  }

  // Ctrl+L opens the dialog's location field. Typed paths get garbled by its completion, so
  // the path is pasted.
  async function typeIntoDialog(text) {
    realKey('ctrl+l');
    await new Promise((resolve) => setTimeout(resolve, 300));
    realPaste(text);
    await new Promise((resolve) => setTimeout(resolve, 300));
  }

  async function settled(answer) {
    return eventually(async () => {
      const current = await answer();
      assert.notEqual(current.state, 'waiting');
      return current;
    });
  }

  test('select_root_folder stores the folder chosen in the dialog', async () => {
    const chosen = path.join(folder, 'New Library');
    await mkdir(chosen);
    const answer = await startCall('invoke', 'select_root_folder', {});
    pointAtWindow('Select folder');
    assert.deepEqual(await answer(), { state: 'waiting' });
    await typeIntoDialog(chosen);
    await saveScreenScreenshot('desktop-folder-dialog');
    realKey('Return');
    assert.deepEqual(await settled(answer), { state: 'resolved', value: chosen });
    assert.deepEqual(await inPage(app.browser, () => window.__FIGURARIUM__.invoke('get_root_folder')), { value: chosen });
    assert.deepEqual((await readdir(chosen)).sort(), ['Characters', 'Locations', 'Projects']);
  });

  test('cancelling the folder dialog answers null and keeps the root', async () => {
    const before = await inPage(app.browser, () => window.__FIGURARIUM__.invoke('get_root_folder'));
    const answer = await startCall('invoke', 'select_root_folder', {});
    pointAtWindow('Select folder');
    realKey('Escape');
    assert.deepEqual(await settled(answer), { state: 'resolved', value: null });
    assert.deepEqual(await inPage(app.browser, () => window.__FIGURARIUM__.invoke('get_root_folder')), before);
  });

  test('the page\'s file and folder pickers resolve with the chosen path', async () => {
    const recording = path.join(folder, 'Take 1.WAV');
    await writeFile(recording, silentWav(1));
    const file = await startCall('plugin', 'dialog:pick_file', { filterName: 'Audio', extensions: ['wav', 'mp3'] });
    pointAtWindow('Select file');
    await typeIntoDialog(recording);
    realKey('Return');
    assert.deepEqual(await settled(file), { state: 'resolved', value: recording });

    const picked = await startCall('plugin', 'dialog:pick_folder', {});
    pointAtWindow('Select folder');
    await typeIntoDialog(oldRoot);
    realKey('Return');
    assert.deepEqual(await settled(picked), { state: 'resolved', value: oldRoot });

    const refused = await inPage(app.browser, () => window.__FIGURARIUM__.plugin('dialog:pick_file', { extensions: 'wav' }));
    assert.match(refused.rejected, /^invalid args `extensions` for plugin `dialog:pick_file`: /);
  });
});
