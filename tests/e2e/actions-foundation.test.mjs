// The foundation section in the real page against `figurarium serve`: from a
// new character to a complete foundation without leaving the page, the short
// prompt's edit dialog and history, the template and the tool links.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';

import {
  eventually,
  isActive,
  itemFolder,
  listFolder,
  nthAlert,
  openApp,
  openItem,
  readMeta,
  shoot,
  startLibraryServer,
  switchTab,
  toasts,
  waitForToast,
} from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';
import { makeTempDir, paletteColor, pngBytes, removeDir, writeLibrary } from './support/library.mjs';

const TEMPLATE = [
  'Analysiere dieses Foto und erstelle eine Liste visueller Invarianten.',
  '',
  'Beschreibe präzise:',
  '1. Gesichtsform (oval, rund, eckig, herzförmig)',
  '2. Augenform und -farbe',
  '3. Augenbrauen',
  '4. Nasenform',
  '5. Lippenform',
  '6. Haarfarbe, -struktur, -länge',
  '7. Hautton',
  '8. Besondere Merkmale',
  '',
  'Erstelle dann eine KURZFORM (2-3 Zeilen englisch) für AI-Prompts:',
  'Beispiel: "oval face, almond-shaped dark brown eyes, black wavy shoulder-length hair, warm skin tone, freckles on cheeks"',
].join('\n');

const LIBRARY = {
  characters: [
    { name: 'Vicki', shortPrompt: 'red hair, green eyes', foundation: ['vicki.png'] },
    { name: 'Faceless', shortPrompt: '', foundation: ['face.png', 'side.png'] },
    { name: 'Blank', shortPrompt: '' },
  ],
  locations: [{ name: 'Kapella', shortPrompt: 'blue corridor', foundation: ['kapella.png'] }],
};

const TIMESTAMP = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/;
// The menu adds the place within the minute to entries of one minute.
const SHOWN_TIMESTAMP = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}( \(\d+\))?$/;

let server;
let browser;
let files;

before(async () => {
  server = await startLibraryServer(LIBRARY);
  browser = await launchBrowser();
  files = await makeTempDir('figurarium-uploads-');
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await removeDir(files);
});

async function isHidden(page, selector) {
  return page.locator(selector).evaluate((element) => element.classList.contains('hidden'));
}

async function openPage(language = 'en') {
  const opened = await openApp(browser, server, { language });
  await opened.page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  return opened;
}

