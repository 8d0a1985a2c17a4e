// The page at the three window sizes of the theme: wide, at most 900px and at
// most 700px. Screenshots of every view go to tests/artifacts/ for a look by
// eye; the checks hold the layout rules of each size.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { launchBrowser, newPage, screenshot } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import { openCard, revealCard, switchToTab, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const SIZES = [
  { width: 1200, height: 800 },
  { width: 900, height: 700 },
  { width: 700, height: 600 },
];

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-sizes-');
  const extras = Array.from({ length: 8 }, (_, index) => ({
    name: `Extra ${index + 1}`,
    shortPrompt: 'a supporting figure with a short description',
    foundation: ['hero.png'],
  }));
  await writeLibrary(root, {
    characters: [
      {
        name: 'Vicki',
        shortPrompt: 'Young woman, red hair, green eyes, freckles, cheeky look, leather jacket',
        foundation: ['hero.png'],
        angles: ['front.png', 'left.png', 'right.png', 'back.png'],
        shots: ['beach.png', 'city.png'],
        voice: { voiceId: 'vc_1234567890abcdef' },
      },
      { name: 'Arko', shortPrompt: 'Tall man, dark hair, blue eyes' },
      ...extras,
    ],
    locations: [{ name: 'Raumschiff Kapella', shortPrompt: 'Futuristic ship interior', foundation: ['bridge.png'] }],
    projects: [
      {
        name: 'Vickis Erwachen',
        personen: ['Vicki', 'Arko'],
        orte: ['Raumschiff Kapella'],
        shots: ['take1.png', 'take2.png', 'take3.png'],
        videos: ['intro.mp4', 'scene1.mov'],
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

function layout(page) {
  return page.evaluate(() => {
    const box = (selector) => document.querySelector(selector)?.getBoundingClientRect().toJSON();
    return {
      windowScrollWidth: document.scrollingElement.scrollWidth,
      windowScrollHeight: document.scrollingElement.scrollHeight,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      sidebar: box('.pane-sidebar'),
      content: box('.pane-content'),
      preview: box('.pane-preview'),
      hero: box('.pane-preview-hero'),
      thumbnails: box('.pane-thumbnail-bar'),
      labelShown: getComputedStyle(document.querySelector('.pane-nav-label')).display !== 'none',
    };
  });
}

function assertWindowDoesNotScroll(view, size) {
  assert.ok(view.windowScrollWidth <= view.innerWidth, `no sideways scrolling at ${size.width}`);
  assert.ok(view.windowScrollHeight <= view.innerHeight, `the window itself never scrolls at ${size.width}`);
}

for (const size of SIZES) {
  const label = `${size.width}x${size.height}`;

  describe(`window of ${label}`, () => {
    test('every view fits the theme of this size', async () => {
      const page = await newPage(browser, server.url, size);
      await waitForMainScreen(page);
      await revealCard(page, 'Vicki');
      await page.locator('.card[data-name="Vicki"]').waitFor();
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-characters`);
      assertWindowDoesNotScroll(await layout(page), size);

      await openCard(page, 'Vicki');
      await page.waitForFunction(() => document.getElementById('badge-voice').textContent === '✓');
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-detail-foundation`);
      const detail = await layout(page);
      assertWindowDoesNotScroll(detail, size);

      if (size.width > 700) {
        // Three columns side by side, thumbnail strip below them.
        assert.ok(detail.sidebar.right <= detail.content.left + 1 && detail.content.right <= detail.preview.left + 1);
        assert.ok(detail.thumbnails.top >= detail.content.bottom - 1);
        assert.equal(Math.round(detail.sidebar.width), size.width > 900 ? 80 : 60);
        assert.equal(Math.round(detail.preview.width), size.width > 900 ? 280 : 220);
        assert.equal(detail.labelShown, size.width > 900, 'section labels only on wide windows');
      } else {
        // One column: section buttons on top, then content, preview row, strip.
        assert.ok(detail.sidebar.bottom <= detail.content.top + 1);
        assert.ok(detail.content.height >= 300);
        assert.ok(detail.content.bottom <= detail.preview.top + 1);
        assert.ok(detail.preview.bottom <= detail.thumbnails.top + 1);
        assert.equal(Math.round(detail.hero.width), 80);
        assert.equal(Math.round(detail.hero.height), 80);
      }

      await page.locator('.pane-nav-btn[data-section="angles"]').click();
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-detail-angles`);
      await page.locator('.pane-nav-btn[data-section="voice"]').click();
      await screenshot(page, `size-${label}-detail-voice`);

      await page.locator('#back-btn').click();
      await switchToTab(page, 'projekte');
      await openCard(page, 'Vickis Erwachen', '#project-detail-view');
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-project`);
      assertWindowDoesNotScroll(await layout(page), size);

      await page.locator('#settings-btn').click();
      await page.locator('#settings-modal.active').waitFor();
      await screenshot(page, `size-${label}-settings`);
      await page.close();
    });
  });
}

describe('welcome screen sizes', () => {
  test('the welcome screen fits every size', async () => {
    const welcomeServer = await startServer({ noRoot: true });
    try {
      for (const size of SIZES) {
        const page = await newPage(browser, welcomeServer.url, size);
        await page.locator('#welcome-screen:not(.hidden)').waitFor();
        await screenshot(page, `size-${size.width}x${size.height}-welcome`);
        assertWindowDoesNotScroll(await layout(page), size);
        assert.ok(await page.locator('#select-folder-btn').isVisible());
        await page.close();
      }
    } finally {
      await welcomeServer.stop();
    }
  });
});
