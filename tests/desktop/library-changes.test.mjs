// The window's page hears of changes on disk: a file written into an item's Shots folder by
// another program arrives as an event carrying the item's new record.

import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, pngBytes, removeDir } from '../e2e/support/library.mjs';
import { eventually, startDesktop } from './support/desktop.mjs';

describe('library changes in the desktop window', () => {
  let root;
  let app;

  before(async () => {
    root = await makeTempDir('figurarium-desktop-live-');
    for (const category of ['Characters', 'Locations', 'Projects']) {
      await mkdir(path.join(root, category), { recursive: true });
    }
    await mkdir(path.join(root, 'Characters', 'Zoë Hart', 'Shots'), { recursive: true });
    app = await startDesktop({ root });
  });

  after(async () => {
    await app?.stop();
    await removeDir(root);
  });

  test('a new image in an item\'s Shots folder reaches the page with the item\'s record', async () => {
    await eventually(async () => {
      assert.equal(await app.browser.execute(() => window.fixtureReady === true), true);
    }, { timeoutMs: 10000 });
    const shot = path.join(root, 'Characters', 'Zoë Hart', 'Shots', 'new shot.png');
    // The watcher starts with the window; write again until one write is reported.
    await eventually(async () => {
      await writeFile(shot, pngBytes());
      const changes = await app.browser.execute(() => window.libraryChanges);
      const items = changes.flatMap((change) => change.items ?? []);
      const item = items.find((entry) => entry.kind === 'personen' && entry.name === 'Zoë Hart');
      assert.ok(item, JSON.stringify(changes));
      assert.equal(item.item.shots.length, 1);
      assert.match(item.item.shots[0], /new%20shot\.png$/);
    }, { timeoutMs: 15000 });
  });
});