describe('from nothing to a complete foundation', () => {
  test('create, upload an image, keep the typed prompt, save it, and land in the edit mode', async () => {
    const { page, alerts } = await openPage();
    try {
      await page.locator('#cards-container .card.add-new').click();
      await page.locator('#person-name').fill('Nova Lind');
      await page.locator('#create-person-btn').click();
      await openItem(page, 'personen', 'Nova Lind');

      assert.equal(await isHidden(page, '#foundation-setup-mode'), false);
      assert.equal(await isHidden(page, '#foundation-edit-mode'), true);
      await shoot(page, 'actions-foundation-setup');

      // Typed before the upload; the upload's redraw must not lose it.
      await page.locator('#setup-short-prompt').fill('  ash-blond bob, grey eyes, small mole under left eye  ');
      const chooser = page.waitForEvent('filechooser');
      await page.locator('#foundation-dropzone').click();
      await (await chooser).setFiles({ name: 'nova portrait.png', mimeType: 'image/png', buffer: pngBytes({ color: paletteColor(2) }) });
      await waitForToast(page, 'Foundation image saved!');
      await page.waitForFunction(() => {
        const hero = document.getElementById('detail-hero');
        return hero.style.display === 'block' && hero.naturalWidth > 0;
      });
      assert.equal(await isHidden(page, '#hero-placeholder'), true);
      assert.equal(await isHidden(page, '#foundation-setup-mode'), false);
      assert.equal(await page.locator('#setup-short-prompt').inputValue(), '  ash-blond bob, grey eyes, small mole under left eye  ');

      const folder = itemFolder(server, 'personen', 'Nova Lind');
      assert.deepEqual(await listFolder(path.join(folder, 'Foundation')), ['nova portrait.png']);
      assert.deepEqual(await readFile(path.join(folder, 'Foundation', 'nova portrait.png')), pngBytes({ color: paletteColor(2) }));

      await page.locator('#save-foundation-setup-btn').click();
      await waitForToast(page, 'Saved!');
      await page.locator('#foundation-edit-mode:not(.hidden)').waitFor();
      assert.equal(await isHidden(page, '#foundation-setup-mode'), true);
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'ash-blond bob, grey eyes, small mole under left eye');
      await page.locator('#foundation-gallery .gallery-item img').first().waitFor();
      assert.equal(await page.locator('#foundation-gallery .gallery-item').count(), 1);
      const meta = await readMeta(server, 'personen', 'Nova Lind');
      assert.equal(meta.shortPrompt, 'ash-blond bob, grey eyes, small mole under left eye');
      assert.deepEqual(alerts, []);
      await shoot(page, 'actions-foundation-edit');

      // The gallery image opens in the viewer like any other.
      await page.locator('#foundation-gallery .gallery-item').first().click();
      assert.ok(await isActive(page, '#lightbox'));
      await page.keyboard.press('Escape');

      // Edit Settings goes back to the set-up without touching the field.
      await page.locator('#setup-short-prompt').evaluate((field) => { field.value = 'left alone'; });
      await page.locator('#edit-foundation-btn').click();
      assert.equal(await isHidden(page, '#foundation-setup-mode'), false);
      assert.equal(await page.locator('#setup-short-prompt').inputValue(), 'left alone');
    } finally {
      await page.close();
    }
  });

  test('an item with images but no prompt opens on its gallery; its set-up keeps an empty save', async () => {
    for (const [language, missing, status, saved] of [
      ['en', 'No short prompt available', 'Short prompt missing', 'Saved!'],
      ['de', 'Kein Kurz-Prompt vorhanden', 'Kurz-Prompt fehlt', 'Gespeichert!'],
    ]) {
      const { page, alerts } = await openPage(language);
      try {
        await openItem(page, 'personen', 'Faceless');
        await page.locator('#foundation-edit-mode:not(.hidden)').waitFor();
        assert.equal(await isHidden(page, '#foundation-setup-mode'), true);
        assert.equal(await page.locator('#foundation-gallery .gallery-item').count(), 2);
        assert.equal(await page.locator('#foundation-gallery .set-hero-btn').count(), 1, 'the other image can become the hero');
        assert.equal(await page.locator('#foundation-prompt-display').textContent(), missing);
        assert.equal(await page.locator('#foundation-status-text').textContent(), status);
        assert.ok(await page.locator('#copy-prompt-foundation-btn').isDisabled());

        await page.locator('#edit-foundation-btn').click();
        assert.equal(await isHidden(page, '#foundation-setup-mode'), false);
        await page.locator('#setup-short-prompt').fill('   ');
        await page.locator('#save-foundation-setup-btn').click();
        await waitForToast(page, saved);
        assert.equal(await isHidden(page, '#foundation-setup-mode'), false);
        assert.equal((await readMeta(server, 'personen', 'Faceless')).shortPrompt, '');
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    }
  });

  test('a first file that is not an image is refused, even when images follow', async () => {
    const { page, alerts } = await openPage();
    try {
      await openItem(page, 'personen', 'Faceless');
      const dataTransfer = await page.evaluateHandle((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['%PDF-1.4'], 'brief.pdf', { type: 'application/pdf' }));
        transfer.items.add(new File([new Uint8Array(bytes)], 'late.png', { type: 'image/png' }));
        return transfer;
      }, [...pngBytes()]);
      await page.locator('#foundation-dropzone').dispatchEvent('dragover', { dataTransfer });
      assert.match(await page.locator('#foundation-dropzone').getAttribute('class'), /\bdrag-over\b/);
      await page.locator('#foundation-dropzone').dispatchEvent('drop', { dataTransfer });
      assert.equal(await nthAlert(alerts, 1), 'Please drop an image file');
      assert.doesNotMatch(await page.locator('#foundation-dropzone').getAttribute('class'), /\bdrag-over\b/);
      assert.deepEqual(await listFolder(path.join(itemFolder(server, 'personen', 'Faceless'), 'Foundation')), ['face.png', 'side.png']);
    } finally {
      await page.close();
    }
  });

  test('a dropped image becomes the foundation image of a location', async () => {
    const { page } = await openPage('de');
    try {
      await openItem(page, 'orte', 'Kapella');
      const dataTransfer = await page.evaluateHandle((bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'deck.png', { type: 'image/png' }));
        return transfer;
      }, [...pngBytes({ color: paletteColor(5) })]);
      // A complete item shows the edit mode; its "+ Add Image" and the drop
      // zone of the set-up lead to the same upload.
      await page.locator('#edit-foundation-btn').click();
      await page.locator('#foundation-dropzone').dispatchEvent('drop', { dataTransfer });
      await waitForToast(page, 'Basisbild gespeichert!');
      const foundation = path.join(itemFolder(server, 'orte', 'Kapella'), 'Foundation');
      assert.deepEqual(await listFolder(foundation), ['deck.png', 'kapella.png']);
      await page.waitForFunction(() => decodeURIComponent(document.getElementById('detail-hero').src.split('?')[0]).endsWith('/deck.png'));
    } finally {
      await page.close();
    }
  });
});

