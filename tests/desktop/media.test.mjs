// Audio in the desktop window: media elements cannot read the asset scheme, so the bridge's
// mediaSrc points them at the window's own token-protected loopback server.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { silentWav } from '../e2e/support/fake-elevenlabs.mjs';
import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { REPO, eventually, inPage, pointAtPage, realKey, startDesktop } from './support/desktop.mjs';

function assetUrl(filePath) {
  return `asset://localhost/${encodeURIComponent(filePath)}`;
}

describe('media in the desktop window', () => {
  let library;
  let outside;
  let recording;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-media-');
    outside = await makeTempDir('figurarium-desktop-media-outside-');
    await writeLibrary(library, { characters: [{ name: 'Vicki' }] });
    recording = path.join(library, 'Characters', 'Vicki', 'Voice', 'take one.wav');
    await writeFile(recording, silentWav(12));
    await writeFile(path.join(outside, 'private.wav'), silentWav(1));
    app = await startDesktop({ root: library });
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
    await removeDir(outside);
  });

  test('plays library audio through the media server and seeks in it', async () => {
    const source = await app.browser.execute((url) => window.__FIGURARIUM__.mediaSrc(url), assetUrl(recording));
    assert.match(source, /^http:\/\/127\.0\.0\.1:\d+\/asset\/[^?]+\?token=[\w-]+$/);

    const result = await inPage(app.browser, (src) => new Promise((resolve, reject) => {
      const player = document.getElementById('player');
      player.addEventListener('error', () => reject(`media error ${player.error && player.error.code}`), { once: true });
      player.addEventListener('loadedmetadata', () => {
        const duration = player.duration;
        player.addEventListener('seeked', () => resolve({ duration, position: player.currentTime }), { once: true });
        player.currentTime = 9.5;
      }, { once: true });
      player.src = src;
      player.load();
    }), source);
    assert.ok(!result.rejected, result.rejected);
    assert.ok(Math.abs(result.value.duration - 12) < 0.1, `duration ${result.value.duration}`);
    assert.ok(Math.abs(result.value.position - 9.5) < 0.1, `position ${result.value.position}`);
  });

  test('the media server answers ranges and refuses requests without the token or outside the library', async () => {
    const mediaSrc = (file) => app.browser.execute((url) => window.__FIGURARIUM__.mediaSrc(url), assetUrl(file));
    const inside = await mediaSrc(recording);
    const ranged = await fetch(inside, { headers: { Range: 'bytes=44-1043' } });
    assert.equal(ranged.status, 206);
    assert.equal(ranged.headers.get('content-range'), `bytes 44-1043/${44 + 12 * 8000 * 2}`);
    assert.equal((await ranged.arrayBuffer()).byteLength, 1000);

    const refused = [
      inside.replace(/\?token=.*$/, ''),
      inside.replace(/token=.*$/, 'token=wrong'),
      await mediaSrc(path.join(outside, 'private.wav')),
    ];
    for (const url of refused) {
      assert.equal((await fetch(url)).status, 403, url);
    }
  });

  test('leaves addresses that are not asset URLs as they are', async () => {
    const unchanged = await app.browser.execute(() => [
      window.__FIGURARIUM__.mediaSrc('assets/demo.mp3'),
      window.__FIGURARIUM__.mediaSrc('blob:figurarium://app/1234'),
    ]);
    assert.deepEqual(unchanged, ['assets/demo.mp3', 'blob:figurarium://app/1234']);
  });
});

// A real MP3 as an encoder writes it: frames without a length header, so the window's
// media backend estimates the length from the first frames.
function writeToneMp3(file, seconds) {
  const rate = 44100;
  const perBuffer = 1024;
  execFileSync('gst-launch-1.0', [
    '-q', 'audiotestsrc', `num-buffers=${Math.ceil((seconds * rate) / perBuffer)}`, `samplesperbuffer=${perBuffer}`, 'wave=ticks',
    '!', `audio/x-raw,rate=${rate},channels=1`, '!', 'audioconvert', '!', 'lamemp3enc', 'target=quality', 'quality=2',
    '!', 'filesink', `location=${file}`,
  ], { stdio: 'inherit', timeout: 30000 });
}

// The labels of every recording row, and every text each showed since the watch began.
function recordingRows(browser) {
  return browser.execute(() => [...document.querySelectorAll('#voice-recordings-list .recording-row')].map((row) => ({
    name: row.querySelector('.recording-name').textContent,
    time: row.querySelector('.recording-time').textContent,
    error: row.querySelector('.recording-time').classList.contains('media-error'),
    playDisabled: row.querySelector('.recording-play-btn').disabled,
    button: row.querySelector('.recording-play-btn').textContent,
    shown: window.shownTimes?.[row.querySelector('.recording-name').textContent] ?? [],
  })));
}

