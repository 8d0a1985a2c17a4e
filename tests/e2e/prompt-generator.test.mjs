// The appearance prompt generator in the real page, served by `figurarium
// serve`, with its preview drawn by a fake DiceBear service on 127.0.0.1.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import { ARTIFACTS_DIR, launchBrowser, newPage, pageErrors } from './support/browser.mjs';
import { startFakeDiceBear } from './support/fake-dicebear.mjs';
import { writeLibrary } from './support/library.mjs';
import { startServer } from './support/server.mjs';

const CHARACTER = 'Ava Quill';

const FRESH_PROMPT = 'photorealistic, ultra realistic, photograph, portrait, adult, in their 30s person, light skin, '
  + 'brown short neat hair, brown eyes, studio lighting, professional lighting, neutral gray background, '
  + 'high quality, detailed';
const NEGATIVE_PROMPT = 'deformed, ugly, bad anatomy, blurry, low quality, extra limbs, missing limbs';

let fake;
let server;
let browser;

async function readMeta(name) {
  return JSON.parse(await readFile(path.join(server.root, 'Characters', name, '_meta.json'), 'utf8'));
}

async function openPage() {
  const page = await newPage(browser, server.url, { width: 1280, height: 900 });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  return page;
}

async function openCharacter(page, name) {
  await page.locator(`.card[data-name="${name}"]`).click();
  await page.locator('#detail-view:not(.hidden)').waitFor();
}

async function openGeneratorFromFoundation(page) {
  await page.locator('#open-appearance-generator-setup-btn').click();
  await page.locator('#prompt-generator-modal.active').waitFor();
  await page.locator('#cpg-prompt-text').waitFor();
}

function promptText(page) {
  return page.locator('#cpg-prompt-text').textContent();
}

function select(page, field) {
  return page.locator(`select.cpg-select[data-field="${field}"]`);
}

function toggle(page, field) {
  return page.locator(`input.cpg-field-toggle[data-field="${field}"]`);
}

// Resolves once the preview shows a loaded image; returns its address.
async function loadedPreview(page) {
  const preview = page.locator('#cpg-avatar-preview');
  await page.waitForFunction(() => {
    const image = document.getElementById('cpg-avatar-preview');
    return image && image.complete && image.naturalWidth > 0 && image.style.visibility !== 'hidden';
  });
  return preview.getAttribute('src');
}

async function switchLanguage(page, language) {
  await page.locator('#settings-btn').click();
  await page.locator('#settings-modal.active').waitFor();
  await page.locator('#settings-language-select').selectOption(language);
  await page.locator('#settings-modal .modal-cancel').click();
  await page.locator('#settings-modal.active').waitFor({ state: 'detached' }).catch(() => {});
}

