// Browsing a real library served by `figurarium serve`: the three tabs, a
// character's detail view with its five sections and thumbnail strip, a
// location, a project's view and its tags, refreshing, and lazy images.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage, pageErrors, screenshot } from './support/browser.mjs';
import { makeTempDir, writeLibrary } from './support/library.mjs';
import {
  badges,
  cardNames,
  openCard,
  shownParts,
  switchToTab,
  waitForMainScreen,
} from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const LIBRARY = {
  characters: [
    {
      name: 'Vicki',
      shortPrompt: 'Young woman, red hair, green eyes, freckles, cheeky look',
      foundation: ['hero.png'],
      angles: ['front.png', 'left.png', 'right.png'],
      shots: ['beach.png'],
      voice: { voiceId: 'vc_1234567890abcdef' },
    },
    { name: 'Arko', shortPrompt: 'Tall man', voice: { voiceId: '' } },
  ],
  locations: [
    { name: 'Raumschiff Kapella', shortPrompt: 'Futuristic ship interior', foundation: ['bridge.png'], angles: ['deck.png'] },
    { name: 'Forest' },
  ],
  projects: [
    {
      name: 'Vickis Erwachen',
      personen: ['Vicki', 'Ghost', 'Arko'],
      orte: ['Raumschiff Kapella'],
      shots: ['take1.png', 'take2.png'],
      videos: ['scene1.mov', 'intro.MP4', 'notes.txt'],
    },
    { name: 'Quiet Project', personen: ['vicki'], orte: [] },
  ],
};

const sorted = (list) => [...list].sort();

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-browse-');
  await writeLibrary(root, LIBRARY);
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openLibraryPage(size) {
  const page = await newPage(browser, server.url, size);
  await waitForMainScreen(page);
  await page.locator('#cards-container .card:not(.add-new)').first().waitFor();
  return page;
}

async function imageLoaded(locator) {
  return locator.evaluate((image) => image.complete && image.naturalWidth > 0);
}

describe('the three tabs', () => {
  test('each tab shows the cards of its kind and the matching new-item card', async () => {
    const page = await openLibraryPage();
    assert.deepEqual(await shownParts(page), ['main-app', 'home-view']);
    assert.deepEqual(sorted(await cardNames(page)), ['Arko', 'Vicki']);
    assert.equal(await page.locator('.card.add-new span:not(.icon)').textContent(), 'New Character');
    const vickiImage = page.locator('.card[data-name="Vicki"] img.card-image');
    assert.match(await vickiImage.getAttribute('src'), /^\/asset\/%2F.*%2FFoundation%2Fhero\.png\?fit=\d+x\d+$/);
    await page.waitForFunction(() => document.querySelector('.card[data-name="Vicki"] img').complete);
    assert.ok(await imageLoaded(vickiImage), 'the hero image is served through the host');
    assert.equal(await page.locator('.card[data-name="Arko"] .card-image.placeholder').textContent(), '👤');
    assert.equal(await page.locator('.card[data-name="Arko"] .card-subtitle').textContent(), 'Tall man...');

    await switchToTab(page, 'orte');
    assert.deepEqual(sorted(await cardNames(page)), ['Forest', 'Raumschiff Kapella']);
    assert.equal(await page.locator('.card.add-new span:not(.icon)').textContent(), 'New Location');

    await switchToTab(page, 'projekte');
    assert.deepEqual(sorted(await cardNames(page)), ['Quiet Project', 'Vickis Erwachen']);
    // A project shows its first shot; without shots, a member name that matches nobody
    // (names are exact) leaves the sign.
    assert.match(
      await page.locator('.card[data-name="Vickis Erwachen"] img.card-image').getAttribute('src'),
      /^\/asset\/%2F.*%2FProjects%2FVickis%20Erwachen%2FShots%2Ftake1\.png\?fit=\d+x\d+$/,
    );
    assert.equal(await page.locator('.card[data-name="Quiet Project"] .card-image.placeholder').textContent(), '🎬');
    assert.deepEqual(pageErrors(page), []);
    await page.close();
  });
});

