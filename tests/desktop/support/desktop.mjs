// Starts the real desktop window under WebKitWebDriver and hands back a webdriverio
// session driving it. tests/desktop/run provides the X server, the session bus and the
// temporary HOME; each start here gets its own data folders and library root.

import { execFileSync, spawn } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { remote } from 'webdriverio';

import { makeTempDir } from '../../e2e/support/library.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const REPO = path.resolve(here, '..', '..', '..');
export const BINARY = process.env.FIGURARIUM_BINARY ?? path.join(REPO, 'build', 'figurarium');
export const FIXTURE_UI = path.resolve(here, '..', 'fixture-ui');
export const ARTIFACTS_DIR = path.join(REPO, 'tests', 'artifacts');

// WebKit's helper processes may still be finishing their writes when the window is gone.
function removeDir(folder) {
  return rm(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, driver, output) {
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) {
      throw new Error(`WebKitWebDriver exited with ${driver.exitCode}: ${output()}`);
    }
    try {
      const answer = await fetch(`http://127.0.0.1:${port}/status`);
      if (answer.ok) {
        return;
      }
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not answer on port ${port}: ${output()}`);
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

// The window processes WebKitWebDriver started (its direct children).
function windowPids(driverPid) {
  try {
    return execFileSync('ps', ['--ppid', String(driverPid), '-o', 'pid='], { encoding: 'utf8' })
      .split('\n')
      .map((line) => Number(line.trim()))
      .filter((pid) => pid > 0);
  } catch {
    return [];
  }
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function waitForExit(pids, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (pids.some(isRunning) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return !pids.some(isRunning);
}

export async function writeConfig(dataHome, root) {
  const folder = path.join(dataHome, 'MorvalethFigurarium');
  await mkdir(folder, { recursive: true });
  await writeFile(path.join(folder, 'config.json'), JSON.stringify({ rootFolder: root }));
}

// `root`: the library root stored before start (none when null). `env`: added to the
// window's environment. `uiDir`: the page files (the fixture page by default; null: the
// page the program finds beside itself, as when a user starts it).
// `prepare({ home, dataHome, configHome })` runs before the window starts. `home`: a HOME
// folder to use again (kept on stop), for what must outlive one run.
export async function startDesktop({ root = null, env = {}, uiDir = FIXTURE_UI, prepare = null, home: givenHome = null } = {}) {
  const home = givenHome ?? await makeTempDir('figurarium-desktop-');
  const dataHome = path.join(home, 'data');
  const configHome = path.join(home, 'config');
  await mkdir(dataHome, { recursive: true });
  await mkdir(configHome, { recursive: true });
  if (root) {
    await writeConfig(dataHome, root);
  }
  if (prepare) {
    await prepare({ home, dataHome, configHome });
  }
  const port = await freePort();
  let log = '';
  const driverEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: configHome,
    XDG_CACHE_HOME: path.join(home, 'cache'),
    FIGURARIUM_UI_DIR: uiDir,
    MESA_SHADER_CACHE_DISABLE: 'true',
    ...env,
  };
  if (uiDir === null) {
    delete driverEnv.FIGURARIUM_UI_DIR;
  }
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: driverEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout.on('data', (chunk) => { log += chunk; });
  driver.stderr.on('data', (chunk) => { log += chunk; });
  const output = () => log.slice(-4000);

  let browser;
  try {
    await waitForDriver(port, driver, output);
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'silent',
      connectionRetryCount: 0,
      capabilities: {
        'webkitgtk:browserOptions': { binary: BINARY, args: ['--automation'] },
      },
    });
    await browser.waitUntil(() => browser.execute(() => document.readyState === 'complete'), {
      timeout: 10000,
      timeoutMsg: 'the page did not finish loading',
    });
  } catch (error) {
    await stopChild(driver);
    if (!givenHome) {
      await removeDir(home);
    }
    error.message += `\n--- WebKitWebDriver and window output ---\n${output()}`;
    throw error;
  }

  return {
    browser,
    home,
    dataHome,
    configHome,
    root,
    output,
    // The window's process ids, and a wait for all of them to end (true when they did).
    windowPids: () => windowPids(driver.pid),
    waitForExit,
    // Ends the session, which closes the window; resolves to whether the window's process
    // ended by itself.
    async stop() {
      const pids = windowPids(driver.pid);
      try {
        await browser.deleteSession();
      } catch {
        // the window may be gone already
      }
      const exited = await waitForExit(pids, 10000);
      for (const pid of pids.filter(isRunning)) {
        process.kill(pid, 'SIGKILL');
      }
      await stopChild(driver);
      if (!givenHome) {
        await removeDir(home);
      }
      return exited;
    },
  };
}

// Runs an async function in the page and returns its result; a rejection comes back as
// { rejected: <reason> } so tests can compare error texts.
export async function inPage(browser, body, ...args) {
  return browser.execute(
    async (source, callArgs) => {
      // eslint-disable-next-line no-new-func
      const run = new Function(`return (${source});`)();
      try {
        return { value: await run(...callArgs) };
      } catch (error) {
        return { rejected: typeof error === 'string' ? error : String(error) };
      }
    },
    body.toString(),
    args,
  );
}

// WebKitWebDriver takes its screenshot after the view's next presented frame. Where the
// window paints on the CPU without GL compositing (its choice on a machine without a GPU, as
// under Xvfb), WebKitGTK 2.50 answers that wait only when the page paints a frame with a change
// in it: on a page at rest the screenshot never comes. So while it is pending, a one-pixel
// mark in the bottom right corner, all but transparent, changes every frame.
function startRepaints() {
  const mark = document.createElement('div');
  mark.id = 'figurarium-test-repaint';
  mark.setAttribute('aria-hidden', 'true');
  mark.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.append(mark);
  let odd = false;
  const step = () => {
    if (!mark.isConnected) return;
    odd = !odd;
    mark.style.background = odd ? 'rgba(0,0,0,0.01)' : 'rgba(0,0,0,0.02)';
    requestAnimationFrame(step);
  };
  step();
}

function stopRepaints() {
  document.getElementById('figurarium-test-repaint')?.remove();
}

// Waits for the page to draw its latest state first: the snapshot shows the last frame.
export async function saveScreenshot(browser, name) {
  await mkdir(ARTIFACTS_DIR, { recursive: true });
  await browser.execute(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  const file = path.join(ARTIFACTS_DIR, `${name}.png`);
  await browser.execute(startRepaints);
  try {
    await browser.saveScreenshot(file);
  } finally {
    await browser.execute(stopRepaints);
  }
  return file;
}

// Polls check until it stops throwing: the desktop's handlers answer in their own time.
export async function eventually(check, { timeoutMs = 5000, intervalMs = 50 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() >= deadline) {
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, intervalMs));
    }
  }
}

// Real X input (tests/desktop/run builds the helper): key('ctrl+z'), dragFiles(x, y, files).
export function realKey(key_name) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['key', key_name], { stdio: 'inherit' });
}

export function dragFiles(screenX, screenY, files) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['drag-files', String(Math.round(screenX)), String(Math.round(screenY)), ...files], {
    stdio: 'inherit',
    timeout: 30000,
  });
}

// Presses a mouse button where the pointer is (8: back, 9: forward).
export function realClick(button) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['click', String(button)], { stdio: 'inherit' });
}

// Puts the pointer on a screen point, so the window under it gets the keys.
export function pointAt(screenX, screenY) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['move', String(Math.round(screenX)), String(Math.round(screenY))], { stdio: 'inherit' });
}

// Puts the pointer on the middle of the app's page: without a window manager the keys go to
// the window under the pointer.
export async function pointAtPage(browser) {
  const box = await browser.execute(() => ({ x: window.screenX, y: window.screenY, width: innerWidth, height: innerHeight }));
  pointAt(box.x + box.width / 2, box.y + box.height / 2);
}

export function realType(text) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['type', text], { stdio: 'inherit' });
}

export function realPaste(text) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['paste', text], { stdio: 'inherit' });
}

// Waits for a window of this title (a native dialog) and points at it, so keys reach it.
export function pointAtWindow(title) {
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['point-at', title], { stdio: 'inherit', timeout: 20000 });
}

// The whole X screen, native dialogs included (WebDriver sees only the page).
export async function saveScreenScreenshot(name) {
  await mkdir(ARTIFACTS_DIR, { recursive: true });
  const file = path.join(ARTIFACTS_DIR, `${name}.png`);
  execFileSync(process.env.FIGURARIUM_X_INPUT, ['screenshot', file], { stdio: 'inherit' });
  return file;
}
