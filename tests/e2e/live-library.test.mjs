// The library kept live: another process adds, removes and renames files and folders while
// the page shows a detail view and a half-typed dialog; the page follows without Refresh and
// keeps both. Renaming and trashing from the page, with Undo.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import {
  eventually, itemFolder, nthAlert, openApp, openItem, readMeta, startLibraryServer, switchTab, waitForToast,
} from './support/actions-support.mjs';
import { launchBrowser, newPage } from './support/browser.mjs';
import { pngBytes } from './support/library.mjs';
import { waitForMainScreen } from './support/page-helpers.mjs';

const run = promisify(execFile);

const LIBRARY = {
  characters: [
    { name: 'Vicki', shortPrompt: 'red hair', foundation: ['vicki.png'], shots: ['one.png'] },
    { name: 'Arko', shortPrompt: 'tall man', angles: ['side.png'] },
  ],
  locations: [{ name: 'Raumschiff Kapella', shortPrompt: 'blue light' }],
  projects: [{ name: 'Vickis Erwachen', personen: ['Vicki', 'Arko'], orte: ['Raumschiff Kapella'] }],
};

let server;
let browser;

before(async () => {
  server = await startLibraryServer(LIBRARY);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openLive(options) {
  const opened = await openApp(browser, server, options);
  await opened.page.waitForFunction(() => document.body.dataset.libraryWatch === 'connected');
  return opened;
}

function shotsShown(page) {
  return page.locator('#shots-gallery img').evaluateAll((images) =>
    images.map((image) => decodeURIComponent(new URL(image.src).pathname).split('/').pop()));
}

async function cardNamesOf(page, kind) {
  await switchTab(page, kind);
  return cardNames(page);
}

async function cardNames(page) {
  return page.locator('#cards-container .card:not(.add-new)').evaluateAll((cards) => cards.map((card) => card.dataset.name));
}

describe('changes made by another process', () => {
  test('new, removed and renamed images show in the open detail view while a half-typed dialog stays', async () => {
    const { page } = await openLive();
    try {
      await openItem(page, 'personen', 'Vicki');
      await page.locator('.pane-nav-btn[data-section="shots"]').click();
      await page.locator('#detail-title').evaluate(() => {});
      // A dialog opened over the view, with a name half typed.
      await page.locator('#add-from-detail-btn').click();
      await page.locator('#person-name').fill('Half typ');

      const shots = path.join(itemFolder(server, 'personen', 'Vicki'), 'Shots');
      await writeFile(path.join(shots, 'two.png'), pngBytes());
      await page.waitForFunction(() => document.querySelectorAll('#shots-gallery img').length === 2);
      assert.deepEqual(await shotsShown(page), ['one.png', 'two.png']);
      assert.equal(await page.locator('#badge-shots').textContent(), '2');

      await rename(path.join(shots, 'one.png'), path.join(shots, 'zero.png'));
      await eventually(async () => assert.deepEqual(await shotsShown(page), ['two.png', 'zero.png']));
      await rm(path.join(shots, 'two.png'));
      await eventually(async () => assert.deepEqual(await shotsShown(page), ['zero.png']));

      assert.equal(await page.locator('#person-name').inputValue(), 'Half typ');
      assert.ok(await page.locator('#person-modal').evaluate((element) => element.classList.contains('active')));
      assert.ok(await page.locator('#section-shots').evaluate((element) => element.classList.contains('active')));
      assert.equal(await page.locator('#detail-title').textContent(), 'Vicki');
    } finally {
      await page.close();
    }
  });

  test('item folders added, renamed and removed on disk come and go as cards', async () => {
    const { page } = await openLive();
    try {
      await switchTab(page, 'orte');
      const locations = path.join(server.root, 'Locations');
      await mkdir(path.join(locations, 'Hafen', 'Shots'), { recursive: true });
      // The cards are in name order by default.
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Hafen', 'Raumschiff Kapella']));
      await rename(path.join(locations, 'Hafen'), path.join(locations, 'Alter Hafen'));
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Alter Hafen', 'Raumschiff Kapella']));
      await rm(path.join(locations, 'Alter Hafen'), { recursive: true });
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Raumschiff Kapella']));
    } finally {
      await page.close();
    }
  });
});

describe('an item folder renamed outside the application', () => {
  let renamedServer;

  before(async () => {
    renamedServer = await startLibraryServer(LIBRARY);
  });

  after(async () => {
    await renamedServer?.stop();
  });

  test('shows the record name with a sign under the folder address, and "Use the folder\'s name" makes them one', async () => {
    const { page } = await openApp(browser, renamedServer);
    try {
      await page.waitForFunction(() => document.body.dataset.libraryWatch === 'connected');
      await switchTab(page, 'personen');
      const characters = path.join(renamedServer.root, 'Characters');
      await rename(path.join(characters, 'Vicki'), path.join(characters, 'Viktoria'));
      await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['Arko', 'Viktoria']));
      const card = page.locator('#cards-container .card[data-name="Viktoria"]');
      assert.equal(await card.locator('.card-title.folder-differs').textContent(), 'Vicki');
      assert.match(await card.locator('.card-title').getAttribute('title'), /“Viktoria”/);
      // Either name is taken: a new Vicki would be a second card of that name.
      for (const name of ['Vicki', 'Viktoria']) {
        await page.locator('#cards-container .card.add-new').click();
        await page.locator('#person-name').fill(name);
        await page.locator('#create-person-btn').click();
        await page.locator('#person-modal .form-message', { hasText: 'A character with this name already exists' }).waitFor();
        await page.keyboard.press('Escape');
        await page.locator('#person-modal:not(.active)').waitFor({ state: 'attached' });
      }
      assert.deepEqual((await cardNames(page)).sort(), ['Arko', 'Viktoria']);

      await card.click();
      await page.locator('#detail-view:not(.hidden)').waitFor();
      await page.waitForFunction(() => decodeURIComponent(location.hash).startsWith('#/characters/Viktoria'));
      assert.equal(await page.locator('#detail-title.folder-differs').textContent(), 'Vicki');
      // The project lists her under the record's name and still counts her.
      assert.equal(await page.locator('#badge-projects').textContent(), '1');

      await page.locator('#use-folder-name-btn').click();
      await page.locator('#use-folder-name-btn.hidden').waitFor({ state: 'attached' });
      assert.equal(await page.locator('#detail-title:not(.folder-differs)').textContent(), 'Viktoria');
      assert.equal((await readMeta(renamedServer, 'personen', 'Viktoria')).name, 'Viktoria');
      assert.deepEqual((await readMeta(renamedServer, 'projekte', 'Vickis Erwachen')).personen, ['Viktoria', 'Arko']);
      assert.equal(await page.locator('#badge-projects').textContent(), '1');
    } finally {
      await page.close();
    }
  });

  test('a folder renamed and then removed on disk leaves no card', async () => {
    const { page } = await openApp(browser, renamedServer);
    try {
      await page.waitForFunction(() => document.body.dataset.libraryWatch === 'connected');
      await switchTab(page, 'orte');
      const locations = path.join(renamedServer.root, 'Locations');
      await rename(path.join(locations, 'Raumschiff Kapella'), path.join(locations, 'Kapella'));
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Kapella']));
      // The project lists it under the record's name; saving the project unchanged keeps it,
      // now under its folder's.
      await openItem(page, 'projekte', 'Vickis Erwachen');
      await page.locator('#edit-project-btn').click();
      await page.locator('#create-project-btn').click();
      await page.locator('#project-modal:not(.active)').waitFor({ state: 'attached' });
      assert.deepEqual((await readMeta(renamedServer, 'projekte', 'Vickis Erwachen')).orte, ['Kapella']);
      await switchTab(page, 'orte');
      await rm(path.join(locations, 'Kapella'), { recursive: true });
      await eventually(async () => assert.deepEqual(await cardNames(page), []));
    } finally {
      await page.close();
    }
  });
});