describe('the short prompt: edit dialog and history', () => {
  async function openHistory(page) {
    await page.locator('#history-btn').click();
    await page.locator('#history-menu:not(.hidden)').waitFor();
  }

  test('edits go to disk with the replaced prompt in the history, and one can be restored', async () => {
    const { page, alerts } = await openPage();
    try {
      await openItem(page, 'personen', 'Vicki');
      await page.locator('#foundation-edit-mode:not(.hidden)').waitFor();

      await openHistory(page);
      assert.equal(await isHidden(page, '#history-empty'), false);
      assert.equal(await page.locator('#history-empty').textContent(), 'No previous prompts');
      assert.equal(await page.locator('#history-list .history-item').count(), 0);
      // A click elsewhere closes the menu.
      await page.locator('#foundation-prompt-display').click();
      assert.equal(await isHidden(page, '#history-menu'), true);

      await page.locator('#edit-prompt-foundation-btn').click();
      assert.ok(await isActive(page, '#edit-prompt-modal'));
      assert.equal(await page.locator('#edit-prompt-text').inputValue(), 'red hair, green eyes');
      await page.waitForFunction(() => document.activeElement.id === 'edit-prompt-text');
      await shoot(page, 'actions-edit-prompt-dialog', '#edit-prompt-modal .modal');
      await page.locator('#edit-prompt-text').fill('  copper hair, green eyes, <freckles>  ');
      await page.locator('#save-prompt-btn').click();
      await page.locator('#edit-prompt-modal:not(.active)').waitFor({ state: 'attached' });
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'copper hair, green eyes, <freckles>');

      let meta = await readMeta(server, 'personen', 'Vicki');
      assert.equal(meta.shortPrompt, 'copper hair, green eyes, <freckles>');
      assert.equal(meta.promptHistory.length, 1);
      assert.equal(meta.promptHistory[0].prompt, 'red hair, green eyes');
      assert.match(meta.promptHistory[0].timestamp, TIMESTAMP);

      await page.locator('#edit-prompt-foundation-btn').click();
      await page.locator('#edit-prompt-text').fill('short crop');
      await page.locator('#save-prompt-btn').click();
      await page.locator('#edit-prompt-modal:not(.active)').waitFor({ state: 'attached' });

      await openHistory(page);
      const entries = await page.locator('#history-list .history-item').evaluateAll((items) =>
        items.map((item) => [item.querySelector('.history-item-date').textContent, item.querySelector('.history-item-text').textContent]));
      assert.deepEqual(entries.map(([, text]) => text), ['copper hair, green eyes, <freckles>', 'red hair, green eyes']);
      // Both were replaced within this minute, so the menu numbers them.
      for (const [date] of entries) {
        assert.match(date, SHOWN_TIMESTAMP);
      }
      assert.equal(await isHidden(page, '#history-empty'), true);
      await shoot(page, 'actions-prompt-history-menu');

      await page.locator('#history-list .history-item').nth(1).click();
      await waitForToast(page, 'Restored!');
      assert.equal(await isHidden(page, '#history-menu'), true);
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'red hair, green eyes');
      meta = await readMeta(server, 'personen', 'Vicki');
      assert.equal(meta.shortPrompt, 'red hair, green eyes');
      assert.deepEqual(meta.promptHistory.map((entry) => entry.prompt), ['short crop', 'copper hair, green eyes, <freckles>', 'red hair, green eyes']);

      // The restored prompt is what the edit dialog and a later visit show.
      await page.locator('#edit-prompt-foundation-btn').click();
      assert.equal(await page.locator('#edit-prompt-text').inputValue(), 'red hair, green eyes');
      await page.keyboard.press('Escape');
      await switchTab(page, 'personen');
      await openItem(page, 'personen', 'Vicki');
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'red hair, green eyes');
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test('in German the menu and the toast speak German', async () => {
    const { page } = await openPage('de');
    try {
      await openItem(page, 'orte', 'Kapella');
      await page.locator('#foundation-edit-mode:not(.hidden)').waitFor();
      await page.locator('#edit-prompt-foundation-btn').click();
      assert.equal(await page.locator('#edit-prompt-modal .modal-title').textContent(), 'Kurz-Prompt bearbeiten');
      assert.equal(await page.locator('#save-prompt-btn').textContent(), 'Speichern');
      await page.locator('#edit-prompt-text').fill('dark hangar');
      await page.locator('#save-prompt-btn').click();
      await page.locator('#edit-prompt-modal:not(.active)').waitFor({ state: 'attached' });
      await openHistory(page);
      assert.equal(await page.locator('#history-menu .history-menu-title').textContent(), 'Prompt-Verlauf');
      await page.locator('#history-list .history-item').first().click();
      await waitForToast(page, 'Wiederhergestellt!');
      assert.equal((await readMeta(server, 'orte', 'Kapella')).shortPrompt, 'blue corridor');
    } finally {
      await page.close();
    }
  });
});

