// The detail view's hero while its picture is on its way: switching from one item to
// another never shows the item left's picture under the new one's name, a picture arriving
// for an item already left is never shown, and the view's other pictures (the strip, the
// foundation gallery), which wait for the hero, all load once it is in.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage } from './support/browser.mjs';
import { makeTempDir, pngBytes, writeLibrary } from './support/library.mjs';
import { openCard, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

// Each hero a colour of its own, so what the box shows can be told apart.
const COLOURS = { Ada: [220, 20, 20], Bea: [20, 200, 20], Cid: [20, 20, 220] };
const LIBRARY = {
  characters: Object.keys(COLOURS).map((name) => ({
    name,
    shortPrompt: `${name} prompt`,
    foundation: ['hero.png'],
    // Enough tags to take several lines above Cid's hero.
    ...(name === 'Cid' ? { tags: Array.from({ length: 14 }, (_, index) => `a rather long tag ${index + 1}`) } : {}),
  })),
};

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-hero-');
  await writeLibrary(root, LIBRARY);
  for (const [name, colour] of Object.entries(COLOURS)) {
    await writeFile(path.join(root, 'Characters', name, 'Foundation', 'hero.png'), pngBytes({ width: 96, height: 96, color: [...colour, 255] }));
  }
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The pictures in the hero's box: each one's item folder and whether it shows a picture.
function heroPictures(page) {
  return page.locator('.pane-preview-hero img').evaluateAll((images) =>
    images.map((image) => ({
      item: decodeURIComponent(image.getAttribute('src') ?? '').match(/Characters\/([^/]+)\//)?.[1] ?? null,
      shown: image.complete && image.naturalWidth > 0 && getComputedStyle(image).display !== 'none',
    })),
  );
}

// The colour painted in the middle of the hero's box, read from a screenshot.
async function boxColour(page) {
  const shot = await page.locator('.pane-preview-hero').screenshot();
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(Math.floor(canvas.width / 2), Math.floor(canvas.height / 2), 1, 1).data.slice(0, 3));
  }, shot.toString('base64'));
}

// Whose picture a colour is: the hero whose strong channel it shares, or null for a grey.
function whoseColour(colour) {
  if (Math.max(...colour) - Math.min(...colour) < 40) {
    return null;
  }
  const strongest = colour.indexOf(Math.max(...colour));
  return Object.keys(COLOURS).find((name) => COLOURS[name].indexOf(Math.max(...COLOURS[name])) === strongest);
}

async function waitForHeroOf(page, name) {
  await page.waitForFunction((item) => {
    const hero = document.getElementById('detail-hero');
    return hero?.complete && hero.naturalWidth > 0 && decodeURIComponent(hero.getAttribute('src') ?? '').includes(`/Characters/${item}/`);
  }, name);
}

function waitForStripLoaded(page) {
  return page.waitForFunction(() =>
    Array.from(document.querySelectorAll('#thumbnail-list img')).every((image) => image.getAttribute('src') && image.complete),
  );
}

// Resolves after `count` frames of the page have been drawn.
function afterFrames(page, count) {
  return page.evaluate((frames) => new Promise((resolve) => {
    const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
    next(frames);
  }), count);
}

// Holds every answer for an item's foundation images until `release` is called;
// `allGiven` resolves once every held answer has reached the page.
async function holdPicturesOf(page, name) {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const asked = [];
  const given = [];
  await page.route((url) => decodeURIComponent(url.pathname).includes(`/Characters/${name}/Foundation/`), async (route) => {
    asked.push(decodeURIComponent(route.request().url()));
    // Given once the answer has reached the page whole (or the page gave up on it).
    const answered = held
      .then(() => route.continue().catch(() => {}))
      .then(() => route.request().response().catch(() => null))
      .then((response) => response?.finished().catch(() => null));
    given.push(answered);
    await answered;
  });
  return { release: () => release(), asked: () => asked, allGiven: () => Promise.all(given) };
}

