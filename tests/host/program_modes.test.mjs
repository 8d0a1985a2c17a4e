// The one `figurarium` program and its three modes: invoke runs in this process; serve and
// the window are their own executables, which the program becomes. What a mode maps is read
// from /proc while it waits, so a library linked back into the wrong place shows at once.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { once } from 'node:events';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, describe, test } from 'node:test';

import { FIGURARIUM_BINARY, startServer } from '../e2e/support/server.mjs';

const WINDOW_LIBRARIES = /lib(gtk-3|gdk-3|webkit2gtk|javascriptcoregtk)/;
const SERVICE_LIBRARIES = /lib(secret-1|cpp-httplib|glib-2\.0|gio-2\.0)/;

const dataHome = await mkdtemp(path.join(os.tmpdir(), 'figurarium-modes-'));
after(() => rm(dataHome, { recursive: true, force: true }));

async function mappedFiles(pid) {
  const maps = await readFile(`/proc/${pid}/maps`, 'utf8');
  return [...new Set(maps.split('\n').map((line) => line.split(/\s+/)[5]).filter(Boolean))];
}

test('invoke maps neither the window\'s libraries nor those of the HTTP host and credentials', async () => {
  // select_root_folder reads the folder from standard input, so the process waits there.
  const child = spawn(FIGURARIUM_BINARY, ['invoke', 'select_root_folder'], {
    env: { PATH: process.env.PATH, HOME: dataHome, XDG_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  const files = await waitForStdinRead(child.pid);
  child.stdin.end('\n');
  await once(child, 'exit');
  assert.equal(output.trim(), 'null');
  assert.deepEqual(files.filter((file) => WINDOW_LIBRARIES.test(file) || SERVICE_LIBRARIES.test(file)), []);
});

test('serve maps no window library', async () => {
  const server = await startServer({});
  try {
    const files = await mappedFiles(server.process.pid);
    assert.ok(files.some((file) => /figurarium-serve$/.test(file)), 'the process became figurarium-serve');
    assert.deepEqual(files.filter((file) => WINDOW_LIBRARIES.test(file)), []);
  } finally {
    await server.stop();
  }
});

function runProgram(args) {
  return spawnSync(FIGURARIUM_BINARY, args, {
    env: { PATH: process.env.PATH, HOME: dataHome, XDG_DATA_HOME: dataHome },
    stdio: ['ignore', 'pipe', 'pipe'],
    encoding: 'utf8',
    timeout: 20000,
  });
}

describe('--help and --version', () => {
  const version = /^project\(\S+ VERSION (\S+)/m.exec(readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8'))[1];

  for (const args of [['--version'], ['serve', '--version'], ['invoke', '--version']]) {
    test(`figurarium ${args.join(' ')} prints the product and the project's version`, () => {
      const result = runProgram(args);
      assert.equal(result.status, 0, result.stderr);
      assert.equal(result.stdout, `Morvaleth Figurarium ${version}\n`);
      assert.equal(result.stderr, '');
    });
  }

  const helps = [
    { args: ['--help'], shows: [/^Usage: figurarium\n/, /figurarium serve \[--port N\] \[--open\]/, /figurarium invoke COMMAND/, /Exit status:/] },
    { args: ['-h'], shows: [/^Usage: figurarium\n/] },
    { args: ['serve', '--help'], shows: [/^Usage: figurarium serve \[--port N\] \[--open\]/, /--port N +listen on port N/, /--open +open the address/] },
    { args: ['serve', '--port', '0', '-h'], shows: [/^Usage: figurarium serve/] },
    {
      args: ['invoke', '--help'],
      shows: [
        /^Usage: figurarium invoke COMMAND \[JSON-ARGS\]/,
        /\n {2}create_person\n {6}\{"name": string, "shortPrompt": string\}\n/,
        /\n {2}create_project\n {6}\{"name": string, "personen": \[string\], "orte": \[string\]\}\n/,
        /"targetFilename": optional string/,
      ],
    },
  ];
  for (const { args, shows } of helps) {
    test(`figurarium ${args.join(' ')} explains the mode on standard output`, () => {
      const result = runProgram(args);
      assert.equal(result.status, 0, result.stderr);
      assert.equal(result.stderr, '');
      for (const pattern of shows) {
        assert.match(result.stdout, pattern);
      }
    });
  }

  test('every command invoke --help lists is one the registry takes', () => {
    const listed = [...runProgram(['invoke', '--help']).stdout.matchAll(/^ {2}([a-z_]+)$/gm)].map((match) => match[1]);
    assert.ok(listed.includes('scan_structure') && listed.includes('export_voice_sheet'), listed.join(' '));
    for (const name of listed) {
      // Without a library root or arguments every command is refused or answers at once.
      const result = runProgram(['invoke', name, '{}']);
      assert.doesNotMatch(result.stderr, /not found/, name);
    }
  });
});

describe('unknown modes, options and arguments', () => {
  const cases = [
    { args: ['frobnicate'], message: /^figurarium: unknown mode "frobnicate"\n/, usage: /Usage: figurarium\n/ },
    { args: ['--frobnicate'], message: /^figurarium: unknown option "--frobnicate"\n/, usage: /figurarium invoke COMMAND/ },
    { args: ['serve', '--frobnicate'], message: /^figurarium serve: unknown option "--frobnicate"\n/, usage: /Usage: figurarium serve/ },
    { args: ['serve', 'now'], message: /^figurarium serve: unexpected argument "now"\n/, usage: /Usage: figurarium serve/ },
    { args: ['serve', '--port'], message: /^figurarium serve: --port needs a number from 0 to 65535\n/, usage: /Usage: figurarium serve/ },
    { args: ['serve', '--port', '70000'], message: /^figurarium serve: --port needs a number from 0 to 65535, not "70000"\n/, usage: /Usage: figurarium serve/ },
    { args: ['invoke'], message: /^figurarium invoke: a command is needed\n/, usage: /Usage: figurarium invoke COMMAND/ },
    { args: ['invoke', '--frobnicate'], message: /^figurarium invoke: unknown option "--frobnicate"\n/, usage: /Usage: figurarium invoke COMMAND/ },
    { args: ['invoke', 'scan_structure', '{}', '{}'], message: /^figurarium invoke: too many arguments\n/, usage: /Usage: figurarium invoke COMMAND/ },
  ];
  for (const { args, message, usage } of cases) {
    test(`figurarium ${args.join(' ')} is refused with exit status 2, naming the word, with the usage`, () => {
      const result = runProgram(args);
      assert.equal(result.status, 2);
      assert.equal(result.stdout, '');
      assert.match(result.stderr, message);
      assert.match(result.stderr, usage);
    });
  }
});

// The mapped files once one of the process's threads sits in read() on standard input
// (the command runs on a worker thread).
async function waitForStdinRead(pid) {
  for (;;) {
    const tasks = await readdir(`/proc/${pid}/task`).catch(() => []);
    const calls = await Promise.all(tasks.map((task) => readFile(`/proc/${pid}/task/${task}/syscall`, 'utf8').catch(() => '')));
    // read(2) is 0 on x86-64 with the descriptor 0 as its first argument.
    if (calls.some((call) => call.startsWith('0 0x0 ')) || process.arch !== 'x64') {
      return mappedFiles(pid);
    }
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}
