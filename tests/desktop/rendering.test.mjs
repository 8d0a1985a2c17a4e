// How the window paints: without a GPU render node it asks WebKit for CPU painting without GL
// compositing (much quicker than Mesa's software GL); FIGURARIUM_RENDERING forces either way,
// and WebKit's own variables, when set, stay as the user set them. Read from the environment
// the web process was started with, which is where WebKit reads them.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { describe, test } from 'node:test';

import { startDesktop } from './support/desktop.mjs';

const CPU = 'WEBKIT_SKIA_ENABLE_CPU_RENDERING';
const NO_COMPOSITING = 'WEBKIT_DISABLE_COMPOSITING_MODE';

function hasRenderNode() {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
}

function webProcessEnvironment(windowPid) {
  const children = execFileSync('ps', ['--ppid', String(windowPid), '-o', 'pid=,comm='], { encoding: 'utf8' })
    .split('\n').map((line) => line.trim().split(/\s+/)).filter(([pid]) => pid);
  const web = children.find(([, name]) => name.startsWith('WebKitWebProces'));
  assert.ok(web, `no web process among the window's children: ${JSON.stringify(children)}`);
  return Object.fromEntries(readFileSync(`/proc/${web[0]}/environ`, 'utf8').split('\0').filter(Boolean)
    .map((entry) => [entry.slice(0, entry.indexOf('=')), entry.slice(entry.indexOf('=') + 1)]));
}

const cases = [
  {
    what: 'without a GPU render node, the CPU and no GL compositing',
    env: {},
    expected: { [CPU]: '1', [NO_COMPOSITING]: '1' },
    skip: hasRenderNode() && 'this machine has a render node: what it chooses depends on its GPU',
  },
  {
    what: 'forced to the GPU, WebKit left to its default',
    env: { FIGURARIUM_RENDERING: 'gpu' },
    expected: { [CPU]: undefined, [NO_COMPOSITING]: undefined },
  },
  {
    what: 'forced to the CPU, a compositing choice the user made kept',
    env: { FIGURARIUM_RENDERING: 'cpu', [NO_COMPOSITING]: '0' },
    expected: { [CPU]: '1', [NO_COMPOSITING]: '0' },
  },
];

describe('how the desktop window paints', () => {
  for (const { what, env, expected, skip } of cases) {
    test(what, { skip }, async () => {
      const app = await startDesktop({ env: { [CPU]: undefined, [NO_COMPOSITING]: undefined, ...env } });
      try {
        const [windowPid] = app.windowPids();
        const environment = webProcessEnvironment(windowPid);
        assert.deepEqual({ [CPU]: environment[CPU], [NO_COMPOSITING]: environment[NO_COMPOSITING] }, expected);
        assert.equal(await app.browser.execute(() => document.readyState), 'complete');
      } finally {
        await app.stop();
      }
    });
  }
});
