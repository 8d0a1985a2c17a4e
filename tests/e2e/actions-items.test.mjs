// The item dialogs in the real page against `figurarium serve`: creating
// characters, locations and projects, editing a project, the alerts that keep
// a dialog open, and the profile text; the disk is read back after each step.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

import {
  eventually,
  isActive,
  itemFolder,
  listFolder,
  openApp,
  openItem,
  readMeta,
  shoot,
  startLibraryServer,
  switchTab,
  waitForToast,
} from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';

// The message line of a dialog, once it says something.
async function dialogMessage(page, modal) {
  const line = `${modal} .form-message`;
  await page.waitForFunction((selector) => document.querySelector(selector).textContent !== '', line);
  return page.locator(line).textContent();
}

const LIBRARY = {
  characters: [
    { name: 'Vicki', shortPrompt: 'red hair, green eyes', foundation: ['vicki.png'] },
    { name: 'Arko', shortPrompt: 'tall man' },
  ],
  locations: [{ name: 'Raumschiff Kapella', shortPrompt: 'blue light' }],
  projects: [
    { name: 'Vickis Erwachen', personen: ['Vicki', 'Gone Girl'], orte: ['Raumschiff Kapella'], shots: ['s1.png'], videos: ['intro.mp4'] },
    { name: 'Second Light', personen: [], orte: [] },
    { name: 'Taken', personen: [], orte: [], shots: ['t.png'] },
    { name: 'Mover', personen: ['Vicki'], orte: [] },
  ],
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

async function cardNames(page) {
  return page.locator('#cards-container .card:not(.add-new)').evaluateAll((cards) => cards.map((card) => card.dataset.name));
}

async function openNewItemDialog(page, kind) {
  await switchTab(page, kind);
  await page.locator('#cards-container .card.add-new').click();
}

describe('new characters and locations', () => {
  test('a character is created with its folders and record, trimmed, opens with a toast, and its card takes its place by name', async () => {
    for (const [language, name, created] of [['en', 'Mara Voss', '“Mara Voss” created'], ['de', 'Mara Voss 2', '„Mara Voss 2“ angelegt']]) {
      const { page, alerts } = await openApp(browser, server, { language });
      try {
        await openNewItemDialog(page, 'personen');
        assert.ok(await isActive(page, '#person-modal'));
        await page.waitForFunction(() => document.activeElement.id === 'person-name');
        const before = await cardNames(page);
        await page.locator('#person-name').fill(`  ${name}  `);
        await page.locator('#person-prompt').fill('  silver braid, <scar> & "freckles"  ');
        await shoot(page, `actions-new-character-dialog-${language}`, '#person-modal .modal');
        await page.locator('#create-person-btn').click();

        // The new item opens at once, wherever its card lands in a long grid.
        await page.locator('#person-modal:not(.active)').waitFor({ state: 'attached' });
        await page.waitForFunction((title) => !document.getElementById('detail-view').classList.contains('hidden') &&
          document.getElementById('detail-title').textContent === title, name);
        await waitForToast(page, created);
        assert.equal(await page.evaluate(() => location.hash), `#/characters/${encodeURIComponent(name)}/foundation`);
        await page.keyboard.press('Escape');
        await page.locator('#home-view:not(.hidden)').waitFor();
        const names = await cardNames(page);
        assert.deepEqual(names, [...before, name].sort((a, b) => a.localeCompare(b, language, { numeric: true })));
        const card = page.locator(`#cards-container .card[data-name="${name}"]`);
        assert.equal(await card.locator('.card-subtitle').textContent(), 'silver braid, <scar> & "freckles"...');
        assert.equal(await card.locator('.card-image.placeholder').count(), 1);

        const folder = itemFolder(server, 'personen', name);
        assert.deepEqual(await listFolder(folder), ['Angles', 'Foundation', 'Shots', 'Voice', '_meta.json']);
        const meta = await readMeta(server, 'personen', name);
        assert.equal(meta.name, name);
        assert.equal(meta.shortPrompt, 'silver braid, <scar> & "freckles"');
        assert.deepEqual(alerts, []);

        // Opening the dialog again starts empty.
        await page.locator('#cards-container .card.add-new').click();
        assert.equal(await page.locator('#person-name').inputValue(), '');
        assert.equal(await page.locator('#person-prompt').inputValue(), '');
      } finally {
        await page.close();
      }
    }
  });

  test('a location is created below Locations without a Voice folder', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openNewItemDialog(page, 'orte');
      assert.ok(await isActive(page, '#location-modal'));
      await page.waitForFunction(() => document.activeElement.id === 'location-name');
      await page.locator('#location-name').fill('Nebelhafen');
      await page.locator('#create-location-btn').click();
      await page.locator('#location-modal:not(.active)').waitFor({ state: 'attached' });
      await waitForToast(page, '“Nebelhafen” created');
      assert.equal(await page.locator('#detail-title').textContent(), 'Nebelhafen');
      assert.deepEqual(await cardNames(page), ['Nebelhafen', 'Raumschiff Kapella']);
      assert.deepEqual(await listFolder(itemFolder(server, 'orte', 'Nebelhafen')), ['Angles', 'Foundation', 'Shots', '_meta.json']);
      const meta = await readMeta(server, 'orte', 'Nebelhafen');
      assert.equal(meta.shortPrompt, '');
    } finally {
      await page.close();
    }
  });

  // The message shows in the dialog, which stays open with what was typed, and nothing reaches the disk.
  const refusals = [
    { language: 'en', kind: 'personen', name: '   ', alert: 'Please enter a name' },
    { language: 'de', kind: 'personen', name: '', alert: 'Bitte einen Namen eingeben' },
    { language: 'en', kind: 'personen', name: ' Vicki ', alert: 'A character with this name already exists' },
    { language: 'de', kind: 'personen', name: 'Arko', alert: 'Eine Person mit diesem Namen gibt es bereits' },
    { language: 'en', kind: 'orte', name: 'Raumschiff Kapella', alert: 'A location with this name already exists' },
    { language: 'de', kind: 'orte', name: 'Raumschiff Kapella', alert: 'Einen Ort mit diesem Namen gibt es bereits' },
  ];
  for (const { language, kind, name, alert } of refusals) {
    test(`${language}: "${name}" as a new ${kind === 'personen' ? 'character' : 'location'} is refused: ${alert}`, async () => {
      const { page, alerts } = await openApp(browser, server, { language });
      const prefix = kind === 'personen' ? 'person' : 'location';
      try {
        await openNewItemDialog(page, kind);
        await page.locator(`#${prefix}-name`).fill(name);
        await page.locator(`#${prefix}-prompt`).fill('kept after the alert');
        const before = await cardNames(page);
        await page.locator(`#create-${prefix}-btn`).click();
        assert.equal(await dialogMessage(page, `#${prefix}-modal`), alert);
        assert.deepEqual(alerts, []);
        assert.ok(await isActive(page, `#${prefix}-modal`));
        assert.equal(await page.locator(`#${prefix}-name`).inputValue(), name);
        assert.equal(await page.locator(`#${prefix}-prompt`).inputValue(), 'kept after the alert');
        assert.deepEqual(await cardNames(page), before);
      } finally {
        await page.close();
      }
    });
  }

  test('a name the disk refuses is reported and no card appears', async () => {
    const { page, alerts } = await openApp(browser, server, { language: 'de' });
    try {
      await openNewItemDialog(page, 'personen');
      const before = await cardNames(page);
      const foldersBefore = await listFolder(path.join(server.root, 'Characters'));
      await page.locator('#person-name').fill('Vicki/../Arko');
      await page.locator('#create-person-btn').click();
      const alert = await dialogMessage(page, '#person-modal');
      assert.deepEqual(alerts, []);
      // The native refusal, said in German.
      assert.equal(alert, 'Fehler beim Speichern: Ungültiger Name "Vicki/../Arko": Ein Name darf kein „/“ enthalten');
      assert.ok(await isActive(page, '#person-modal'));
      assert.equal(await page.locator('#person-name').inputValue(), 'Vicki/../Arko');
      assert.deepEqual(await cardNames(page), before);
      assert.deepEqual(await listFolder(path.join(server.root, 'Characters')), foldersBefore);
    } finally {
      await page.close();
    }
  });

  test('a name differing only in letter case is a new character', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openNewItemDialog(page, 'personen');
      await page.locator('#person-name').fill('ARKO');
      await page.locator('#create-person-btn').click();
      await page.locator('#person-modal:not(.active)').waitFor({ state: 'attached' });
      assert.deepEqual(alerts, []);
      assert.ok((await cardNames(page)).includes('ARKO'));
      // On a case-insensitive disk the folder would be Arko's; here it is its own.
      assert.equal((await readMeta(server, 'personen', 'ARKO')).name, 'ARKO');
    } finally {
      await page.close();
    }
  });
});

