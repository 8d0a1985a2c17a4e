// Audio in the desktop window: media elements cannot read the asset scheme, so the bridge's
// mediaSrc points them at the window's own token-protected loopback server.

import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { silentWav } from '../e2e/support/fake-elevenlabs.mjs';
import { makeTempDir, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { inPage, startDesktop } from './support/desktop.mjs';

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
