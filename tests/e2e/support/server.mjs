// Starts the real `figurarium serve` on 127.0.0.1 for a test: a temporary data folder (and
// HOME), a stored library root unless told otherwise, and the address it prints.
//
//   const server = await startServer({ root, dataHome, env, noRoot, args, keptPort });
//   server.url      "http://127.0.0.1:PORT/?token=TOKEN", what a browser opens
//   server.origin   "http://127.0.0.1:PORT"
//   server.token, server.port, server.root, server.dataHome, server.home
//   server.output() everything the process wrote to stdout and stderr so far
//   await server.stop()   ends it and removes the temporary folders made here
//
// The binary is build/figurarium, or $FIGURARIUM_BINARY. The process gets a small
// environment of its own (not the caller's), so a developer's settings and keyring stay
// out of tests: the session bus points nowhere unless env gives DBUS_SESSION_BUS_ADDRESS
// (see keyring.mjs).

import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const FIGURARIUM_BINARY = process.env.FIGURARIUM_BINARY ?? path.join(REPO, 'build', 'figurarium');

const START_TIMEOUT_MS = 15000;
const STOP_TIMEOUT_MS = 5000;
const ADDRESS_LINE = /^Serving Morvaleth Figurarium at (http:\/\/127\.0\.0\.1:(\d+))\/\?token=([A-Za-z0-9_-]+)$/;

async function storeRoot(dataHome, root) {
  const folder = path.join(dataHome, 'MorvalethFigurarium');
  await mkdir(folder, { recursive: true });
  await writeFile(path.join(folder, 'config.json'), JSON.stringify({ rootFolder: root }));
}

function waitForAddress(child, output) {
  return new Promise((resolve, reject) => {
    let buffered = '';
    const timer = setTimeout(() => fail(new Error(`figurarium serve printed no address:\n${output()}`)), START_TIMEOUT_MS);
    function fail(error) {
      clearTimeout(timer);
      child.stdout.off('data', onData);
      child.off('exit', onExit);
      reject(error);
    }
    function onData(chunk) {
      buffered += chunk;
      const end = buffered.indexOf('\n');
      if (end < 0) {
        return;
      }
      clearTimeout(timer);
      child.stdout.off('data', onData);
      child.off('exit', onExit);
      const match = ADDRESS_LINE.exec(buffered.slice(0, end));
      if (match) {
        resolve({ origin: match[1], port: Number(match[2]), token: match[3] });
      } else {
        reject(new Error(`unexpected first line from figurarium serve: ${buffered.slice(0, end)}`));
      }
    }
    function onExit(code, signal) {
      fail(new Error(`figurarium serve exited (${signal ?? code}) before printing its address:\n${output()}`));
    }
    child.stdout.on('data', onData);
    child.on('exit', onExit);
  });
}

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

export async function startServer({ root, dataHome, env = {}, noRoot = false, args = [], keptPort = false } = {}) {
  const work = await mkdtemp(path.join(tmpdir(), 'figurarium-serve-'));
  const home = path.join(work, 'home');
  const ownDataHome = dataHome ?? path.join(home, '.local', 'share');
  await mkdir(ownDataHome, { recursive: true });

  let libraryRoot = null;
  if (!noRoot) {
    libraryRoot = root ?? path.join(work, 'library');
    if (!root) {
      for (const category of ['Characters', 'Locations', 'Projects']) {
        await mkdir(path.join(libraryRoot, category), { recursive: true });
      }
    }
    await storeRoot(ownDataHome, libraryRoot);
  }

  const processEnv = {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    LANG: 'C.UTF-8',
    HOME: home,
    XDG_DATA_HOME: ownDataHome,
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(work, 'no-session-bus')}`,
    ...env,
  };
  // Tests take any free port unless they test the port kept from run to run.
  const child = spawn(FIGURARIUM_BINARY, ['serve', ...(keptPort ? [] : ['--port', '0']), ...args], {
    env: processEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let collected = '';
  const output = () => collected;
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (chunk) => { collected += chunk; });
  child.stderr.on('data', (chunk) => { collected += chunk; });
  const spawnFailed = new Promise((resolve, reject) => child.once('error', reject));

  let address;
  try {
    address = await Promise.race([waitForAddress(child, output), spawnFailed]);
  } catch (error) {
    await stopProcess(child);
    await rm(work, { recursive: true, force: true });
    throw error;
  }

  return {
    url: `${address.origin}/?token=${address.token}`,
    origin: address.origin,
    token: address.token,
    port: address.port,
    root: libraryRoot,
    dataHome: ownDataHome,
    home,
    process: child,
    output,
    async stop() {
      await stopProcess(child);
      await rm(work, { recursive: true, force: true });
    },
  };
}
