// Names, prompts and file names full of markup, quotes, ampersands and
// backticks: everywhere the page shows them they are text, and nothing in
// them runs.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { cardNames, openCard, switchToTab, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const IMG_NAME = '<img src=x onerror="window.__pwned=\'img\'">';
const QUOTES_NAME = 'Tom & Jerry\'s "Best" `tick` &amp;';
const SCRIPT_NAME = '</script><script>window.__pwned="script"</script>';
const SVG_NAME = '<svg onload="window.__pwned=\'svg\'">';
const LOCATION_NAME = '"><b onmouseover="window.__pwned=\'b\'">Hover</b>';
const MISSING_MEMBER = '<img src=y onerror="window.__pwned=\'tag\'">';
const VIDEO_NAME = '<img src=z onerror="window.__pwned=\'video\'">.mp4';
const PROMPT = '"><script>window.__pwned="prompt"</script> & `${window.__pwned}`';

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-hostile-');
  await writeLibrary(root, {
    characters: [
      {
        name: IMG_NAME,
        shortPrompt: PROMPT,
        foundation: ['hero "1" <x>.png'],
        angles: ["it's & <b>.png"],
      },
      { name: QUOTES_NAME, shortPrompt: QUOTES_NAME },
      // A name with a slash cannot be a folder; the record's name is shown.
      { folderName: 'script-one', name: SCRIPT_NAME, shortPrompt: SCRIPT_NAME },
    ],
    locations: [{ folderName: 'bold-place', name: LOCATION_NAME, shortPrompt: LOCATION_NAME }],
    projects: [
      {
        folderName: 'svg-project',
        name: SVG_NAME,
        personen: [IMG_NAME, QUOTES_NAME, SCRIPT_NAME, MISSING_MEMBER],
        orte: [LOCATION_NAME],
        videos: [VIDEO_NAME],
      },
    ],
  });
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function countScripts(page) {
  return page.locator('script').count();
}

async function assertNothingRan(page, dialogs, scriptsAtStart) {
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(dialogs, []);
  assert.equal(await countScripts(page), scriptsAtStart, 'no script element was added');
  assert.equal(await page.locator('img[src="x"], img[src="y"], img[src="z"], svg[onload], b[onmouseover]').count(), 0);
  assert.deepEqual(pageErrors(page), []);
}

describe('hostile names in the library', () => {
  test('show as text on cards, detail views, thumbnails, tags and video tiles, and run nothing', async () => {
    const page = await newPage(browser, null);
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    });
    await page.goto(server.url);
    await waitForMainScreen(page);
    await page.waitForFunction(() => document.querySelectorAll('.card:not(.add-new)').length === 3);
    const scriptsAtStart = await countScripts(page);
    assert.deepEqual([...(await cardNames(page))].sort(), [IMG_NAME, QUOTES_NAME, SCRIPT_NAME].sort());
    const subtitles = await page.locator('.card-subtitle').allTextContents();
    assert.ok(subtitles.includes(`${Array.from(PROMPT).slice(0, 50).join('')}...`));
    assert.deepEqual(
      (await page.locator('.card:not(.add-new)').evaluateAll((cards) => cards.map((card) => card.dataset.name))).sort(),
      // The script's name cannot be a folder name: its item lives in the folder script-one,
      // which is what the page keys it by, while its card shows the record's name.
      [IMG_NAME, QUOTES_NAME, 'script-one'].sort(),
      'data-name holds the exact folder name',
    );
    await screenshot(page, 'hostile-cards-1200x800');

    await openCard(page, IMG_NAME);
    assert.equal(await page.locator('#detail-title').textContent(), IMG_NAME);
    await page.waitForFunction(() => document.getElementById('detail-hero').complete);
    assert.ok(await page.locator('#detail-hero').evaluate((image) => image.naturalWidth > 0), 'a file name with quotes and brackets still loads');
    await page.locator('.pane-nav-btn[data-section="angles"]').click();
    await page.waitForFunction(() => document.querySelector('#angles-gallery img')?.complete);
    assert.ok(await page.locator('#angles-gallery img').evaluate((image) => image.naturalWidth > 0));
    const thumbnailNames = await page.locator('.pane-thumbnail').evaluateAll((items) => items.map((item) => item.dataset.name));
    assert.deepEqual(thumbnailNames.sort(), [IMG_NAME, QUOTES_NAME, 'script-one'].sort());
    await page.locator('.pane-nav-btn[data-section="projects"]').click();
    assert.deepEqual(await page.locator('#projects-tags .tag').allTextContents(), [SVG_NAME]);

    await page.evaluate((name) => {
      Array.from(document.querySelectorAll('.pane-thumbnail')).find((item) => item.dataset.name === name).click();
    }, 'script-one');
    await page.waitForFunction((name) => document.getElementById('detail-title').textContent === name, SCRIPT_NAME);

    await page.locator('.pane-nav-btn[data-section="projects"]').click();
    await page.locator('#projects-tags .tag').click();
    await page.locator('#project-detail-view:not(.hidden)').waitFor();
    assert.equal(await page.locator('#project-title').textContent(), SVG_NAME);
    assert.deepEqual(await page.locator('#project-persons-tags .tag').allTextContents(), [IMG_NAME, QUOTES_NAME, SCRIPT_NAME, MISSING_MEMBER]);
    assert.deepEqual(await page.locator('#project-locations-tags .tag').allTextContents(), [LOCATION_NAME]);
    assert.deepEqual(await page.locator('#videos-list .video-tile-name').allTextContents(), [VIDEO_NAME]);
    await screenshot(page, 'hostile-project-1200x800');

    await page.locator('#project-persons-tags .tag').filter({ hasText: 'src=y' }).click();
    await page.locator('#project-locations-tags .tag').click();
    await page.locator('#detail-view:not(.hidden)').waitFor();
    assert.equal(await page.locator('#detail-title').textContent(), LOCATION_NAME);

    await switchToTab(page, 'personen');
    await openCard(page, QUOTES_NAME);
    assert.equal(await page.locator('#detail-title').textContent(), QUOTES_NAME);
    await page.locator('.pane-thumbnail.active').hover();
    await assertNothingRan(page, dialogs, scriptsAtStart);
    await page.close();
  });
});
