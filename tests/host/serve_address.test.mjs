// The address `figurarium serve` prints stays the same from run to run, so a bookmark keeps
// working: the port is kept in the settings folder, the token derives from a per-user secret
// there (0600), and --new-token makes a new secret that refuses every older address.

import assert from 'node:assert/strict';
import { chmod, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import { startServer } from '../e2e/support/server.mjs';

const work = await mkdtemp(path.join(os.tmpdir(), 'figurarium-address-'));
after(() => rm(work, { recursive: true, force: true }));

async function freshDataHome(name) {
  return path.join(work, name);
}

function settingsFile(dataHome, name) {
  return path.join(dataHome, 'MorvalethFigurarium', name);
}

async function run(dataHome, args = []) {
  return startServer({ dataHome, keptPort: true, args, noRoot: true });
}

async function statusOf(address) {
  const response = await fetch(address, { redirect: 'manual' });
  await response.arrayBuffer();
  return response.status;
}

test('a second run prints the same address, and the first run\'s bookmark opens it', async () => {
  const dataHome = await freshDataHome('same');
  const first = await run(dataHome);
  await first.stop();
  const second = await run(dataHome);
  try {
    assert.equal(second.url, first.url);
    assert.equal(await statusOf(first.url), 200);
    const secret = await stat(settingsFile(dataHome, 'serve-secret'));
    assert.equal(secret.mode & 0o777, 0o600);
    assert.equal(JSON.parse(await readFile(settingsFile(dataHome, 'serve.json'), 'utf8')).port, first.port);
    assert.ok(!second.output().includes(await readFile(settingsFile(dataHome, 'serve-secret'), 'utf8').then((text) => text.trim())),
      'the secret itself is never printed');
  } finally {
    await second.stop();
  }
});

test('--new-token refuses the old bookmark and keeps the port', async () => {
  const dataHome = await freshDataHome('renew');
  const first = await run(dataHome);
  await first.stop();
  const renewed = await run(dataHome, ['--new-token']);
  try {
    assert.equal(renewed.port, first.port);
    assert.notEqual(renewed.token, first.token);
    assert.equal(await statusOf(first.url), 403);
    assert.equal(await statusOf(renewed.url), 200);
  } finally {
    await renewed.stop();
  }
  const after = await run(dataHome);
  try {
    assert.equal(after.token, renewed.token, 'the new secret is kept');
  } finally {
    await after.stop();
  }
});

test('a kept port in use: another free port for this run, said on the terminal, and the kept one stays', async () => {
  const dataHome = await freshDataHome('taken');
  const first = await run(dataHome);
  await first.stop();
  const blocker = net.createServer();
  await new Promise((resolve, reject) => {
    blocker.once('error', reject);
    blocker.listen(first.port, '127.0.0.1', resolve);
  });
  try {
    const moved = await run(dataHome);
    try {
      assert.notEqual(moved.port, first.port);
      assert.equal(moved.token, first.token);
      assert.match(moved.output(), new RegExp(`Port ${first.port} is in use; serving on port ${moved.port}`));
      assert.equal(JSON.parse(await readFile(settingsFile(dataHome, 'serve.json'), 'utf8')).port, first.port);
    } finally {
      await moved.stop();
    }
  } finally {
    await new Promise((resolve) => blocker.close(resolve));
  }
});

test('a secret other users can read is refused, and --new-token mends it', async () => {
  const dataHome = await freshDataHome('open');
  const first = await run(dataHome);
  await first.stop();
  await chmod(settingsFile(dataHome, 'serve-secret'), 0o644);
  await assert.rejects(run(dataHome), /serve-secret can be read by other users; run "figurarium serve --new-token"/);
  const renewed = await run(dataHome, ['--new-token']);
  try {
    assert.equal((await stat(settingsFile(dataHome, 'serve-secret'))).mode & 0o777, 0o600);
    assert.notEqual(renewed.token, first.token);
  } finally {
    await renewed.stop();
  }
});

test('a settings folder that cannot be made is named in the refusal', async () => {
  // A file where the data folder should be.
  const blocked = path.join(work, 'not-a-folder');
  await writeFile(blocked, '');
  await assert.rejects(
    startServer({ noRoot: true, env: { XDG_DATA_HOME: blocked } }),
    /figurarium serve: The settings folder \S*not-a-folder\/MorvalethFigurarium could not be made: /,
  );
});