describe('the hero while its picture loads', () => {
  test('a switch shows no picture of the item left, and a late picture of it never replaces the new one', async () => {
    const page = await newPage(browser, server.url);
    try {
      await waitForMainScreen(page);
      await openCard(page, 'Ada');
      await waitForHeroOf(page, 'Ada');
      // The strip's pictures (Bea's among them) follow Ada's hero: once they are in, the
      // only picture of Bea's asked for after the switch is her hero.
      await waitForStripLoaded(page);

      const bea = await holdPicturesOf(page, 'Bea');
      await page.locator('#thumbnail-list .pane-thumbnail[data-name="Bea"]').click();
      await page.waitForFunction(() => document.getElementById('detail-title').textContent === 'Bea');
      await page.waitForFunction(() => document.querySelector('#thumbnail-list .pane-thumbnail.active')?.dataset.name === 'Bea');
      // Bea's picture is held: the box shows nothing rather than Ada. Her foundation gallery
      // is drawn, but nothing beside the hero has been asked for: a tile the host makes from
      // the original would share the cores with the hero.
      await page.waitForFunction(() => document.querySelector('#foundation-gallery .foundation-tile img'));
      await afterFrames(page, 3);
      assert.equal(bea.asked().length, 1, `asked for ${bea.asked().join(', ')}`);
      assert.deepEqual(await heroPictures(page), [{ item: 'Bea', shown: false }]);
      const meanwhile = await boxColour(page);
      assert.equal(whoseColour(meanwhile), null, `the box shows ${meanwhile} while Bea's picture is on its way`);

      // On to Cid before Bea's picture came; then Bea's arrives, too late to be shown.
      await page.locator('#thumbnail-list .pane-thumbnail[data-name="Cid"]').click();
      await waitForHeroOf(page, 'Cid');
      bea.release();
      await bea.allGiven();
      await afterFrames(page, 3);
      assert.equal(await page.locator('#detail-title').textContent(), 'Cid');
      assert.deepEqual(await heroPictures(page), [{ item: 'Cid', shown: true }]);
      const last = await boxColour(page);
      assert.equal(whoseColour(last), 'Cid', `the box shows ${last}`);
      const strip = await page.locator('#thumbnail-list img').evaluateAll((images) =>
        images.map((image) => decodeURIComponent(image.getAttribute('src')).match(/Characters\/([^/]+)\//)[1]).sort(),
      );
      assert.deepEqual(strip, ['Ada', 'Bea', 'Cid']);
      // Cid's foundation tile, held while his hero came, is in as well.
      await page.waitForFunction(() => {
        const tile = document.querySelector('#foundation-gallery .foundation-tile img');
        return decodeURIComponent(tile?.getAttribute('src') ?? '').includes('/Characters/Cid/') && tile.complete && tile.naturalWidth > 0;
      });
    } finally {
      await page.close();
    }
  });

  // The hero asks for a picture of its own box's size: the box is what the title and the
  // labels above it leave, on the session's first view (before the labels' editor was ever
  // built) as on a switch to an item whose tags take more lines.
  test('the hero asks for the size of its own box, labels laid out', async () => {
    const page = await newPage(browser, server.url);
    try {
      await waitForMainScreen(page);
      for (const name of ['Ada', 'Cid', 'Bea']) {
        if (name === 'Ada') {
          await openCard(page, name);
        } else {
          await page.locator(`#thumbnail-list .pane-thumbnail[data-name="${name}"]`).click();
        }
        await waitForHeroOf(page, name);
        const { asked, box } = await page.evaluate(() => {
          const hero = document.getElementById('detail-hero');
          const fit = /[?&]fit=(\d+)x(\d+)/.exec(hero.getAttribute('src'));
          const rect = hero.parentElement.getBoundingClientRect();
          const side = (css) => Math.min(1024, Math.max(64, Math.ceil(Math.ceil(css * devicePixelRatio) / 16) * 16));
          return { asked: fit ? [Number(fit[1]), Number(fit[2])] : null, box: [side(rect.width), side(rect.height)] };
        });
        assert.deepEqual(asked, box, `${name}'s hero asked for ${asked} in a box of ${box}`);
      }
    } finally {
      await page.close();
    }
  });
});
