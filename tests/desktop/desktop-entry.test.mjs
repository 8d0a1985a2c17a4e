// The window as the application menu starts it: the page the program finds beside itself
// (no FIGURARIUM_UI_DIR), and an X class that the desktop entry's StartupWMClass names, so
// docks group the window under the entry. With FIGURARIUM_BINARY=/usr/bin/figurarium (the
// package check) this is the installed program, its installed page and installed entry.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { BINARY, REPO, startDesktop } from './support/desktop.mjs';

const ENTRY_NAME = 'app.morvaleth.Figurarium.desktop';
const INSTALLED_ENTRY = path.resolve(path.dirname(BINARY), '..', 'share', 'applications', ENTRY_NAME);
const installed = existsSync(INSTALLED_ENTRY);
const ENTRY = installed ? INSTALLED_ENTRY : path.join(REPO, 'packaging', ENTRY_NAME);

function entryValue(key) {
  const line = readFileSync(ENTRY, 'utf8').split('\n').find((entryLine) => entryLine.startsWith(`${key}=`));
  return line?.slice(key.length + 1);
}

// The X windows titled `title` with their WM_CLASS instance and class names: the window
// and GTK's hidden group leader.
function windowsTitled(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  const windows = [];
  for (const line of tree.split('\n')) {
    const match = /^\s*(0x[0-9a-f]+) "(.*)": \("([^"]*)" "([^"]*)"\)/.exec(line);
    if (match && match[2] === title) {
      windows.push({ id: match[1], instance: match[3], className: match[4] });
    }
  }
  return windows;
}

describe('the window started as from the application menu', () => {
  let library;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-entry-');
    await writeLibrary(library, { characters: [{ name: 'Vicki', shortPrompt: 'tall, red coat' }] });
    app = await startDesktop({ root: library, uiDir: null });
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
  });

  test('shows the page found beside the program, with the library\'s cards', async () => {
    const { browser } = app;
    assert.equal(await browser.getTitle(), 'Morvaleth Figurarium');
    await browser.waitUntil(
      () => browser.execute(() => document.querySelectorAll('#cards-container .card:not(.add-new)').length === 1),
      { timeout: 10000, timeoutMsg: 'the character card did not appear' },
    );
  });

  test('has the X class the desktop entry names as StartupWMClass', () => {
    const windows = windowsTitled(entryValue('Name'));
    assert.ok(windows.length > 0, 'a window titled as the entry\'s Name');
    assert.deepEqual(new Set(windows.map((window) => window.instance)), new Set([entryValue('StartupWMClass')]));
  });

  test('carries the entry\'s icon when installed', { skip: !installed && 'the icon is found only once installed' }, () => {
    const icons = windowsTitled(entryValue('Name')).map((window) => (
      execFileSync('xprop', ['-id', window.id, '-len', '16', '_NET_WM_ICON'], { encoding: 'utf8' })));
    assert.ok(icons.some((icon) => /^_NET_WM_ICON\(CARDINAL\) =/.test(icon)), icons.join('\n'));
  });
});