describe('when the prompt cannot be saved', () => {
  test('restoring says so and shows the prompt that is still in force; the edit dialog too', async () => {
    const meta = {
      name: 'Ghost',
      shortPrompt: 'pale, translucent',
      personen: [],
      orte: [],
      promptHistory: [{ prompt: 'solid, tanned', timestamp: '2025-03-07 09:05' }],
    };
    const folder = itemFolder(server, 'personen', 'Ghost');
    await writeLibrary(server.root, { characters: [{ name: 'Ghost', foundation: ['ghost.png'] }] });
    await writeFile(path.join(folder, '_meta.json'), JSON.stringify(meta, null, 2));
    const { page, alerts } = await openPage();
    try {
      await openItem(page, 'personen', 'Ghost');
      await page.locator('#history-btn').click();
      await page.locator('#history-list .history-item').waitFor();
      assert.equal(await page.locator('.history-item-date').textContent(), '2025-03-07 09:05');
      // The item vanishes from disk behind the page's back.
      await rm(folder, { recursive: true });
      await page.locator('#history-list .history-item').click();
      const first = await nthAlert(alerts, 1);
      assert.ok(first.startsWith('Error saving: '), first);
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'pale, translucent');

      await page.locator('#edit-prompt-foundation-btn').click();
      await page.locator('#edit-prompt-text').fill('never stored');
      await page.locator('#save-prompt-btn').click();
      // The edit dialog is open: its refusal shows inside it.
      await page.waitForFunction(() => document.getElementById('edit-prompt-modal-message').textContent !== '');
      const second = await page.locator('#edit-prompt-modal-message').textContent();
      assert.ok(second.startsWith('Error saving: '), second);
      assert.equal(alerts.length, 1);
      assert.ok(await isActive(page, '#edit-prompt-modal'));
      assert.equal(await page.locator('#edit-prompt-text').inputValue(), 'never stored');
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'pale, translucent');
      assert.deepEqual(await toasts(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('when the foundation cannot be stored', () => {
  test('saving the prompt and uploading an image say why', async () => {
    await writeLibrary(server.root, { characters: [{ name: 'Gone' }] });
    const { page, alerts } = await openPage();
    try {
      await openItem(page, 'personen', 'Gone');
      await rm(itemFolder(server, 'personen', 'Gone'), { recursive: true });
      await page.locator('#setup-short-prompt').fill('lost soul');
      await page.locator('#save-foundation-setup-btn').click();
      const first = await nthAlert(alerts, 1);
      assert.ok(first.startsWith('Error saving: '), first);
      assert.equal(await page.locator('#setup-short-prompt').inputValue(), 'lost soul');

      await page.locator('#foundation-file-input').setInputFiles({ name: 'x.png', mimeType: 'image/png', buffer: pngBytes() });
      const second = await nthAlert(alerts, 2);
      assert.ok(second.startsWith('Error uploading: '), second);
      assert.deepEqual(await toasts(page), []);
      assert.equal(await listFolder(itemFolder(server, 'personen', 'Gone')), null);
    } finally {
      await page.close();
    }
  });
});

describe('copying and links', () => {
  test('the template is copied exactly, umlauts and line breaks included; a second toast replaces the first', async () => {
    const { page } = await openPage('de');
    try {
      await openItem(page, 'personen', 'Blank');
      assert.equal(await page.locator('#invariants-prompt-template').textContent(), TEMPLATE);
      await page.locator('.prompt-template summary').click();
      await page.locator('#copy-invariants-prompt-btn').click();
      await waitForToast(page, 'Kopiert!');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), TEMPLATE);
      await page.locator('#copy-invariants-prompt-btn').click();
      assert.equal(await page.locator('.toast').count(), 1);
      assert.deepEqual(await toasts(page), ['Kopiert!', 'Kopiert!']);
      await page.locator('.toast').waitFor({ state: 'detached', timeout: 4000 });

      await openItem(page, 'personen', 'Vicki');
      await page.locator('#copy-prompt-foundation-btn').click();
      await eventually(async () => assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await page.locator('#foundation-prompt-display').textContent()));
    } finally {
      await page.close();
    }
  });

  test('the tool links go to the outside sites, outside the page', async () => {
    const { page } = await openPage();
    const asked = [];
    await page.context().route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => {
      asked.push(route.request().url());
      route.abort();
    });
    try {
      await openItem(page, 'personen', 'Blank');
      const before = page.url();
      await page.locator('.tool-link-btn', { hasText: 'Midjourney' }).click();
      await page.locator('.tool-link', { hasText: 'Claude' }).click();
      await eventually(() => assert.deepEqual([...new Set(asked.map((url) => new URL(url).hostname))].sort(), ['claude.ai', 'www.midjourney.com']));
      assert.equal(page.url(), before);
    } finally {
      await page.close();
    }
  });
});