describe('a long list of cards while the disk changes', () => {
  // With the card for a new item, 120 cards: full rows for 3, 4, 5 or 6 columns, so one card
  // more makes the grid a row longer.
  const many = Array.from({ length: 119 }, (_, index) => ({
    name: `Figur ${String(index).padStart(3, '0')}`,
    shortPrompt: `prompt ${index}`,
  }));
  let bigServer;

  before(async () => {
    bigServer = await startLibraryServer({ characters: many });
  });

  after(async () => {
    await bigServer?.stop();
  });

  test('a changed card is redrawn in place: the scroll position and the focused card stay', async () => {
    // Only the cards near the view exist, so the page counts as open once the first one shows.
    const page = await newPage(browser, null, { width: 1280, height: 900 });
    try {
      await page.goto(bigServer.url);
      await waitForMainScreen(page);
      await page.waitForFunction(() => document.body.dataset.started === 'true'
        && document.body.dataset.libraryWatch === 'connected');
      await page.locator('main.main').evaluate((main) => { main.scrollTop = 2000; });
      // A card wholly in view takes the focus.
      const name = await page.waitForFunction(() => {
        const view = document.querySelector('main.main').getBoundingClientRect();
        const card = Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)')).find((element) => {
          const box = element.getBoundingClientRect();
          return box.top >= view.top && box.bottom <= view.bottom && box.height > 0;
        });
        return card?.dataset.name;
      }).then((handle) => handle.jsonValue());
      const focused = page.locator(`#cards-container .card[data-name="${name}"]`);
      await focused.focus();
      const scrolled = await page.locator('main.main').evaluate((main) => main.scrollTop);
      const gridHeight = () => page.locator('#cards-container').evaluate((grid) => grid.offsetHeight);
      const heightBefore = await gridHeight();

      const meta = path.join(itemFolder(bigServer, 'personen', name), '_meta.json');
      const record = JSON.parse(await readFile(meta, 'utf8'));
      await writeFile(meta, JSON.stringify({ ...record, shortPrompt: 'changed elsewhere' }));
      await page.locator(`#cards-container .card[data-name="${name}"] .card-subtitle`, { hasText: 'changed elsewhere' })
        .waitFor();
      // A new character joins at the end, far below the view.
      await mkdir(path.join(bigServer.root, 'Characters', 'Zuletzt'));
      await eventually(async () => assert.ok((await gridHeight()) > heightBefore));

      assert.equal(await page.locator('main.main').evaluate((main) => main.scrollTop), scrolled);
      assert.equal(await page.evaluate(() => document.activeElement?.dataset?.name), name);
      await page.locator('main.main').evaluate((main) => { main.scrollTop = main.scrollHeight; });
      await page.locator('#cards-container .card[data-name="Zuletzt"]').waitFor();
    } finally {
      await page.close();
    }
  });
});