describe("a character's detail view", () => {
  test('shows title, hero, badges and opens on the foundation section', async () => {
    const page = await openLibraryPage();
    await openCard(page, 'Vicki');
    assert.deepEqual(await shownParts(page), ['main-app', 'detail-view']);
    assert.equal(await page.locator('#detail-title').textContent(), 'Vicki');
    assert.equal(await page.locator('#detail-hero').evaluate((image) => image.style.display), 'block');
    assert.ok(await page.locator('#hero-placeholder').evaluate((box) => box.classList.contains('hidden')));
    await page.waitForFunction(() => document.getElementById('detail-hero').complete);
    assert.ok(await imageLoaded(page.locator('#detail-hero')));
    await page.waitForFunction(() => document.getElementById('badge-voice').textContent === '✓');
    assert.deepEqual(await badges(page), { foundation: '1', angles: '3', shots: '1', voice: '✓', projects: '1' });
    assert.equal(await page.locator('.pane-nav-btn.active').getAttribute('data-section'), 'foundation');
    assert.ok(await page.locator('#section-foundation').evaluate((panel) => panel.classList.contains('active')));
    assert.equal(await page.locator('#content-section-title').textContent(), 'Foundation');
    assert.ok(await page.locator('#nav-voice').isVisible());
    await screenshot(page, 'browse-character-foundation-1200x800');
    await page.close();
  });

  test('each section shows its content, title and folder button', async () => {
    const page = await openLibraryPage();
    await openCard(page, 'Vicki');
    const expected = [
      ['angles', 'Angles', 'block'],
      ['shots', 'Shots', 'block'],
      ['voice', 'Voice', 'none'],
      ['projects', 'Projects', 'none'],
      ['foundation', 'Foundation', 'block'],
    ];
    for (const [section, title, folderDisplay] of expected) {
      await page.locator(`.pane-nav-btn[data-section="${section}"]`).click();
      assert.equal(await page.locator('#content-section-title').textContent(), title);
      const activePanels = await page.locator('.pane-section.active').evaluateAll((panels) => panels.map((panel) => panel.id));
      assert.deepEqual(activePanels, [`section-${section}`]);
      const folderButton = page.locator('#content-folder-btn');
      assert.equal(await folderButton.evaluate((button) => button.style.display), folderDisplay, section);
      assert.equal(await folderButton.getAttribute('data-folder'), section);
    }

    await page.locator('.pane-nav-btn[data-section="angles"]').click();
    const angleTiles = page.locator('#angles-gallery .gallery-item');
    assert.equal(await angleTiles.count(), 3);
    assert.deepEqual(await angleTiles.locator('img').evaluateAll((images) => images.map((image) => image.alt)), [
      'Image 1',
      'Image 2',
      'Image 3',
    ]);
    assert.equal(await page.locator('#section-angles .pane-section-empty').count(), 0);
    await page.waitForFunction(() => Array.from(document.querySelectorAll('#angles-gallery img')).every((image) => image.complete));
    assert.ok(await imageLoaded(angleTiles.first().locator('img')));
    await screenshot(page, 'browse-character-angles-1200x800');

    await page.locator('.pane-nav-btn[data-section="projects"]').click();
    assert.deepEqual(await page.locator('#projects-tags .tag').allTextContents(), ['Vickis Erwachen']);
    assert.equal(await page.locator('#projects-empty').evaluate((block) => block.style.display), 'none');
    await page.close();
  });

  test('the thumbnail strip lists every character and opens another on its foundation section', async () => {
    const page = await openLibraryPage();
    await openCard(page, 'Vicki');
    const thumbnails = page.locator('#thumbnail-list .pane-thumbnail');
    assert.deepEqual(sorted(await thumbnails.evaluateAll((items) => items.map((item) => item.dataset.name))), ['Arko', 'Vicki']);
    assert.deepEqual(await page.locator('#thumbnail-list .pane-thumbnail.active').evaluateAll((items) => items.map((item) => item.dataset.name)), ['Vicki']);
    assert.equal(await page.locator('#thumbnail-list .pane-thumbnail[data-name="Arko"] .placeholder').textContent(), '👤');

    await page.locator('.pane-nav-btn[data-section="shots"]').click();
    await page.locator('#thumbnail-list .pane-thumbnail[data-name="Arko"]').click();
    await page.waitForFunction(() => document.getElementById('detail-title').textContent === 'Arko');
    assert.equal(await page.locator('.pane-nav-btn.active').getAttribute('data-section'), 'foundation');
    assert.equal(await page.locator('#detail-hero').evaluate((image) => image.style.display), 'none');
    assert.ok(await page.locator('#hero-placeholder').isVisible());
    // Arko's sheet holds no voice ID; only the exact name counts for projects.
    assert.deepEqual(await badges(page), { foundation: '0', angles: '0', shots: '0', voice: '—', projects: '1' });
    // Each empty section says so once, inside its gallery, where dropped images go.
    for (const [section, text] of [['angles', 'No angle shots yet'], ['shots', 'No shots yet']]) {
      assert.deepEqual(await page.locator(`#section-${section} p`).allTextContents(), [text, 'Drop images here or open folder to add']);
      assert.equal(await page.locator(`#${section}-gallery .pane-section-empty`).count(), 1);
    }
    await page.close();
  });

  test('a location hides the voice section; Back shows the cards again', async () => {
    const page = await openLibraryPage();
    await switchToTab(page, 'orte');
    await openCard(page, 'Forest');
    assert.ok(await page.locator('#nav-voice').evaluate((button) => button.classList.contains('hidden')));
    assert.equal(await page.locator('#thumbnail-list .pane-thumbnail[data-name="Forest"] .placeholder').textContent(), '📍');
    assert.equal(await page.locator('#projects-empty').evaluate((block) => block.style.display), 'flex');
    assert.deepEqual(await page.locator('#section-projects p').allTextContents(), ['No related projects yet']);

    await page.locator('#thumbnail-list .pane-thumbnail[data-name="Raumschiff Kapella"]').click();
    await page.waitForFunction(() => document.getElementById('detail-title').textContent === 'Raumschiff Kapella');
    assert.deepEqual(await badges(page), { foundation: '1', angles: '1', shots: '0', voice: '—', projects: '1' });

    await page.locator('#back-btn').click();
    assert.deepEqual(await shownParts(page), ['main-app', 'home-view']);
    assert.deepEqual(sorted(await cardNames(page)), ['Forest', 'Raumschiff Kapella']);

    await switchToTab(page, 'personen');
    await openCard(page, 'Arko');
    assert.ok(await page.locator('#nav-voice').isVisible(), 'a character shows the voice section again');
    await page.close();
  });
});

