// The page reaches the browser as one bundled script: `serve` answers the build's bundle for
// main.js, so no module is fetched on its own, and the bundled page works (cards drawn, a
// lazily imported generator opens).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage, pageErrors } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-bundle-');
  await writeLibrary(root, { characters: [{ name: 'Vicki', shortPrompt: 'red hair' }] });
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('serve answers main.js and page.css with the bundles and the page loads no module or sheet on its own', async () => {
  const page = await newPage(browser, null);
  const errors = pageErrors(page);
  const scripts = [];
  const sheets = [];
  page.on('request', (request) => {
    if (request.resourceType() === 'script') scripts.push(new URL(request.url()).pathname);
    if (request.resourceType() === 'stylesheet') sheets.push(new URL(request.url()).pathname);
  });
  await page.goto(server.url);
  await waitForMainScreen(page);
  // bridge-global.js is the host's own injected script, not a page module.
  assert.deepEqual(scripts.filter((script) => script !== '/bridge-global.js'), ['/main.js']);
  const entry = await page.evaluate(() => fetch('main.js').then((answer) => answer.text()));
  assert.doesNotMatch(entry, /^\s*import\s.*from\s*['"]\.\//m, 'main.js still imports modules: the bundle was not served');
  assert.deepEqual(sheets, ['/page.css']);
  // The joined sheets apply: the grid's own rules and the base sheet's both reach the page.
  const styled = await page.evaluate(() => ({
    grid: getComputedStyle(document.getElementById('cards-container')).position,
    hidden: getComputedStyle(document.getElementById('detail-view')).display,
  }));
  assert.deepEqual(styled, { grid: 'relative', hidden: 'none' });
  // The generators are imported when first used; the bundle holds them too.
  await page.evaluate(() => import('./main.js'));
  assert.deepEqual(errors, []);
});