async function waitForStoredPrompt(expected) {
  let meta;
  for (const deadline = Date.now() + 30000; Date.now() < deadline;) {
    meta = await readMeta(CHARACTER);
    if (meta.shortPrompt === expected) {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(meta.shortPrompt, expected);
}

function waitForShownPrompt(page, expected) {
  return page.waitForFunction((text) => document.getElementById('setup-short-prompt')?.value === text
    || document.getElementById('foundation-prompt-display')?.textContent === text, expected);
}

async function screenshot(page, name) {
  await mkdir(ARTIFACTS_DIR, { recursive: true });
  await page.locator('#prompt-generator-modal .modal').evaluate((modal) => {
    modal.scrollTop = 0;
  });
  await page.locator('#prompt-generator-modal .modal').screenshot({ path: path.join(ARTIFACTS_DIR, name) });
}

before(async () => {
  fake = await startFakeDiceBear();
  server = await startServer({ env: { FIGURARIUM_DICEBEAR_API_HOST: fake.origin } });
  await writeLibrary(server.root, { characters: [{ name: CHARACTER }] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await fake?.stop();
});

describe('appearance prompt generator', () => {
  test('from the foundation section to the saved short prompt, in both languages', async () => {
    const page = await openPage();
    try {
      await openCharacter(page, CHARACTER);
      fake.reset();
      await openGeneratorFromFoundation(page);

      // A fresh panel: default prompt, default portrait from the fake service.
      assert.equal(await promptText(page), FRESH_PROMPT);
      assert.equal(await page.locator('#cpg-negative-prompt-text').textContent(), NEGATIVE_PROMPT);
      const firstPreview = new URL(await loadedPreview(page));
      assert.equal(firstPreview.origin, fake.origin);
      assert.equal(firstPreview.pathname, '/9.x/adventurer/svg');
      assert.equal(firstPreview.searchParams.get('size'), '300');
      assert.ok(fake.requests.some((request) => request.path === '/9.x/adventurer/svg'));
      assert.equal(await page.locator('.cpg-tab.active').textContent(), 'Face');
      assert.ok(await page.locator('#cpg-face-controls').isVisible());
      assert.ok(!(await page.locator('#cpg-style-controls').isVisible()));
      await screenshot(page, 'prompt-generator-panel-en.png');

      // Species starts switched off: its list cannot be used and adds nothing.
      assert.ok(await select(page, 'species').isDisabled());
      await toggle(page, 'species').check();
      await select(page, 'species').selectOption('elf');
      assert.equal(await promptText(page), FRESH_PROMPT.replace('in their 30s person', 'in their 30s elf person'));
      await toggle(page, 'species').uncheck();
      assert.equal(await promptText(page), FRESH_PROMPT);
      assert.ok(await select(page, 'species').isDisabled());
      assert.equal(await select(page, 'species').inputValue(), 'elf');
      assert.match(await select(page, 'species').locator('xpath=..').getAttribute('class'), /\bcpg-disabled\b/);
      await toggle(page, 'species').check();
      assert.match(await promptText(page), /in their 30s elf person/);

      // Full Body on the Style tab brings in the clothing.
      await page.locator('.cpg-tab[data-tab="style"]').click();
      assert.ok(await page.locator('#cpg-style-controls').isVisible());
      assert.ok(!(await page.locator('#cpg-face-controls').isVisible()));
      await select(page, 'cameraAngle').selectOption('fullBody');
      assert.match(await promptText(page), /^photorealistic, ultra realistic, photograph, full body shot, /);
      assert.match(await promptText(page), /, wearing a t-shirt, studio lighting,/);

      // Typed text joins the prompt; Randomize draws a new face and keeps switches and style choices.
      await page.locator('#cpg-custom-text').fill('scar over the left <eye>');
      assert.match(await promptText(page), /, scar over the left <eye>$/);
      await page.locator('#cpg-randomize-btn').click();
      const randomized = await promptText(page);
      assert.doesNotMatch(randomized, /scar over the left/);
      assert.match(randomized, /full body shot/);
      assert.equal(await page.locator('#cpg-custom-text').inputValue(), '');
      assert.ok(await toggle(page, 'species').isChecked());
      assert.equal(await page.locator('.cpg-tab.active').getAttribute('data-tab'), 'face');
      assert.equal(await select(page, 'species').inputValue(), 'human');
      await loadedPreview(page);

      // The page switches to German; the panel keeps its state across the redraw.
      await page.locator('#prompt-generator-modal .modal-cancel').click();
      await switchLanguage(page, 'de');
      await openGeneratorFromFoundation(page);
      assert.deepEqual(await page.locator('.cpg-tab').allTextContents(), ['Gesicht', 'Körper', 'Fantasy', 'Stil']);
      assert.equal(await promptText(page), randomized);
      assert.ok(await toggle(page, 'species').isChecked());
      assert.equal(await select(page, 'eyeType').locator('option[value="soft"]').textContent(), 'Weich');
      assert.equal(await page.locator('#cpg-copy-btn').textContent(), '📋 Kopieren');
      await loadedPreview(page);
      await screenshot(page, 'prompt-generator-panel-de.png');

      // Copy puts the prompt on the clipboard and confirms for a moment.
      await page.locator('#cpg-copy-btn').click();
      await page.waitForFunction(() => document.getElementById('cpg-copy-btn').textContent === '✓ Kopiert!');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), randomized);
      await page.waitForFunction(() => document.getElementById('cpg-copy-btn').textContent === '📋 Kopieren',
        null, { timeout: 4000 });

      // Apply saves it as the character's short prompt, closes only the generator and says
      // so with an Undo.
      await page.locator('#cpg-apply-btn').click();
      await page.locator('#prompt-generator-modal:not(.active)').waitFor({ state: 'attached' });
      assert.ok(!(await page.locator('#prompt-generator-modal').evaluate((modal) => modal.classList.contains('active'))));
      await page.locator('.toast', { hasText: 'Kurz-Prompt festgelegt' }).waitFor();
      assert.equal(await page.locator('.toast .toast-action').textContent(), 'Rückgängig');
      await waitForStoredPrompt(randomized);
      await waitForShownPrompt(page, randomized);

      // Applied again over a prompt it replaces; Undo puts the one before back.
      await switchLanguage(page, 'en');
      await openGeneratorFromFoundation(page);
      await select(page, 'hairStyle').selectOption('bald');
      const bald = await promptText(page);
      assert.notEqual(bald, randomized);
      await page.locator('#cpg-apply-btn').click();
      await page.locator('.toast', { hasText: 'Short prompt replaced' }).waitFor();
      await waitForStoredPrompt(bald);
      await waitForShownPrompt(page, bald);
      await page.locator('.toast .toast-action', { hasText: 'Undo' }).click();
      await page.locator('.toast', { hasText: 'Undone: Short prompt replaced' }).waitFor();
      await waitForStoredPrompt(randomized);
      await waitForShownPrompt(page, randomized);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('from the New Character dialog the prompt lands in its prompt field', async () => {
    const page = await openPage();
    try {
      await page.locator('.card[data-action="add"]').click();
      await page.locator('#person-modal.active').waitFor();
      await page.locator('#open-prompt-generator-btn').click();
      await page.locator('#prompt-generator-modal.active').waitFor();
      await select(page, 'hairStyle').selectOption('bald');
      const expected = FRESH_PROMPT.replace('brown short neat hair', 'bald');
      assert.equal(await promptText(page), expected);
      await page.locator('#cpg-apply-btn').click();
      assert.equal(await page.locator('#person-prompt').inputValue(), expected);
      assert.ok(await page.locator('#person-modal').evaluate((modal) => modal.classList.contains('active')));
      assert.ok(!(await page.locator('#prompt-generator-modal').evaluate((modal) => modal.classList.contains('active'))));

      // Opening it again shows the same choices.
      await page.locator('#open-prompt-generator-btn').click();
      assert.equal(await select(page, 'hairStyle').inputValue(), 'bald');
      assert.equal(await promptText(page), expected);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('a second copy within two seconds keeps the confirmation two seconds from the second', async () => {
    const page = await openPage();
    try {
      await openCharacter(page, CHARACTER);
      await openGeneratorFromFoundation(page);
      const copyButton = page.locator('#cpg-copy-btn');
      const normalLabel = await copyButton.textContent();
      await copyButton.click();
      await page.waitForFunction(() => document.getElementById('cpg-copy-btn').textContent === '✓ Copied!');
      await page.waitForTimeout(1000);
      await copyButton.click();
      await page.waitForTimeout(1500);
      assert.equal(await copyButton.textContent(), '✓ Copied!');
      await page.waitForFunction((label) => document.getElementById('cpg-copy-btn').textContent === label,
        normalLabel, { timeout: 2000 });
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('a preview the service cannot draw leaves the frame empty and the prompt working', async () => {
    const page = await openPage();
    try {
      await openCharacter(page, CHARACTER);
      fake.failWith(503);
      await openGeneratorFromFoundation(page);
      await page.waitForFunction(() => document.getElementById('cpg-avatar-preview').style.visibility === 'hidden');
      await select(page, 'hairStyle').selectOption('bald');
      assert.equal(await promptText(page), FRESH_PROMPT.replace('brown short neat hair', 'bald'));

      fake.reset();
      await select(page, 'hairStyle').selectOption('longWavy');
      const address = new URL(await loadedPreview(page));
      assert.equal(address.searchParams.get('hair'), 'long02');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      fake.reset();
      await page.close();
    }
  });
});