describe('renaming and trashing from the page', () => {
  test('a rename rewrites the folder and the project membership, and the view follows', async () => {
    const { page } = await openLive();
    try {
      await openItem(page, 'personen', 'Arko');
      await page.locator('#rename-item-btn').click();
      await page.locator('#rename-name').fill('Vicki');
      await page.locator('#rename-confirm-btn').click();
      await page.locator('#rename-modal-message', { hasText: '"Vicki" already exists in Characters' }).waitFor();
      assert.ok(await page.locator('#rename-modal').evaluate((element) => element.classList.contains('active')));

      await page.locator('#rename-name').fill('Arkó Zweite');
      await page.locator('#rename-confirm-btn').click();
      await page.locator('#rename-modal:not(.active)').waitFor({ state: 'attached' });
      assert.equal(await page.locator('#detail-title').textContent(), 'Arkó Zweite');
      assert.deepEqual((await readMeta(server, 'projekte', 'Vickis Erwachen')).personen, ['Vicki', 'Arkó Zweite']);
      assert.equal((await readMeta(server, 'personen', 'Arkó Zweite')).name, 'Arkó Zweite');
      await page.locator('#back-btn').click();
      await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['Arkó Zweite', 'Vicki']));
    } finally {
      await page.close();
    }
  });

  test('a rename cut short by a record it cannot rewrite is reported, and the view follows the folder', async () => {
    const broken = path.join(server.root, 'Projects', 'Kaputt');
    await mkdir(broken, { recursive: true });
    await writeFile(path.join(broken, '_meta.json'), '{not json');
    await mkdir(path.join(server.root, 'Characters', 'Umzug'), { recursive: true });
    const { page, alerts } = await openLive();
    try {
      await openItem(page, 'personen', 'Umzug');
      await page.locator('#rename-item-btn').click();
      await page.locator('#rename-name').fill('Umgezogen');
      await page.locator('#rename-confirm-btn').click();
      const message = await nthAlert(alerts, 1);
      assert.match(message, /^The folder "Umzug" was renamed to "Umgezogen", but these records still name "Umzug": project "Kaputt" \(/);
      await page.locator('#rename-modal:not(.active)').waitFor({ state: 'attached' });
      await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), 'Umgezogen'));
      assert.equal(await readFile(path.join(broken, '_meta.json'), 'utf8'), '{not json');
    } finally {
      await page.close();
      await rm(broken, { recursive: true, force: true });
      await rm(path.join(server.root, 'Characters', 'Umgezogen'), { recursive: true, force: true });
    }
  });

  test('trash moves the folder to the Trash the file manager reads, and Undo brings it back', async () => {
    const { page } = await openLive();
    try {
      await openItem(page, 'orte', 'Raumschiff Kapella');
      await page.locator('#trash-item-btn').click();
      assert.equal(await page.locator('#trash-question').textContent(),
        'Move "Raumschiff Kapella" and everything in its folder to the Trash?');
      await page.locator('#trash-confirm-btn').click();
      await waitForToast(page, '"Raumschiff Kapella" was moved to the Trash Undo');
      const folder = itemFolder(server, 'orte', 'Raumschiff Kapella');
      await assert.rejects(readFile(path.join(folder, '_meta.json')));
      // The file manager's view of the Trash: GIO's trash backend (gvfs) on a bus of its own.
      const { stdout } = await run('dbus-run-session', ['--', 'gio', 'trash', '--list'], {
        env: { ...process.env, HOME: server.home, XDG_DATA_HOME: server.dataHome },
      });
      assert.match(stdout, new RegExp(`\\t${folder.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\n`));
      // The project keeps the name; its member now shows as missing.
      assert.deepEqual((await readMeta(server, 'projekte', 'Vickis Erwachen')).orte, ['Raumschiff Kapella']);

      await page.locator('.toast-action').click();
      await waitForToast(page, '"Raumschiff Kapella" is back');
      assert.equal((await readMeta(server, 'orte', 'Raumschiff Kapella')).name, 'Raumschiff Kapella');
      await switchTab(page, 'orte');
      await eventually(async () => assert.deepEqual(await cardNames(page), ['Raumschiff Kapella']));
    } finally {
      await page.close();
    }
  });

  test('a recording goes to the Trash from the voice section and comes back with Undo', async () => {
    const { page } = await openLive();
    const recording = path.join(itemFolder(server, 'personen', 'Vicki'), 'Voice', 'take 1.wav');
    await writeFile(recording, pngBytes());
    try {
      await openItem(page, 'personen', 'Vicki');
      await page.locator('#nav-voice').click();
      const rows = page.locator('#voice-recordings-list .recording-row');
      await rows.first().waitFor();
      await rows.first().locator('.recording-trash-btn').click();
      await page.locator('#trash-modal.active').waitFor();
      assert.equal(await page.locator('#trash-question').textContent(), 'Move the file "take 1.wav" to the Trash?');
      await page.locator('#trash-confirm-btn').click();
      await waitForToast(page, '"take 1.wav" was moved to the Trash Undo');
      await assert.rejects(readFile(recording));
      await page.locator('#voice-recordings-list .empty-state').waitFor();

      await page.locator('.toast-action').click();
      await waitForToast(page, '"take 1.wav" is back');
      assert.ok((await readFile(recording)).length > 0);
      await page.locator('#voice-recordings-list .recording-row .recording-name', { hasText: 'take 1.wav' }).waitFor();
    } finally {
      await page.close();
      await rm(recording, { force: true });
    }
  });

  test('the image in the viewer goes to the Trash and comes back with Undo, the gallery following', async () => {
    const { page } = await openLive();
    try {
      const name = (await cardNamesOf(page, 'personen')).find((entry) => entry.startsWith('Ark'));
      await openItem(page, 'personen', name);
      await page.locator('.pane-nav-btn[data-section="angles"]').click();
      await page.locator('#angles-gallery img').first().click();
      await page.locator('#lightbox.active').waitFor();
      await page.locator('#lightbox-trash').click();
      await page.locator('#trash-modal.active').waitFor();
      assert.equal(await page.locator('#trash-question').textContent(), 'Move the file "side.png" to the Trash?');
      await page.locator('#trash-confirm-btn').click();
      const file = path.join(itemFolder(server, 'personen', name), 'Angles', 'side.png');
      await waitForToast(page, '"side.png" was moved to the Trash Undo');
      await assert.rejects(readFile(file));
      await page.waitForFunction(() => document.querySelectorAll('#angles-gallery img').length === 0);

      await page.locator('.toast-action').click();
      await waitForToast(page, '"side.png" is back');
      assert.ok((await readFile(file)).length > 0);
      await page.waitForFunction(() => document.querySelectorAll('#angles-gallery img').length === 1);
      assert.equal(await page.locator('#detail-title').textContent(), name);
    } finally {
      await page.close();
    }
  });
});
