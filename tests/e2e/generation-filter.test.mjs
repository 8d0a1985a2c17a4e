// Finding items by how their images were made, in the real page against
// `figurarium serve`: the background read brings each image's generator,
// model, sampler, seed and LoRAs beside its prompt; `model:` and `seed:` in
// the search field list the items made so; the image viewer's information
// panel links a value to that search; and two images compare side by side.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { eventually, itemFolder, openApp, openItem, shoot, startLibraryServer } from './support/actions-support.mjs';
import { launchBrowser, pageErrors } from './support/browser.mjs';
import { pngWithParameters } from './support/library.mjs';

const SEED = '280823642470253';

function parameters(prompt, { model, seed, sampler = 'Euler a', cfg = '4.02' }) {
  return `${prompt}\nNegative prompt: blurry\nSteps: 20, Sampler: ${sampler}, CFG scale: ${cfg}, Seed: ${seed}, Size: 64x48, Model: ${model}`;
}

let server;
let browser;

before(async () => {
  server = await startLibraryServer({
    characters: [
      { name: 'Vicki', shortPrompt: 'red hair', angles: ['a1.png', 'a2.png'] },
      { name: 'Arko', shortPrompt: 'tall man', shots: ['s1.png'] },
      { name: 'Zoë', shortPrompt: 'green eyes', shots: ['plain.png'] },
    ],
    locations: [{ name: 'Harbour', shortPrompt: 'grey water', shots: ['h1.png'] }],
  });
  const write = (kind, name, section, file, text) =>
    writeFile(path.join(itemFolder(server, kind, name), section, file), pngWithParameters(text));
  await write('personen', 'Vicki', 'Angles', 'a1.png', parameters('Vicki <lora:ink_wash:0.7>', { model: 'juggernautXL_v9', seed: SEED }));
  await write('personen', 'Vicki', 'Angles', 'a2.png', parameters('Vicki again', { model: 'juggernautXL_v9', seed: '7', sampler: 'DPM++ 2M' }));
  await write('personen', 'Arko', 'Shots', 's1.png', parameters('Arko', { model: 'ponyDiffusionV6XL', seed: SEED }));
  await write('orte', 'Harbour', 'Shots', 'h1.png', parameters('a harbour', { model: 'juggernautXL_v9', seed: '99' }));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function shownCards(page) {
  return page.locator('#cards-container .card:not(.add-new)').evaluateAll((cards) => cards.map((card) => card.dataset.name));
}

// The background read is done once a term only its facts answer finds an item.
async function searchUntil(page, query, expected) {
  await page.locator('#library-search').fill(query);
  await eventually(async () => assert.deepEqual(await shownCards(page), expected));
}

function infoRow(page, label) {
  return page
    .locator('#lightbox-info .info-row')
    .filter({ has: page.locator('.info-label > span', { hasText: new RegExp(`^${label}$`) }) })
    .first();
}

async function openAngle(page, index) {
  await openItem(page, 'personen', 'Vicki');
  await page.locator('.pane-nav-btn[data-section="angles"]').click();
  await page.locator('#section-angles.active').waitFor();
  await page.locator(`#angles-gallery .gallery-item[data-index="${index}"]`).click();
  await page.locator('#lightbox.active').waitFor();
}

describe('filtering by generation data', () => {
  test('model:, seed:, sampler:, gen: and lora: in the search field list the items made so', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await searchUntil(page, 'model:juggernaut', ['Vicki']);
      await searchUntil(page, `seed:${SEED}`, ['Arko', 'Vicki']);
      await searchUntil(page, 'seed:2808236424', []);
      await searchUntil(page, 'sampler:"DPM++ 2M"', ['Vicki']);
      await searchUntil(page, 'gen:webui -model:pony', ['Vicki']);
      await searchUntil(page, 'lora:ink_wash', ['Vicki']);
      await searchUntil(page, 'model:juggernaut red', ['Vicki']);
      await searchUntil(page, 'model:juggernaut tall', []);
      await page.locator('.nav-tab[data-tab="orte"]').click();
      await searchUntil(page, 'model:juggernaut', ['Harbour']);
      assert.deepEqual(alerts, []);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test("the panel's seed link shows the items made with that seed, in the item's tab", async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openAngle(page, 0);
      await page.keyboard.press('i');
      const seedRow = infoRow(page, 'Seed');
      await seedRow.locator('.info-value', { hasText: SEED }).waitFor();
      assert.equal(await infoRow(page, 'CFG scale').locator('.info-value').textContent(), '4.02');
      await seedRow.locator('.info-more', { hasText: 'More with this seed' }).waitFor();
      await infoRow(page, 'LoRA').locator('.info-more', { hasText: 'More with this LoRA' }).waitFor();
      await infoRow(page, 'Model').locator('.info-more', { hasText: 'More from this model' }).waitFor();
      await seedRow.locator('.info-more').click();
      await eventually(async () => {
        assert.equal(await page.locator('#lightbox.active').count(), 0);
        assert.equal(await page.locator('#library-search').inputValue(), `seed:${SEED}`);
        assert.equal(await page.locator('.nav-tab.active').getAttribute('data-tab'), 'personen');
        assert.deepEqual(await shownCards(page), ['Arko', 'Vicki']);
      });
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test('the German link text', async () => {
    const { page } = await openApp(browser, server, { language: 'de' });
    try {
      await openAngle(page, 0);
      await page.keyboard.press('i');
      await page.locator('#lightbox-info .info-more', { hasText: 'Mehr von diesem Modell' }).waitFor();
    } finally {
      await page.close();
    }
  });
});

describe('comparing two images', () => {
  test('Compare marks one image, and on another shows both with their settings, the differences marked', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openAngle(page, 0);
      const button = page.locator('#lightbox-compare-btn');
      await button.click();
      await page.locator('#lightbox-compare-btn.active').waitFor();
      await page.keyboard.press('ArrowRight');
      await page.locator('#lightbox-compare-btn', { hasText: 'Compare with…' }).waitFor();
      await button.click();
      const modal = page.locator('#compare-modal.active');
      await modal.locator('.compare-table').waitFor();
      assert.equal(await modal.locator('.compare-image img').count(), 2);
      assert.deepEqual(
        await modal.locator('.compare-image figcaption').allTextContents(),
        ['A: a1.png', 'B: a2.png'],
      );
      const row = (key) => modal.locator(`.compare-table tr[data-key="${key}"]`);
      assert.deepEqual(await row('seed').locator('td').allTextContents(), [SEED, '7']);
      assert.equal(await row('seed').getAttribute('class'), 'compare-differs');
      assert.equal(await row('sampler').getAttribute('class'), 'compare-differs');
      assert.equal(await row('model').getAttribute('class'), 'compare-same');
      assert.deepEqual(await row('lora').locator('td').allTextContents(), ['ink_wash', '–']);
      await shoot(page, 'compare-two-images', '#compare-modal .modal');
      await page.keyboard.press('Escape');
      await page.locator('#compare-modal.active').waitFor({ state: 'detached' });
      assert.deepEqual(alerts, []);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});
