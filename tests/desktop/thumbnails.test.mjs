// Thumbnails in the desktop window: the asset scheme with "?thumb=N", fetched and shown by
// the page, the same refusals as for any asset, and the prepare/progress plug-ins.

import assert from 'node:assert/strict';
import { mkdir, readFile, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, pngBytes, removeDir } from '../e2e/support/library.mjs';
import { eventually, inPage, startDesktop } from './support/desktop.mjs';

function assetUrl(filePath) {
  return `asset://localhost/${encodeURIComponent(filePath)}`;
}

// status, type and, for a PNG, its size as its header says.
function fetchInPage(browser, url) {
  return inPage(browser, async (address) => {
    const answer = await fetch(address);
    const bytes = new Uint8Array(await answer.arrayBuffer());
    const view = new DataView(bytes.buffer);
    const isPng = bytes.length > 24 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
    return {
      status: answer.status,
      type: answer.headers.get('content-type'),
      tag: answer.headers.get('etag'),
      length: bytes.length,
      width: isPng ? view.getUint32(16) : null,
      height: isPng ? view.getUint32(20) : null,
    };
  }, url);
}

describe('thumbnails in the desktop window', () => {
  let library;
  let outside;
  let foundation;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-thumbs-');
    outside = await makeTempDir('figurarium-desktop-thumbs-outside-');
    foundation = path.join(library, 'Characters', 'Vicki', 'Foundation');
    await mkdir(foundation, { recursive: true });
    await writeFile(path.join(foundation, 'wide front.png'), pngBytes({ width: 600, height: 300 }));
    await writeFile(path.join(foundation, 'small.png'), pngBytes({ width: 90, height: 60 }));
    await writeFile(path.join(foundation, 'broken.png'), pngBytes({ width: 600, height: 300 }).subarray(0, 100));
    await writeFile(path.join(outside, 'private.png'), pngBytes({ width: 600, height: 300 }));
    await symlink(path.join(outside, 'private.png'), path.join(foundation, 'link.png'));
    app = await startDesktop({ root: library });
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
    await removeDir(outside);
  });

  test('answers a fitted PNG that the page can fetch and show', async () => {
    const wide = `${assetUrl(path.join(foundation, 'wide front.png'))}?thumb=256`;
    const result = await fetchInPage(app.browser, wide);
    assert.ok(!result.rejected, result.rejected);
    assert.equal(result.value.status, 200);
    assert.equal(result.value.type, 'image/png');
    assert.deepEqual([result.value.width, result.value.height], [256, 128]);
    assert.match(result.value.tag, /^".+"$/);

    const shown = await inPage(app.browser, (src) => new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
      image.onerror = () => reject(new Error('the thumbnail did not load'));
      image.src = src;
    }), `${assetUrl(path.join(foundation, 'wide front.png'))}?thumb=128`);
    assert.deepEqual(shown.value, [128, 64], shown.rejected);
  });

  test('answers a small original itself, and 415 for what is no image', async () => {
    const small = await fetchInPage(app.browser, `${assetUrl(path.join(foundation, 'small.png'))}?thumb=128`);
    assert.equal(small.value.status, 200);
    assert.equal(small.value.length, (await readFile(path.join(foundation, 'small.png'))).length);
    const broken = await fetchInPage(app.browser, `${assetUrl(path.join(foundation, 'broken.png'))}?thumb=256`);
    assert.equal(broken.value.status, 415);
  });

  test('refuses what the asset scheme refuses, and other sizes', async () => {
    const cases = [
      [`${assetUrl(path.join(outside, 'private.png'))}?thumb=256`, 403],
      [`${assetUrl(path.join(foundation, 'link.png'))}?thumb=256`, 403],
      [`${assetUrl(library)}%2F..%2F${encodeURIComponent(path.basename(outside))}%2Fprivate.png?thumb=256`, 403],
      [`${assetUrl(path.join(foundation, 'none.png'))}?thumb=256`, 404],
      [`${assetUrl(path.join(foundation, 'wide front.png'))}?thumb=300`, 400],
    ];
    for (const [url, status] of cases) {
      const result = await fetchInPage(app.browser, url);
      assert.equal(result.value?.status, status, `${url}: ${JSON.stringify(result)}`);
    }
  });

  test('prepares thumbnails in the background and reports how far it got', async () => {
    const shots = path.join(library, 'Characters', 'Vicki', 'Shots');
    await mkdir(shots, { recursive: true });
    const urls = [];
    for (let index = 0; index < 3; index += 1) {
      const file = path.join(shots, `shot ${index}.png`);
      await writeFile(file, pngBytes({ width: 800, height: 500 }));
      urls.push(assetUrl(file));
    }
    urls.push(`${assetUrl(path.join(outside, 'private.png'))}`);
    const queued = await inPage(app.browser, (assetUrls) => window.__FIGURARIUM__.plugin('thumbs:prepare', { assetUrls, size: 512 }), urls);
    assert.deepEqual(queued.value, { queued: 3 }, queued.rejected);
    const progress = await eventually(async () => {
      const { value } = await inPage(app.browser, () => window.__FIGURARIUM__.plugin('thumbs:progress', {}));
      assert.equal(value.done + value.failed, value.total);
      return value;
    }, { timeoutMs: 30000 });
    assert.deepEqual(progress, { done: 3, total: 3, failed: 0 });
  });
});
