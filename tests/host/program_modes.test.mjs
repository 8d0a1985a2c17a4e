// The one `figurarium` program and its three modes: invoke runs in this process; serve and
// the window are their own executables, which the program becomes. What a mode maps is read
// from /proc while it waits, so a library linked back into the wrong place shows at once.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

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

test('unknown modes are refused with the usage and exit status 2', async () => {
  const child = spawn(FIGURARIUM_BINARY, ['frobnicate'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const [code] = await once(child, 'exit');
  assert.equal(code, 2);
  assert.match(errors, /figurarium invoke COMMAND/);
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
