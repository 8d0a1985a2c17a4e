// The program as the install rules lay it out, run from its installed path with nothing from
// the source tree. FIGURARIUM_PREFIX names the prefix it was installed into
// (packaging/check-package sets /usr after `dpkg -i`); without it, the build folder
// ($FIGURARIUM_BUILD, else build/) is installed into a temporary prefix with `cmake --install`.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
let temporaryPrefix = null;
if (!process.env.FIGURARIUM_PREFIX) {
  temporaryPrefix = mkdtempSync(path.join(os.tmpdir(), 'figurarium-prefix-'));
  const build = process.env.FIGURARIUM_BUILD ?? path.join(REPO, 'build');
  execFileSync('cmake', ['--install', build, '--prefix', temporaryPrefix], { stdio: ['ignore', 'ignore', 'inherit'] });
}
const PREFIX = process.env.FIGURARIUM_PREFIX ?? temporaryPrefix;
const PROGRAM = path.join(PREFIX, 'bin', 'figurarium');
const PAGE = path.join(PREFIX, 'share', 'morvaleth-figurarium', 'ui');
const ENTRY = path.join(PREFIX, 'share', 'applications', 'app.morvaleth.Figurarium.desktop');

// The e2e server helper reads the binary when it is loaded, so it is loaded after setting it.
process.env.FIGURARIUM_BINARY = PROGRAM;
const { startServer } = await import('../e2e/support/server.mjs');

let home;
before(async () => {
  home = await mkdtemp(path.join(os.tmpdir(), 'figurarium-installed-'));
});
after(async () => {
  await rm(home, { recursive: true, force: true });
  if (temporaryPrefix) {
    await rm(temporaryPrefix, { recursive: true, force: true });
  }
});

// A small environment of its own: no FIGURARIUM_UI_DIR, nothing of the caller's settings.
function runInstalled(args, dataHome) {
  return spawnSync(PROGRAM, args, {
    env: { PATH: `${path.join(PREFIX, 'bin')}:/usr/bin:/bin`, HOME: home, XDG_DATA_HOME: dataHome, LANG: 'C.UTF-8' },
    stdio: ['ignore', 'pipe', 'pipe'],
    encoding: 'utf8',
    timeout: 20000,
  });
}

describe('the installed program', () => {
  test('answers get_root_folder: null at first, then the stored library', async () => {
    const dataHome = path.join(home, 'data-root');
    const first = runInstalled(['invoke', 'get_root_folder'], dataHome);
    assert.equal(first.status, 0, first.stderr);
    assert.equal(first.stdout, 'null\n');
    const library = path.join(home, 'library');
    await mkdir(path.join(dataHome, 'MorvalethFigurarium'), { recursive: true });
    await writeFile(path.join(dataHome, 'MorvalethFigurarium', 'config.json'), JSON.stringify({ rootFolder: library }));
    const stored = runInstalled(['invoke', 'get_root_folder'], dataHome);
    assert.equal(stored.status, 0, stored.stderr);
    assert.equal(stored.stdout, `${JSON.stringify(library)}\n`);
  });

  test('serves the installed page files', async () => {
    const server = await startServer({});
    try {
      const cookie = `figurarium_token_${server.port}=${server.token}`;
      const index = await fetch(server.url);
      assert.equal(index.status, 200);
      assert.match(await index.text(), /<title>Morvaleth Figurarium<\/title>/);
      for (const file of ['styles.css', 'assets/mascot.png', 'lib/avatar-builder/index.js']) {
        const answer = await fetch(`${server.origin}/${file}`, { headers: { cookie } });
        assert.equal(answer.status, 200, file);
        assert.deepEqual(Buffer.from(await answer.arrayBuffer()), await readFile(path.join(PAGE, file)), file);
      }
    } finally {
      await server.stop();
    }
  });

  test('the desktop entry starts the installed program and names installed icons', () => {
    const entry = readFileSync(ENTRY, 'utf8');
    const value = (key) => new RegExp(`^${key}=(.*)$`, 'm').exec(entry)?.[1];
    const command = value('Exec').split(' ')[0];
    accessSync(path.join(PREFIX, 'bin', command), constants.X_OK);
    const icons = path.join(PREFIX, 'share', 'icons', 'hicolor');
    const icon = value('Icon');
    const expected = [path.join(icons, 'scalable', 'apps', `${icon}.svg`)];
    for (const size of [16, 22, 24, 32, 48, 64, 128, 256, 512]) {
      expected.push(path.join(icons, `${size}x${size}`, 'apps', `${icon}.png`));
    }
    assert.deepEqual(expected.filter((file) => !existsSync(file)), []);
  });

  // man finds the page through PATH: <prefix>/bin brings in <prefix>/share/man.
  test('man figurarium explains the three modes', () => {
    const page = spawnSync('man', ['figurarium'], {
      env: { PATH: `${path.join(PREFIX, 'bin')}:/usr/bin:/bin`, MANPAGER: 'cat', MANWIDTH: '100', LANG: 'C.UTF-8' },
      encoding: 'utf8',
    });
    assert.equal(page.status, 0, page.stderr);
    for (const heading of ['NAME', 'SYNOPSIS', 'DESCRIPTION', 'ENVIRONMENT', 'FILES', 'EXAMPLES']) {
      assert.match(page.stdout, new RegExp(`^${heading}$`, 'm'));
    }
    assert.match(page.stdout, /figurarium serve \[--port N\] \[--open\]/);
    assert.match(page.stdout, /figurarium invoke COMMAND \[JSON-ARGS\]/);
    assert.match(page.stdout, /open the desktop window/);
  });
});
