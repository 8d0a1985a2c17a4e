// A start shows the library as the index last knew it, then what changed on disk while no
// host ran comes in without a Refresh: items added, removed, renamed and edited.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, rename, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage } from './support/browser.mjs';
import { makeTempDir, removeDir, writeLibrary } from './support/library.mjs';
import { waitForCards, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const LIBRARY = {
  characters: [
    { name: 'Arko', shortPrompt: 'tall man' },
    { name: 'Vicki', shortPrompt: 'red hair', foundation: ['vicki.png'] },
  ],
  locations: [{ name: 'Hafen', shortPrompt: 'fog' }],
  projects: [{ name: 'Erwachen', personen: ['Vicki'], orte: ['Hafen'] }],
};

let work;
let browser;

before(async () => {
  work = await makeTempDir('figurarium-start-index-');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await removeDir(work);
});

// The same library, settings and cache folder from one run to the next, as on a desktop.
function startOnce() {
  return startServer({
    root: path.join(work, 'library'),
    dataHome: path.join(work, 'data'),
    env: { XDG_CACHE_HOME: path.join(work, 'cache'), FIGURARIUM_UPDATE_URL: 'http://127.0.0.1:9/api/check-update' },
  });
}

async function switchTab(page, kind) {
  await page.locator(`.nav-tab[data-tab="${kind}"]`).click();
  await page.locator('#home-view:not(.hidden)').waitFor();
}

function subtitleOf(page, name) {
  return page.locator(`#cards-container .card[data-name="${name}"] .card-subtitle`).textContent();
}

test('changes made while serve was stopped show after the start without a Refresh', async () => {
  const root = await writeLibrary(path.join(work, 'library'), LIBRARY);
  await mkdir(path.join(work, 'data'), { recursive: true });

  let server = await startOnce();
  try {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await waitForCards(page, ['Arko', 'Vicki']);
    await page.close();
  } finally {
    await server.stop();
  }

  // While no host runs: one character added, one removed, one edited; a location renamed.
  await writeLibrary(root, { characters: [{ name: 'Cleo', shortPrompt: 'green scarf' }] });
  await rm(path.join(root, 'Characters', 'Arko'), { recursive: true });
  await writeFile(path.join(root, 'Characters', 'Vicki', '_meta.json'),
    JSON.stringify({ name: 'Vicki', shortPrompt: 'silver hair now' }));
  await rename(path.join(root, 'Locations', 'Hafen'), path.join(root, 'Locations', 'Port'));
  await writeFile(path.join(root, 'Locations', 'Port', '_meta.json'), JSON.stringify({ name: 'Port', shortPrompt: 'fog' }));

  server = await startOnce();
  try {
    const page = await newPage(browser, server.url);
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.body.dataset.libraryReconciled === 'true');
    await waitForCards(page, ['Cleo', 'Vicki']);
    assert.match(await subtitleOf(page, 'Vicki'), /^silver hair now/);
    await switchTab(page, 'orte');
    await waitForCards(page, ['Port']);
    await page.close();
  } finally {
    await server.stop();
  }
});