describe('projects', () => {
  async function checkItems(page, containerId) {
    return page.locator(`#${containerId} .checkbox-item`).evaluateAll((labels) =>
      labels.map((label) => {
        const box = label.querySelector('input');
        return [box.value, box.checked, label.textContent.trim()];
      }));
  }

  test('a new project offers and takes the characters and locations in name order, and opens', async () => {
    const { page } = await openApp(browser, server);
    try {
      const characterOrder = await cardNames(page);
      assert.deepEqual(characterOrder, [...characterOrder].sort((a, b) => a.localeCompare(b, 'en', { numeric: true })));
      await openNewItemDialog(page, 'projekte');
      assert.ok(await isActive(page, '#project-modal'));
      assert.equal(await page.locator('#project-modal-title').textContent(), 'New Project');
      assert.equal(await page.locator('#create-project-btn').textContent(), 'Create');
      await page.waitForFunction(() => document.activeElement.id === 'project-name');
      // One box per character, unticked, in name order as the cards are by default.
      const characters = await checkItems(page, 'project-persons-checkboxes');
      assert.deepEqual(characters, characterOrder.map((name) => [name, false, name]));
      const members = characters.map(([name]) => name).filter((name) => name === 'Vicki' || name === 'Arko');

      await page.locator('#project-name').fill(' Nachtflug ');
      // Ticked in reverse: the project lists them in the order of the list.
      for (const name of [...members].reverse()) {
        await page.locator(`#project-persons-checkboxes input[value="${name}"]`).check();
      }
      await page.locator('#project-locations-checkboxes input[value="Raumschiff Kapella"]').check();
      await shoot(page, 'actions-new-project-dialog', '#project-modal .modal');
      await page.locator('#create-project-btn').click();
      await page.locator('#project-modal:not(.active)').waitFor({ state: 'attached' });

      await waitForToast(page, '“Nachtflug” created');
      await page.locator('#project-detail-view:not(.hidden)').waitFor();
      assert.equal(await page.locator('#project-title').textContent(), 'Nachtflug');
      assert.ok((await cardNames(page)).includes('Nachtflug'));
      assert.deepEqual(await listFolder(itemFolder(server, 'projekte', 'Nachtflug')), ['Shots', 'Videos', '_meta.json']);
      const meta = await readMeta(server, 'projekte', 'Nachtflug');
      assert.deepEqual([meta.name, meta.personen, meta.orte], ['Nachtflug', members, ['Raumschiff Kapella']]);
    } finally {
      await page.close();
    }
  });

  const refusals = [
    { language: 'en', name: '  ', alert: 'Please enter a title' },
    { language: 'de', name: '', alert: 'Bitte einen Titel eingeben' },
    { language: 'en', name: 'Second Light', alert: 'A project with this name already exists' },
    { language: 'de', name: 'Second Light', alert: 'Ein Projekt mit diesem Namen gibt es bereits' },
  ];
  for (const { language, name, alert } of refusals) {
    test(`${language}: "${name}" as a new project is refused: ${alert}`, async () => {
      const { page, alerts } = await openApp(browser, server, { language });
      try {
        await openNewItemDialog(page, 'projekte');
        await page.locator('#project-name').fill(name);
        await page.locator('#create-project-btn').click();
        assert.equal(await dialogMessage(page, '#project-modal'), alert);
        assert.deepEqual(alerts, []);
        assert.ok(await isActive(page, '#project-modal'));
        assert.equal(await page.locator('#project-name').inputValue(), name);
      } finally {
        await page.close();
      }
    });
  }

  test('editing renames the folder with its media and rewrites the members', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openItem(page, 'projekte', 'Vickis Erwachen');
      await page.locator('#edit-project-btn').click();
      assert.ok(await isActive(page, '#project-modal'));
      assert.equal(await page.locator('#project-modal-title').textContent(), 'Edit Project');
      assert.equal(await page.locator('#create-project-btn').textContent(), 'Save');
      assert.equal(await page.locator('#project-name').inputValue(), 'Vickis Erwachen');
      const ticked = async (id) => (await checkItems(page, id)).filter(([, checked]) => checked).map(([name]) => name);
      // "Gone Girl" has no folder any more: no box, so saving drops her.
      assert.deepEqual(await ticked('project-persons-checkboxes'), ['Vicki']);
      assert.deepEqual(await ticked('project-locations-checkboxes'), ['Raumschiff Kapella']);
      await shoot(page, 'actions-edit-project-dialog', '#project-modal .modal');

      await page.locator('#project-name').fill('Vickis Rueckkehr');
      await page.locator('#project-persons-checkboxes input[value="Arko"]').check();
      await page.locator('#project-locations-checkboxes input[value="Raumschiff Kapella"]').uncheck();
      await page.locator('#create-project-btn').click();
      await page.locator('#project-modal:not(.active)').waitFor({ state: 'attached' });

      // The project view shows the edited record at once. The boxes offer
      // ticked names first; the project keeps the library's order.
      const tickedNow = (await checkItems(page, 'project-persons-checkboxes'))
        .filter(([, checked]) => checked).map(([name]) => name);
      assert.deepEqual([...tickedNow].sort(), ['Arko', 'Vicki']);
      assert.equal(await page.locator('#project-title').textContent(), 'Vickis Rueckkehr');
      const members = await page.locator('#project-persons-tags .tag').allTextContents();
      assert.deepEqual([...members].sort(), ['Arko', 'Vicki']);
      assert.equal(await page.locator('#project-locations-tags .tag').count(), 0);

      const renamed = itemFolder(server, 'projekte', 'Vickis Rueckkehr');
      await eventually(async () => assert.equal(await listFolder(itemFolder(server, 'projekte', 'Vickis Erwachen')), null));
      assert.deepEqual(await listFolder(path.join(renamed, 'Shots')), ['s1.png']);
      assert.deepEqual(await listFolder(path.join(renamed, 'Videos')), ['intro.mp4']);
      const meta = await readMeta(server, 'projekte', 'Vickis Rueckkehr');
      assert.deepEqual([meta.name, meta.personen, meta.orte], ['Vickis Rueckkehr', members, []]);

      // The same edit a second time, from the locations' pencil: the dialog
      // shows the record as saved and the name is not checked against itself.
      await page.locator('#edit-project-locations-btn').click();
      assert.equal(await page.locator('#project-name').inputValue(), 'Vickis Rueckkehr');
      await page.locator('#create-project-btn').click();
      await page.locator('#project-modal:not(.active)').waitFor({ state: 'attached' });
      assert.deepEqual(alerts, []);

      // After the edit, the project dialog opened from the tab is a new one again.
      await openNewItemDialog(page, 'projekte');
      assert.equal(await page.locator('#project-modal-title').textContent(), 'New Project');
      assert.equal(await page.locator('#project-name').inputValue(), '');
    } finally {
      await page.close();
    }
  });
});

