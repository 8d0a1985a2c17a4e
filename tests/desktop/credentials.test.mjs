// The ElevenLabs key in the desktop's secret service: stored, read back and removed through
// the bridge, and never left in clear in a file.

import assert from 'node:assert/strict';
import { readFile, readdir, stat } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startKeyring } from '../e2e/support/keyring.mjs';
import { inPage, startDesktop } from './support/desktop.mjs';

const KEY = 'sk-desktop-test-4f1c9a7e';

async function filesContaining(folder, text) {
  const found = [];
  for (const entry of await readdir(folder, { recursive: true })) {
    const file = path.join(folder, entry);
    const info = await stat(file).catch(() => null);
    if (info?.isFile() && (await readFile(file)).includes(text)) {
      found.push(file);
    }
  }
  return found;
}

describe('credential store in the desktop window', () => {
  let keyring;
  let app;

  before(async () => {
    keyring = await startKeyring();
    app = await startDesktop({ env: keyring.env });
  });

  after(async () => {
    await app?.stop();
    await keyring?.stop();
  });

  test('stores, reads and deletes the one key', async () => {
    const call = (name, args) => inPage(app.browser, (n, a) => window.__FIGURARIUM__.plugin(n, a), name, args);
    assert.deepEqual(await call('credentials:get', {}), { value: null });
    assert.deepEqual(await call('credentials:set', { value: KEY }), { value: null });
    assert.deepEqual(await call('credentials:get', {}), { value: KEY });
    assert.deepEqual(await call('credentials:set', { value: `${KEY}-2` }), { value: null });
    assert.deepEqual(await call('credentials:get', {}), { value: `${KEY}-2` });

    assert.deepEqual(await filesContaining(app.home, KEY), []);
    assert.deepEqual(await filesContaining(keyring.home, KEY), []);

    assert.match((await call('credentials:set', {})).rejected, /missing required key value/);
    assert.deepEqual(await call('credentials:delete', {}), { value: null });
    assert.deepEqual(await call('credentials:get', {}), { value: null });
    assert.deepEqual(await call('credentials:delete', {}), { value: null });
  });
});
