// The image viewer's information panel in the real page against `figurarium
// serve`: the generation data read natively from the shown image, the image's
// sizes, copying, and "use as short prompt" written to disk with the replaced
// prompt kept in the history.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { eventually, itemFolder, openApp, openItem, readMeta, shoot, startLibraryServer, waitForToast } from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';
import { pngWithParameters } from './support/library.mjs';

const PROMPT = 'Vicki, rotes Haar, „Mondlicht“, 東京\nzweite Zeile';
const PARAMETERS =
  `${PROMPT}\nNegative prompt: blurry, lowres\n` +
  'Steps: 28, Sampler: DPM++ 2M, Schedule type: Karras, CFG scale: 6, Seed: 1234567890123, Size: 64x48, ' +
  'Model hash: 31e35c80fc, Model: sdxl_base, Lora hashes: "ink: 1a2b, wash: 3c4d"';

let server;
let browser;

before(async () => {
  server = await startLibraryServer({
    characters: [{ name: 'Vicki', shortPrompt: 'red hair', angles: ['a1.png', 'a2.png'] }],
  });
  await writeFile(path.join(itemFolder(server, 'personen', 'Vicki'), 'Angles', 'a1.png'), pngWithParameters(PARAMETERS));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openAngle(page, index) {
  await openItem(page, 'personen', 'Vicki');
  await page.locator('.pane-nav-btn[data-section="angles"]').click();
  await page.locator('#section-angles.active').waitFor();
  await page.locator(`#angles-gallery .gallery-item[data-index="${index}"]`).click();
  await page.locator('#lightbox.active').waitFor();
}

function infoValue(page, label) {
  return page
    .locator('#lightbox-info .info-row')
    .filter({ has: page.locator('.info-label > span', { hasText: new RegExp(`^${label}$`) }) })
    .locator('.info-value')
    .first()
    .textContent();
}

describe('image information panel', () => {
  test('"i" shows the prompt and settings found in the image, its sizes, and follows the viewer', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openAngle(page, 0);
      await page.keyboard.press('i');
      await page.locator('#lightbox-info:not(.hidden) .info-value', { hasText: '東京' }).waitFor();
      assert.equal(await infoValue(page, 'Negative prompt'), 'blurry, lowres');
      assert.equal(await infoValue(page, 'Prompt'), PROMPT);
      assert.equal(await infoValue(page, 'Seed'), '1234567890123');
      assert.equal(await infoValue(page, 'Scheduler'), 'Karras');
      assert.equal(await infoValue(page, 'Generator'), 'Stable Diffusion web UI');
      assert.equal(await infoValue(page, 'Lora hashes'), 'ink: 1a2b, wash: 3c4d');
      await eventually(async () => assert.equal(await infoValue(page, 'Pixel size'), '64 × 48'));
      assert.equal(await infoValue(page, 'Size'), '64 × 48');
      assert.match(await infoValue(page, 'File size'), /^\d+ B$/);
      await shoot(page, 'image-info-panel', '#lightbox');

      // The next image has none; the panel stays open and says so.
      await page.keyboard.press('ArrowRight');
      await page.locator('#lightbox-info', { hasText: 'No generation data in this image' }).waitFor();
      await page.keyboard.press('ArrowLeft');
      await page.locator('#lightbox-info .info-value', { hasText: '東京' }).waitFor();

      await page
        .locator('#lightbox-info .info-row')
        .filter({ has: page.locator('.info-label > span', { hasText: /^Seed$/ }) })
        .locator('.info-copy')
        .click();
      await waitForToast(page, 'Copied!');

      await page.keyboard.press('i');
      await page.locator('#lightbox-info.hidden').waitFor({ state: 'attached' });
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test('"Use as short prompt" replaces the prompt on disk, keeps the old one in the history, and offers Undo in its toast', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openAngle(page, 0);
      await page.locator('#lightbox-info-btn').click();
      await page.locator('#info-use-prompt').click();
      await page.locator('.toast', { hasText: 'Short prompt replaced' }).locator('.toast-action', { hasText: 'Undo' }).click();
      await waitForToast(page, 'Undone: Short prompt replaced');
      const meta = await eventually(async () => {
        const record = await readMeta(server, 'personen', 'Vicki');
        assert.equal(record.shortPrompt, 'red hair');
        return record;
      });
      // Nothing is lost either way: each replaced prompt went into the history.
      assert.deepEqual(meta.promptHistory.map((entry) => entry.prompt).sort(), [PROMPT, 'red hair'].sort());
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#foundation-prompt-display').textContent(), 'red hair');
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  for (const [width, height] of [[1280, 800], [800, 600]]) {
    test(`in German, the replaced prompt is shown and comes back with Ctrl+Z once the viewer is closed (${width} x ${height})`, async () => {
      const { page, alerts } = await openApp(browser, server, { language: 'de', width, height });
      try {
        await openAngle(page, 0);
        await page.locator('#lightbox-info-btn').click();
        await page.locator('#info-use-prompt').click();
        // The toast carries its Undo button.
        await waitForToast(page, 'Kurz-Prompt ersetzt Rückgängig');
        await shoot(page, `use-as-short-prompt-undo-de-${width}x${height}`);
        await eventually(async () => assert.equal((await readMeta(server, 'personen', 'Vicki')).shortPrompt, PROMPT));
        await page.keyboard.press('Escape');
        assert.equal(await page.locator('#foundation-prompt-display').textContent(), PROMPT);

        await page.keyboard.press('Control+z');
        await waitForToast(page, 'Rückgängig gemacht: Kurz-Prompt ersetzt');
        await eventually(async () => assert.equal((await readMeta(server, 'personen', 'Vicki')).shortPrompt, 'red hair'));
        await page.waitForFunction(() => document.getElementById('foundation-prompt-display').textContent === 'red hair');
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    });
  }

  test('the German panel', async () => {
    const { page } = await openApp(browser, server, { language: 'de' });
    try {
      await openAngle(page, 1);
      await page.keyboard.press('i');
      await page.locator('#lightbox-info', { hasText: 'Keine Generierungsdaten in diesem Bild' }).waitFor();
      await page.locator('#lightbox-info', { hasText: 'Pixelgröße' }).waitFor();
    } finally {
      await page.close();
    }
  });
});