describe("a project's view", () => {
  test('shows shots, videos and member tags; a tag without an item does nothing', async () => {
    const page = await openLibraryPage();
    await switchToTab(page, 'projekte');
    await openCard(page, 'Vickis Erwachen', '#project-detail-view');
    assert.deepEqual(await shownParts(page), ['main-app', 'project-detail-view']);
    assert.equal(await page.locator('#project-title').textContent(), 'Vickis Erwachen');
    // Back reads as in an item's view, and sits at the top as there.
    assert.equal(await page.locator('#project-back-btn').textContent(), await page.locator('#back-btn').textContent());
    assert.equal(await page.locator('#project-back-btn').textContent(), '← Back');
    assert.equal(await page.locator('#project-shots-gallery .gallery-item').count(), 2);
    await page.waitForFunction(() => Array.from(document.querySelectorAll('#project-shots-gallery img')).every((image) => image.complete));
    assert.ok(await imageLoaded(page.locator('#project-shots-gallery img').first()));
    assert.deepEqual(await page.locator('#videos-list .video-tile-name').allTextContents(), ['intro.MP4', 'scene1.mov']);
    assert.deepEqual(await page.locator('#project-persons-tags .tag').allTextContents(), ['Vicki', 'Ghost', 'Arko']);
    assert.deepEqual(await page.locator('#project-locations-tags .tag').allTextContents(), ['Raumschiff Kapella']);
    await screenshot(page, 'browse-project-1200x800');

    await page.locator('#project-persons-tags .tag', { hasText: 'Ghost' }).click();
    assert.deepEqual(await shownParts(page), ['main-app', 'project-detail-view']);
    assert.equal(await page.locator('.nav-tab.active').getAttribute('data-tab'), 'projekte');

    await page.locator('#project-locations-tags .tag').click();
    await page.locator('#detail-view:not(.hidden)').waitFor();
    assert.equal(await page.locator('.nav-tab.active').getAttribute('data-tab'), 'orte');
    assert.equal(await page.locator('#detail-title').textContent(), 'Raumschiff Kapella');

    await page.locator('.pane-nav-btn[data-section="projects"]').click();
    await page.locator('#projects-tags .tag', { hasText: 'Vickis Erwachen' }).click();
    await page.locator('#project-detail-view:not(.hidden)').waitFor();
    assert.equal(await page.locator('.nav-tab.active').getAttribute('data-tab'), 'projekte');

    await page.locator('#project-back-btn').click();
    assert.deepEqual(await shownParts(page), ['main-app', 'home-view']);
    await page.close();
  });

  test('an empty project shows the empty texts', async () => {
    const page = await openLibraryPage();
    await switchToTab(page, 'projekte');
    await openCard(page, 'Quiet Project', '#project-detail-view');
    assert.equal(await page.locator('#project-shots-gallery .empty-state').textContent(), 'No images available');
    assert.equal(await page.locator('#videos-list .empty-state').textContent(), 'No videos available');
    // "vicki" is not "Vicki": the tag is shown but leads nowhere.
    assert.deepEqual(await page.locator('#project-persons-tags .tag').allTextContents(), ['vicki']);
    assert.equal(await page.locator('#project-locations-tags .empty-state').textContent(), 'None');
    await page.close();
  });
});

describe('loading', () => {
  test('refresh rescans the library and redraws the cards of the current tab', async () => {
    const page = await openLibraryPage();
    await writeLibrary(server.root, { characters: [{ name: 'Newcomer', shortPrompt: 'fresh' }] });
    // The watcher may bring the new card in by itself at any moment, so what holds Refresh
    // is the whole rescan it asks for, not the card's absence before the click.
    const rescan = page.waitForRequest((request) => request.url().endsWith('/invoke')
      && JSON.parse(request.postData() ?? '{}').name === 'scan_structure');
    await page.locator('#refresh-btn').click();
    await rescan;
    await page.waitForFunction(() => Array.from(document.querySelectorAll('.card-title')).some((title) => title.textContent === 'Newcomer'));
    assert.deepEqual(sorted(await cardNames(page)), ['Arko', 'Newcomer', 'Vicki']);
    await page.waitForFunction(() => !document.getElementById('refresh-btn').classList.contains('is-busy'));
    await page.close();
    await rm(path.join(server.root, 'Characters', 'Newcomer'), { recursive: true });
  });
});