function seconds(clock) {
  const [minutes, rest] = clock.split(':').map(Number);
  return minutes * 60 + rest;
}

describe('recordings in the desktop window', () => {
  let library;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-recordings-');
    await writeLibrary(library, { characters: [{ name: 'Vicki' }] });
    const voice = path.join(library, 'Characters', 'Vicki', 'Voice');
    await mkdir(voice, { recursive: true });
    // A hair under three seconds: the media backend's last position may land a hair past it.
    await writeFile(path.join(voice, 'a three seconds.wav'), silentWav(2.99));
    writeToneMp3(path.join(voice, 'b three seconds.mp3'), 3);
    await writeFile(path.join(voice, 'c broken.mp3'), Buffer.from('not an mp3 at all, only a few bytes'));
    app = await startDesktop({ root: library, uiDir: path.join(REPO, 'ui') });
    const { browser } = app;
    await browser.waitUntil(
      () => browser.execute(() => document.querySelector('#cards-container .card[data-name="Vicki"]') !== null),
      { timeout: 15000, timeoutMsg: 'the card did not appear' },
    );
    await browser.execute(() => document.querySelector('#cards-container .card[data-name="Vicki"]').click());
    await browser.waitUntil(() => browser.execute(() => document.getElementById('nav-voice') !== null
      && !document.getElementById('detail-view').classList.contains('hidden')), { timeout: 10000 });
    await browser.execute(() => document.getElementById('nav-voice').click());
    await browser.waitUntil(
      () => browser.execute(() => document.querySelectorAll('#voice-recordings-list .recording-row').length === 3),
      { timeout: 10000, timeoutMsg: 'the three recordings were not listed' },
    );
    // Playback needs a user's gesture: real keys, which go to the window under the pointer.
    await pointAtPage(browser);
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
  });

  test('a played recording never shows a position past its length, and ends at length / length', async () => {
    const { browser } = app;
    // Every text each label shows from here on, by recording: watched on the list, as the
    // section may draw its rows again.
    await browser.execute(() => {
      window.shownTimes = {};
      const list = document.getElementById('voice-recordings-list');
      const note = () => {
        for (const row of list.querySelectorAll('.recording-row')) {
          const seen = (window.shownTimes[row.querySelector('.recording-name').textContent] ??= []);
          const text = row.querySelector('.recording-time').textContent;
          if (seen.at(-1) !== text) {
            seen.push(text);
          }
        }
      };
      note();
      new MutationObserver(note).observe(list, { childList: true, characterData: true, subtree: true });
    });
    for (const index of [0, 1]) {
      await eventually(async () => {
        const row = (await recordingRows(browser))[index];
        assert.equal(row.time, '0:00 / 0:03', `${row.name} knows its length before playing`);
      }, { timeoutMs: 15000 });
      await browser.execute((at) => document.querySelectorAll('.recording-play-btn')[at].focus(), index);
      realKey('space');
      await eventually(async () => {
        const row = (await recordingRows(browser))[index];
        assert.ok(row.shown.some((text) => text.startsWith('0:01')), `${row.name} is playing: ${row.shown}`);
        assert.equal(row.button, '▶', `${row.name} ended`);
        const [position, length] = row.time.split(' / ');
        assert.equal(position, length, `${row.name} ends at its length`);
      }, { timeoutMs: 30000, intervalMs: 200 });
      const row = (await recordingRows(browser))[index];
      assert.equal(row.time, '0:03 / 0:03', row.name);
      // Before its metadata has loaded a recording's length is unknown ("–:––"), which is
      // honest; every known length must hold the position.
      for (const text of row.shown.filter((shown) => !shown.endsWith('–:––'))) {
        const [position, length] = text.split(' / ');
        assert.ok(seconds(position) <= seconds(length), `${row.name} showed ${text}`);
      }
    }
  });

  test('a file that cannot be played says so, in the page\'s language', async () => {
    const { browser } = app;
    await eventually(async () => {
      const broken = (await recordingRows(browser))[2];
      assert.deepEqual(
        { time: broken.time, error: broken.error, playDisabled: broken.playDisabled },
        { time: 'This file cannot be played (damaged or in an unknown format).', error: true, playDisabled: true },
      );
    }, { timeoutMs: 15000 });
    await browser.execute(() => {
      const select = document.getElementById('settings-language-select');
      select.value = 'de';
      select.dispatchEvent(new Event('change'));
    });
    const broken = (await recordingRows(browser))[2];
    assert.equal(broken.time, 'Diese Datei lässt sich nicht abspielen (beschädigt oder in einem unbekannten Format).');
    const playable = (await recordingRows(browser))[0];
    assert.equal(playable.error, false);
    assert.equal(playable.playDisabled, false);
  });
});
