// Starting and ending the desktop host: no display, no page files, and closing the window.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { BINARY, FIXTURE_UI, inPage, startDesktop } from './support/desktop.mjs';

async function listTree(folder) {
  const entries = await readdir(folder, { recursive: true });
  return entries.sort();
}

describe('desktop host start', () => {
  let home;

  before(async () => {
    home = await makeTempDir('figurarium-desktop-nodisplay-');
  });

  after(async () => {
    await removeDir(home);
  });

  const cases = [
    { title: 'without a display', env: { FIGURARIUM_UI_DIR: FIXTURE_UI }, message: /no display is available/ },
    {
      title: 'without its page files',
      env: { FIGURARIUM_UI_DIR: '/nonexistent/ui', DISPLAY: process.env.DISPLAY },
      message: /page files were not found: \/nonexistent\/ui\/index\.html is missing/,
    },
  ];
  for (const { title, env, message } of cases) {
    test(`${title} it stops at once with a message and writes nothing`, async () => {
      const sandbox = path.join(home, title.replaceAll(' ', '-'));
      await mkdir(sandbox);
      // A window left waiting would be ended by the timeout, with a signal.
      const result = spawnSync(BINARY, [], {
        env: {
          PATH: process.env.PATH,
          HOME: sandbox,
          XDG_DATA_HOME: path.join(sandbox, 'data'),
          XDG_CONFIG_HOME: path.join(sandbox, 'config'),
          XDG_CACHE_HOME: path.join(sandbox, 'cache'),
          ...env,
        },
        encoding: 'utf8',
        timeout: 20000,
      });
      assert.equal(result.signal, null, 'it stopped by itself');
      assert.notEqual(result.status, 0);
      assert.match(result.stderr, message);
      assert.equal(result.stdout, '');
      assert.deepEqual(await listTree(sandbox), []);
    });
  }
});

describe('closing the desktop window', () => {
  let library;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-close-');
    await writeLibrary(library);
  });

  after(async () => {
    await removeDir(library);
  });

  test('ends the process, also while the folder dialog holds a worker', async () => {
    const app = await startDesktop({ root: library });
    try {
      const pids = app.windowPids();
      assert.ok(pids.length > 0);
      await app.browser.execute(() => {
        window.folderAnswer = 'waiting';
        window.__FIGURARIUM__.invoke('select_root_folder').then((value) => {
          window.folderAnswer = value;
        });
      });
      // Other calls are served while the dialog is open.
      assert.deepEqual(await inPage(app.browser, () => window.__FIGURARIUM__.invoke('get_root_folder')), { value: library });
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await app.browser.execute(() => window.folderAnswer), 'waiting');

      await app.browser.execute(() => window.close()).catch(() => {});
      assert.equal(await app.waitForExit(pids, 10000), true, 'the window process ended');
    } finally {
      await app.stop();
    }
  });
});
