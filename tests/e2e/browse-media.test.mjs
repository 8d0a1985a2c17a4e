// Every image and recording of an item, and a project's videos, in the real
// page against `figurarium serve` on a temporary library: the whole Foundation
// folder with its hero first and "Set as hero" read back from disk, a
// character's recordings played and seeked in their own players, and a real
// WebM video (made here with GStreamer) played and seeked in the page.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import {
  itemFolder,
  nthAlert,
  openApp,
  openItem,
  readMeta,
  shoot,
  startLibraryServer,
  waitForToast,
} from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';
import { waitForText } from './support/page-helpers.mjs';
import { silentWav } from './support/fake-elevenlabs.mjs';

// Long enough that nothing ends by itself while a step of a test looks at it.
const VIDEO_SECONDS = 20;
const RECORDING_SECONDS = 20;
const VIDEO_NAME = 'scene #1 (take 2).webm';

const LIBRARY = {
  characters: [
    {
      name: 'Vicki Sommer',
      shortPrompt: 'red hair, green eyes',
      foundation: ['a front.png', 'b side.png', 'c #3.png'],
      voice: { filename: 'foundation.mp3' },
    },
    { name: 'Arko', shortPrompt: 'tall man', foundation: ['only.png'] },
    // Its first Foundation image is no picture at all; the next ones are.
    { name: 'Brom', shortPrompt: 'grey beard', foundation: ['a broken.png', 'b good.png', 'c also.png'] },
  ],
  projects: [{ name: 'Film Noir', personen: ['Vicki Sommer'], videos: [VIDEO_NAME] }],
};

let server;
let browser;

// A VP8 test picture of VIDEO_SECONDS seconds at 10 frames a second: small, and
// with the cues and duration a browser needs to seek.
async function writeTestVideo(file) {
  await promisify(execFile)('gst-launch-1.0', [
    '-q',
    'videotestsrc', `num-buffers=${VIDEO_SECONDS * 10}`, '!',
    'video/x-raw,width=64,height=48,framerate=10/1', '!',
    'vp8enc', 'deadline=1', '!',
    'webmmux', '!',
    'filesink', `location=${file}`,
  ]);
}

