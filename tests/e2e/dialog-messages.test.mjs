// What the item dialogs tell the user stays inside the dialog, beside the name
// field and announced to screen readers, never as a browser alert; typed
// text that a generated prompt replaces can be brought back; prompt-history
// entries of one minute can be told apart.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, screenshot } from './support/browser.mjs';
import { openApp, openItem, readMeta, startLibraryServer, switchTab } from './support/actions-support.mjs';
import { writePromptHistory } from './support/screens.mjs';

let server;
let browser;

// The new-item card shows before the library is read; a card of the library
// shows once the page's controls are wired.
async function openLoaded(options) {
  const opened = await openApp(browser, server, options);
  await opened.page.locator('#cards-container .card[data-name="Vicki"]').waitFor();
  return opened;
}

before(async () => {
  server = await startLibraryServer({
    characters: [{ name: 'Vicki', shortPrompt: 'Junge Frau', foundation: ['held.png'] }],
    locations: [{ name: 'Kapella' }],
    projects: [{ name: 'Erwachen' }],
  });
  await writePromptHistory(server.root);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const DIALOGS = {
  personen: { modal: '#person-modal', name: '#person-name', submit: '#create-person-btn' },
  orte: { modal: '#location-modal', name: '#location-name', submit: '#create-location-btn' },
  projekte: { modal: '#project-modal', name: '#project-name', submit: '#create-project-btn' },
};

async function openNewDialog(page, kind) {
  await switchTab(page, kind);
  await page.locator('.card.add-new').click();
  await page.locator(`${DIALOGS[kind].modal}.active`).waitFor();
}

async function messageOf(page, kind) {
  const { modal, name } = DIALOGS[kind];
  const line = page.locator(`${modal} .form-message`);
  await page.waitForFunction((selector) => document.querySelector(selector).textContent !== '', `${modal} .form-message`);
  return {
    text: await line.textContent(),
    live: await line.getAttribute('aria-live'),
    describesField: (await page.locator(name).getAttribute('aria-describedby')) === (await line.getAttribute('id')),
    fieldInvalid: await page.locator(name).getAttribute('aria-invalid'),
    dialogOpen: await page.locator(`${modal}.active`).count() === 1,
  };
}

describe('messages inside the item dialogs', () => {
  const cases = [
    ['personen', '   ', 'en', 'Please enter a name'],
    ['personen', 'Vicki', 'en', 'A character with this name already exists'],
    ['orte', 'Kapella', 'de', 'Einen Ort mit diesem Namen gibt es bereits'],
    ['orte', '', 'de', 'Bitte einen Namen eingeben'],
    ['projekte', '', 'en', 'Please enter a title'],
    ['projekte', 'Erwachen', 'de', 'Ein Projekt mit diesem Namen gibt es bereits'],
  ];
  for (const [kind, name, language, expected] of cases) {
    test(`${kind} "${name}" (${language}): ${expected}`, async () => {
      const { page, alerts } = await openLoaded({ language });
      try {
        await openNewDialog(page, kind);
        await page.locator(DIALOGS[kind].name).fill(name);
        await page.locator(DIALOGS[kind].submit).click();
        assert.deepEqual(await messageOf(page, kind), {
          text: expected, live: 'assertive', describesField: true, fieldInvalid: 'true', dialogOpen: true,
        });
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    });
  }

  test('a name the native side refuses is reported in the dialog, with its reason', async () => {
    const { page, alerts } = await openLoaded({ language: 'en' });
    try {
      await openNewDialog(page, 'personen');
      await page.locator('#person-name').fill('a/b');
      await page.locator('#create-person-btn').click();
      const message = await messageOf(page, 'personen');
      assert.match(message.text, /^Error saving: \S/);
      assert.equal(message.dialogOpen, true);
      assert.deepEqual(alerts, []);
      await screenshot(page, 'dialog-message-refused-name');
    } finally {
      await page.close();
    }
  });

  test('the message is gone when the dialog opens again, and a valid name then creates the item', async () => {
    const { page } = await openLoaded({ language: 'en' });
    try {
      await openNewDialog(page, 'orte');
      await page.locator('#create-location-btn').click();
      await messageOf(page, 'orte');
      await page.locator('#location-modal .modal-cancel').click();
      await page.locator('.card.add-new').click();
      await page.locator('#location-modal.active').waitFor();
      assert.equal(await page.locator('#location-modal .form-message').textContent(), '');
      assert.equal(await page.locator('#location-name').getAttribute('aria-invalid'), null);
      await page.locator('#location-name').fill('Hafen');
      await page.locator('#create-location-btn').click();
      // The new location opens at once; its card is behind it in the grid.
      await page.waitForFunction(() => !document.getElementById('detail-view').classList.contains('hidden') &&
        document.getElementById('detail-title').textContent === 'Hafen');
      assert.equal(await page.locator('#location-modal.active').count(), 0);
      await page.locator('#cards-container .card[data-name="Hafen"]').waitFor({ state: 'attached' });
      assert.equal((await readMeta(server, 'orte', 'Hafen')).name, 'Hafen');
    } finally {
      await page.close();
    }
  });
});

describe('typed text is never replaced silently', () => {
  async function applyGeneratedPrompt(page) {
    await page.locator('#open-prompt-generator-btn').click();
    await page.locator('#prompt-generator-modal.active').waitFor();
    const generated = await page.locator('#cpg-prompt-text').textContent();
    await page.locator('#cpg-apply-btn').click();
    await page.locator('#prompt-generator-modal:not(.active)').waitFor({ state: 'attached' });
    return generated;
  }

  test('a generated prompt over typed text offers Undo, which brings the text back', async () => {
    const { page } = await openLoaded({ language: 'en' });
    try {
      await openNewDialog(page, 'personen');
      await page.locator('#person-prompt').fill('my own careful description');
      const generated = await applyGeneratedPrompt(page);
      assert.equal(await page.locator('#person-prompt').inputValue(), generated);
      const notice = page.locator('#person-prompt-undo');
      assert.equal(await notice.locator('span').textContent(), 'The generated prompt replaced your text.');
      assert.equal(await notice.getAttribute('role'), 'status');
      await screenshot(page, 'dialog-undo-offered');
      await notice.locator('button').click();
      assert.equal(await page.locator('#person-prompt').inputValue(), 'my own careful description');
      assert.equal(await notice.count(), 0);
    } finally {
      await page.close();
    }
  });

  test('an empty field takes the prompt without a notice; typing dismisses an offered Undo', async () => {
    const { page } = await openLoaded({ language: 'de' });
    try {
      await openNewDialog(page, 'personen');
      await applyGeneratedPrompt(page);
      assert.equal(await page.locator('#person-prompt-undo').count(), 0);

      await page.locator('#person-prompt').fill('eigener Text');
      await applyGeneratedPrompt(page);
      assert.equal(await page.locator('#person-prompt-undo button').textContent(), 'Rückgängig');
      await page.locator('#person-prompt').press('End');
      await page.locator('#person-prompt').pressSequentially('!');
      assert.equal(await page.locator('#person-prompt-undo').count(), 0);
    } finally {
      await page.close();
    }
  });
});

describe('prompt history', () => {
  test('entries of one minute show their order within it', async () => {
    const { page } = await openLoaded({ language: 'en' });
    try {
      await openItem(page, 'personen', 'Vicki');
      await page.locator('#history-btn').click();
      await page.locator('#history-menu:not(.hidden) .history-item').first().waitFor();
      assert.equal(await page.locator('#history-btn').getAttribute('aria-expanded'), 'true');
      assert.deepEqual(await page.locator('.history-item-date').allTextContents(), [
        '2026-12-15 10:15 (2)',
        '2026-12-15 10:15 (1)',
      ]);
      await screenshot(page, 'prompt-history-same-minute');
    } finally {
      await page.close();
    }
  });
});