describe('a rename the disk refuses', () => {
  test('onto another project with files: reported, dialog kept, nothing renamed', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openItem(page, 'projekte', 'Mover');
      await page.locator('#edit-project-btn').click();
      await page.locator('#project-name').fill('Taken');
      await page.locator('#create-project-btn').click();
      const alert = await dialogMessage(page, '#project-modal');
      assert.deepEqual(alerts, []);
      assert.ok(alert.startsWith('Error saving: '), alert);
      assert.ok(await isActive(page, '#project-modal'));
      assert.equal(await page.locator('#project-title').textContent(), 'Mover');
      assert.deepEqual(await listFolder(path.join(itemFolder(server, 'projekte', 'Taken'), 'Shots')), ['t.png']);
      assert.deepEqual((await readMeta(server, 'projekte', 'Mover')).personen, ['Vicki']);

      // Still the same edit: a free name goes through.
      await page.locator('#project-name').fill('Moved');
      await page.locator('#create-project-btn').click();
      await page.locator('#project-modal:not(.active)').waitFor({ state: 'attached' });
      assert.equal(await page.locator('#project-title').textContent(), 'Moved');
      assert.equal(await listFolder(itemFolder(server, 'projekte', 'Mover')), null);
    } finally {
      await page.close();
    }
  });
});