before(async () => {
  server = await startLibraryServer(LIBRARY);
  const voice = path.join(itemFolder(server, 'personen', 'Vicki Sommer'), 'Voice');
  await writeFile(path.join(voice, 'foundation.mp3'), silentWav(RECORDING_SECONDS));
  await writeFile(path.join(voice, 'take #2 – Zoë.wav'), silentWav(RECORDING_SECONDS));
  await writeTestVideo(path.join(itemFolder(server, 'projekte', 'Film Noir'), 'Videos', VIDEO_NAME));
  await writeFile(path.join(itemFolder(server, 'personen', 'Brom'), 'Foundation', 'a broken.png'), 'not an image');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The file a tile shows, without the thumbnail size the address asks for.
function fileNameOf(src) {
  const path = src.split('?')[0];
  return decodeURIComponent(path.slice(path.lastIndexOf('%2F') + 3));
}

async function foundationGallery(page) {
  return page.locator('#foundation-gallery .foundation-tile').evaluateAll((tiles) =>
    tiles.map((tile) => ({
      src: tile.querySelector('img').getAttribute('src'),
      hero: tile.classList.contains('is-hero') && tile.querySelector('.hero-mark') !== null,
      button: tile.querySelector('.set-hero-btn') !== null,
    })),
  );
}

async function shownFoundation(page) {
  return (await foundationGallery(page)).map(({ src, hero, button }) => ({ name: fileNameOf(src), hero, button }));
}

// Moves a range input as a user's drag would end.
async function setSlider(locator, value) {
  await locator.evaluate((slider, next) => {
    slider.value = next;
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, String(value));
}

function mediaState(locator) {
  return locator.evaluate((media) => ({ time: media.currentTime, duration: media.duration, paused: media.paused }));
}

describe('the Foundation gallery', () => {
  test('shows every image, the hero first and marked; "Set as hero" records another on disk', async () => {
    const { page, alerts } = await openApp(browser, server);
    const folder = itemFolder(server, 'personen', 'Vicki Sommer');
    const imagesBefore = await Promise.all(LIBRARY.characters[0].foundation.map((name) => readFile(path.join(folder, 'Foundation', name))));
    try {
      await openItem(page, 'personen', 'Vicki Sommer');
      await page.locator('#foundation-edit-mode:not(.hidden)').waitFor();
      assert.deepEqual(await shownFoundation(page), [
        { name: 'a front.png', hero: true, button: false },
        { name: 'b side.png', hero: false, button: true },
        { name: 'c #3.png', hero: false, button: true },
      ]);
      assert.equal(await page.locator('#badge-foundation').textContent(), '3');
      await shoot(page, 'browse-media-foundation-gallery', '#section-foundation');

      // "Set as hero" shows over the tile under the pointer or with the focus only, and the
      // keyboard reaches it from its tile.
      const shownButtons = () =>
        page.locator('#foundation-gallery .set-hero-btn').evaluateAll((buttons) => buttons.map((button) => getComputedStyle(button).opacity));
      await page.mouse.move(0, 0);
      assert.deepEqual(await shownButtons(), ['0', '0']);
      await page.locator('#foundation-gallery .foundation-tile').nth(1).hover();
      assert.deepEqual(await shownButtons(), ['1', '0']);
      await page.mouse.move(0, 0);
      await page.locator('#foundation-gallery .foundation-tile').nth(2).focus();
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.classList.contains('set-hero-btn')), true);
      assert.deepEqual(await shownButtons(), ['0', '1']);

      await page.locator('#foundation-gallery .foundation-tile').nth(2).locator('.set-hero-btn').click();
      await waitForToast(page, 'Hero image set!');
      await page.waitForFunction(() => document.querySelector('#foundation-gallery .is-hero img')?.getAttribute('src').split('?')[0].endsWith('c%20%233.png'));
      assert.equal((await readMeta(server, 'personen', 'Vicki Sommer')).heroImage, 'c #3.png');
      assert.deepEqual(await shownFoundation(page), [
        { name: 'c #3.png', hero: true, button: false },
        { name: 'a front.png', hero: false, button: true },
        { name: 'b side.png', hero: false, button: true },
      ]);
      assert.equal(fileNameOf(await page.locator('#detail-hero').getAttribute('src')), 'c #3.png');
      assert.equal(await page.locator('#badge-foundation').textContent(), '3');
      const imagesAfter = await Promise.all(LIBRARY.characters[0].foundation.map((name) => readFile(path.join(folder, 'Foundation', name))));
      assert.deepEqual(imagesAfter, imagesBefore, 'the images themselves are not rewritten');

      // The hero image opens in the viewer; the button does not.
      await page.locator('#foundation-gallery .foundation-tile').first().click();
      await page.locator('#lightbox.active').waitFor();
      await page.keyboard.press('Escape');

      // A fresh page reads the choice back from disk.
      await page.reload();
      await openItem(page, 'personen', 'Vicki Sommer');
      assert.deepEqual((await shownFoundation(page)).map(({ name, hero }) => [name, hero]), [
        ['c #3.png', true],
        ['a front.png', false],
        ['b side.png', false],
      ]);
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test('an item with one image shows it as the hero with nothing to choose', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Arko');
      assert.deepEqual(await shownFoundation(page), [{ name: 'only.png', hero: true, button: false }]);
      assert.equal(await page.locator('#badge-foundation').textContent(), '1');
    } finally {
      await page.close();
    }
  });

  test('a hero whose file went away since the page drew it is refused with the reason, and nothing is written', async () => {
    const folder = itemFolder(server, 'personen', 'Arko');
    await writeFile(path.join(folder, 'Foundation', 'zz later.png'), await readFile(path.join(folder, 'Foundation', 'only.png')));
    const { page, alerts } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Arko');
      const before = await readFile(path.join(folder, '_meta.json'), 'utf8');
      // The file goes while the command is on its way, so the disk's own news of it cannot
      // redraw the gallery before the click.
      await page.route('**/invoke', async (route) => {
        if (route.request().postDataJSON()?.name === 'set_hero_image') {
          await rm(path.join(folder, 'Foundation', 'zz later.png'));
        }
        await route.continue();
      });
      await page.locator('#foundation-gallery .set-hero-btn').click();
      assert.equal(await nthAlert(alerts, 1), 'Error saving: "zz later.png" does not exist in Foundation');
      assert.equal(await readFile(path.join(folder, '_meta.json'), 'utf8'), before);
    } finally {
      await page.close();
    }
  });
});

describe('an unreadable first Foundation image', () => {
  // The file an image shows, once it has loaded: null while it has not, or when it is a tile.
  function shownFile(locator) {
    return locator.evaluate((image) =>
      image instanceof HTMLImageElement && image.complete && image.naturalWidth > 0
        ? decodeURIComponent(image.getAttribute('src').split('?')[0]).split('/').pop()
        : null);
  }

  for (const [width, height] of [[1280, 800], [800, 600]]) {
    test(`the card and the detail view show the next readable one (German, ${width} x ${height})`, async () => {
      const { page, alerts } = await openApp(browser, server, { language: 'de', width, height });
      try {
        const card = page.locator('#cards-container .card[data-name="Brom"] .card-image');
        await page.waitForFunction(() => {
          const image = document.querySelector('#cards-container .card[data-name="Brom"] .card-image');
          return image instanceof HTMLImageElement && image.complete && image.naturalWidth > 0;
        });
        assert.equal(await shownFile(card), 'b good.png');
        await shoot(page, `unreadable-first-image-card-de-${width}x${height}`);

        await openItem(page, 'personen', 'Brom');
        await page.waitForFunction(() => {
          const hero = document.getElementById('detail-hero');
          return hero.complete && hero.naturalWidth > 0 && hero.style.display !== 'none';
        });
        assert.equal(await shownFile(page.locator('#detail-hero')), 'b good.png');
        assert.ok(await page.locator('#hero-placeholder').evaluate((element) => element.classList.contains('hidden')));
        await shoot(page, `unreadable-first-image-detail-de-${width}x${height}`);
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('the recordings of a character', () => {
  test('lists the Voice folder, marks the sheet\'s recording, plays, pauses and seeks each', async () => {
    const { page } = await openApp(browser, server);
    const mediaResponses = [];
    page.on('response', (response) => {
      if (response.url().includes('/asset/') && response.url().includes('Voice')) {
        mediaResponses.push(response.status());
      }
    });
    try {
      await openItem(page, 'personen', 'Vicki Sommer');
      // The section's badge counts the recordings, as the others count images.
      await page.waitForFunction(() => document.getElementById('badge-voice').textContent === '2');
      await page.locator('#nav-voice').click();
      const rows = page.locator('#voice-recordings-list .recording-row');
      await rows.nth(1).waitFor();
      assert.equal(await page.locator('#badge-voice').textContent(), '2');
      assert.deepEqual(await rows.locator('.recording-name').allTextContents(), ['foundation.mp3', 'take #2 – Zoë.wav']);
      assert.deepEqual(await rows.evaluateAll((all) => all.map((row) => row.querySelector('.recording-mark')?.textContent ?? null)), [
        'Voice sheet',
        null,
      ]);

      await shoot(page, 'browse-media-recordings', '#voice-recordings');
      const take = rows.nth(1);
      const takeAudio = take.locator('audio');
      await page.waitForFunction((row) => row.querySelector('.recording-time').textContent === '0:00 / 0:20', await take.elementHandle());
      assert.equal(await take.locator('.recording-play-btn').getAttribute('aria-label'), 'Play');

      await take.locator('.recording-play-btn').click();
      await page.waitForFunction((audio) => audio.currentTime > 0.2, await takeAudio.elementHandle());
      await waitForText(take.locator('.recording-play-btn'), '⏸');
      assert.equal(await take.locator('.recording-play-btn').getAttribute('aria-label'), 'Pause');

      await take.locator('.recording-play-btn').click();
      await page.waitForFunction((audio) => audio.paused, await takeAudio.elementHandle());
      await waitForText(take.locator('.recording-play-btn'), '▶');

      // Seeking to 90 % of 20 s lands at 18 s, shown in the time label.
      await setSlider(take.locator('.recording-progress'), 90);
      const seeked = await mediaState(takeAudio);
      assert.ok(Math.abs(seeked.time - 18) < 0.05, `seeked to ${seeked.time}`);
      await page.waitForFunction((row) => row.querySelector('.recording-time').textContent === '0:18 / 0:20', await take.elementHandle());

      // Played on from there it ends, and the button shows play again.
      await take.locator('.recording-play-btn').click();
      await page.waitForFunction((audio) => audio.ended, await takeAudio.elementHandle(), { timeout: 10000 });
      await waitForText(take.locator('.recording-play-btn'), '▶');
      await page.waitForFunction((slider) => slider.value === '100', await take.locator('.recording-progress').elementHandle());

      // Starting one recording pauses the other.
      await take.locator('.recording-play-btn').click();
      await page.waitForFunction((audio) => !audio.paused, await takeAudio.elementHandle());
      await rows.nth(0).locator('.recording-play-btn').click();
      await page.waitForFunction((audio) => audio.paused, await takeAudio.elementHandle());
      await waitForText(take.locator('.recording-play-btn'), '▶');
      await waitForText(rows.nth(0).locator('.recording-play-btn'), '⏸');

      // Leaving the detail view stops what plays there.
      await page.locator('#back-btn').click();
      await page.waitForFunction((audio) => audio.paused && !audio.ended, await rows.nth(0).locator('audio').elementHandle());

      assert.ok(mediaResponses.includes(206), `the recordings load in ranges: ${mediaResponses}`);
    } finally {
      await page.close();
    }
  });
});

describe('the videos of a project', () => {
  test('a video plays in the page and seeks, through ranged requests', async () => {
    const { page } = await openApp(browser, server);
    const videoStatuses = [];
    page.on('response', (response) => {
      if (response.url().includes('/asset/') && response.url().includes('Videos')) {
        videoStatuses.push(response.status());
      }
    });
    try {
      await openItem(page, 'projekte', 'Film Noir');
      assert.equal(await page.locator('#video-player').evaluate((player) => player.classList.contains('hidden')), true);
      // The tile shows the video's first frame, loading no more than it needs for it.
      const frame = page.locator('#videos-list .video-tile-frame');
      assert.equal(await frame.getAttribute('preload'), 'metadata');
      await page.waitForFunction(() => {
        const tile = document.querySelector('#videos-list .video-tile-frame');
        return tile.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA && tile.videoWidth === 64;
      });
      assert.equal(await frame.evaluate((element) => element.paused), true);
      await shoot(page, 'browse-media-video-tile', '#videos-list');
      await page.locator('#videos-list .video-tile').first().click();
      await page.locator('#video-player:not(.hidden)').waitFor();
      assert.equal(await page.locator('#video-title').textContent(), VIDEO_NAME);

      const video = page.locator('#video-player-media');
      await page.waitForFunction(() => document.getElementById('video-player-media').currentTime > 0.2);
      await waitForText(page.locator('#video-play-btn'), '⏸');
      const playing = await mediaState(video);
      assert.ok(Math.abs(playing.duration - VIDEO_SECONDS) < 0.2, `duration ${playing.duration}`);
      assert.equal(await video.evaluate((element) => element.videoWidth), 64);
      await shoot(page, 'browse-media-video', '#videos-section');

      await page.locator('#video-play-btn').click();
      await page.waitForFunction(() => document.getElementById('video-player-media').paused);
      await waitForText(page.locator('#video-play-btn'), '▶');

      await setSlider(page.locator('#video-progress'), 90);
      await page.waitForFunction(() => {
        const media = document.getElementById('video-player-media');
        return !media.seeking && Math.abs(media.currentTime - media.duration * 0.9) < 0.2;
      });
      await page.waitForFunction(() => document.getElementById('video-time').textContent === '0:18 / 0:20');

      await page.locator('#video-play-btn').click();
      await page.waitForFunction(() => document.getElementById('video-player-media').ended, null, { timeout: 15000 });
      await waitForText(page.locator('#video-play-btn'), '▶');
      await page.waitForFunction(() => document.getElementById('video-progress').value === '100');

      // Closing stops the video and lets go of it.
      await page.locator('#video-play-btn').click();
      await page.waitForFunction(() => !document.getElementById('video-player-media').paused);
      await page.locator('#video-close-btn').click();
      assert.equal(await page.locator('#video-player').evaluate((player) => player.classList.contains('hidden')), true);
      assert.equal(await video.evaluate((element) => element.paused && !element.hasAttribute('src')), true);

      assert.ok(videoStatuses.includes(206), `the video loads in ranges: ${videoStatuses}`);
    } finally {
      await page.close();
    }
  });

  test('the keyboard opens a video, and opening another project closes the player', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'projekte', 'Film Noir');
      await page.locator('#videos-list .video-tile').first().focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('video-player-media').currentTime > 0);
      await page.locator('#project-back-btn').click();
      await page.waitForFunction(() => {
        const media = document.getElementById('video-player-media');
        return media.paused && !media.ended;
      });
      await openItem(page, 'projekte', 'Film Noir');
      assert.equal(await page.locator('#video-player').evaluate((player) => player.classList.contains('hidden')), true);
    } finally {
      await page.close();
    }
  });
});
