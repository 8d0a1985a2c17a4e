// A private session bus with an unlocked GNOME keyring, so tests store the
// ElevenLabs key in a real credential store without touching the user's own.
// The keyring is unlocked with a password, so its file on disk is encrypted
// and a test can search every file of the home folder for the key in clear.

import { spawn, spawnSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

const KEYRING_PASSWORD = 'figurarium-test-keyring';
const START_TIMEOUT_MS = 10000;

function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    let buffered = '';
    const timer = setTimeout(() => reject(new Error(`${what} printed nothing`)), START_TIMEOUT_MS);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      buffered += chunk;
      const end = buffered.indexOf('\n');
      if (end >= 0) {
        clearTimeout(timer);
        resolve(buffered.slice(0, end).trim());
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited early with ${code}`));
    });
  });
}

function secretServiceRunning(env) {
  const result = spawnSync('dbus-send', [
    '--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', 'string:org.freedesktop.secrets',
  ], { env, encoding: 'utf8' });
  return result.status === 0 && /boolean true/.test(result.stdout);
}

async function waitForSecretService(env, keyringDaemon) {
  const deadline = Date.now() + START_TIMEOUT_MS;
  while (Date.now() < deadline) {
    if (keyringDaemon.exitCode !== null) {
      throw new Error(`gnome-keyring-daemon exited with ${keyringDaemon.exitCode}`);
    }
    if (secretServiceRunning(env)) {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('the secret service did not appear on the session bus');
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

// `home` is where the keyring keeps its files (a temp folder made here when
// not given). The returned `env` is what a server process needs to reach the
// keyring: merge it into the server's environment.
export async function startKeyring({ home } = {}) {
  const ownHome = home ? null : await mkdtemp(path.join(tmpdir(), 'figurarium-keyring-'));
  const keyringHome = home ?? ownHome;
  const baseEnv = {
    PATH: process.env.PATH,
    HOME: keyringHome,
    XDG_DATA_HOME: path.join(keyringHome, '.local', 'share'),
    XDG_CONFIG_HOME: path.join(keyringHome, '.config'),
    XDG_CACHE_HOME: path.join(keyringHome, '.cache'),
    XDG_RUNTIME_DIR: keyringHome,
  };

  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
    env: baseEnv,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  let keyringDaemon = null;
  try {
    const address = await firstLine(bus, 'dbus-daemon');
    const env = { ...baseEnv, DBUS_SESSION_BUS_ADDRESS: address };
    keyringDaemon = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
      env,
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    keyringDaemon.stdin.end(KEYRING_PASSWORD);
    await waitForSecretService(env, keyringDaemon);

    const daemon = keyringDaemon;
    return {
      home: keyringHome,
      env: { DBUS_SESSION_BUS_ADDRESS: address },
      async stop() {
        await stopChild(daemon);
        await stopChild(bus);
        if (ownHome) {
          await rm(ownHome, { recursive: true, force: true });
        }
      },
    };
  } catch (error) {
    if (keyringDaemon) {
      await stopChild(keyringDaemon);
    }
    await stopChild(bus);
    if (ownHome) {
      await rm(ownHome, { recursive: true, force: true });
    }
    throw error;
  }
}