describe('dialogs close together', () => {
  test('close, cancel, backdrop and Escape each close the dialog; typed text stays until it opens again', async () => {
    const { page } = await openApp(browser, server);
    try {
      const closers = [
        () => page.locator('#person-modal .modal-close').click(),
        () => page.locator('#person-modal .modal-cancel').click(),
        () => page.locator('#person-modal').click({ position: { x: 5, y: 5 } }),
        () => page.keyboard.press('Escape'),
      ];
      for (const close of closers) {
        await openNewItemDialog(page, 'personen');
        await page.locator('#person-name').fill('Half typed');
        await close();
        assert.equal(await isActive(page, '#person-modal'), false);
        assert.equal(await page.locator('#person-name').inputValue(), 'Half typed');
      }
      // A click inside the box does not close it.
      await openNewItemDialog(page, 'personen');
      await page.locator('#person-modal .modal-body').click({ position: { x: 5, y: 5 } });
      assert.ok(await isActive(page, '#person-modal'));
    } finally {
      await page.close();
    }
  });
});

describe('the profile', () => {
  test('opening the profile writes its template once and hands it to the text editor', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await server.toolStarts();
      await openItem(page, 'personen', 'Vicki');
      await page.locator('#open-profile-btn').click();
      const profile = path.join(itemFolder(server, 'personen', 'Vicki'), 'Foundation', '_profile.txt');
      const text = await eventually(() => readFile(profile, 'utf8'));
      assert.match(text, /^=== PROFILE: Vicki ===\n\nName: Vicki\n/);
      const starts = await eventually(async () => {
        const seen = await server.toolStarts();
        assert.ok(seen.some((args) => args.includes(profile)), JSON.stringify(seen));
        return seen;
      });
      assert.ok(starts.length > 0);
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });
});
