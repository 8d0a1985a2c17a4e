// Thumbnails through the loopback HTTP host: the asset route with "?thumb=N", its answers
// and refusals, the shared cache it fills, and the prepare/progress plug-ins. The real
// binary on a temporary library and a temporary HOME (so the cache is
// HOME/.cache/thumbnails).

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdir, mkdtemp, readFile, rm, stat, symlink, utimes, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { hostileImages } from '../e2e/support/hostile-images.mjs';
import { pngBytes } from '../e2e/support/library.mjs';
import { startServer } from '../e2e/support/server.mjs';

function send(server, target, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port: server.port,
      path: target,
      headers: { Host: `127.0.0.1:${server.port}`, Cookie: `figurarium_token_${server.port}=${server.token}`, ...headers },
      agent: false,
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      response.on('error', reject);
    });
    request.on('error', reject);
    request.end();
  });
}

async function plugin(server, name, args) {
  const response = await fetch(`${server.origin}/plugin`, {
    method: 'POST',
    headers: { Cookie: `figurarium_token_${server.port}=${server.token}`, Origin: server.origin, 'Content-Type': 'application/json' },
    body: JSON.stringify({ name, args }),
  });
  assert.equal(response.status, 200);
  return response.json();
}

// Byte by byte, only unreserved characters kept: the scanner's encoding.
function encodePath(absolutePath) {
  return Array.from(Buffer.from(absolutePath, 'utf8'))
    .map((byte) => (/[A-Za-z0-9\-._~]/.test(String.fromCharCode(byte)) ? String.fromCharCode(byte) : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`))
    .join('');
}

const assetUrl = (absolutePath) => `asset://localhost/${encodePath(absolutePath)}`;
const thumbTarget = (absolutePath, size = 256) => `/asset/${encodePath(absolutePath)}?thumb=${size}`;

function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

function pngText(bytes) {
  const text = {};
  for (let offset = 8; offset + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.subarray(offset + 4, offset + 8).toString('latin1');
    if (type === 'tEXt') {
      const data = bytes.subarray(offset + 8, offset + 8 + length);
      const separator = data.indexOf(0);
      text[data.subarray(0, separator).toString('latin1')] = data.subarray(separator + 1).toString('latin1');
    }
    offset += 12 + length;
  }
  return text;
}

// Paths here hold only characters both the standard's escaping and this one agree on.
function cachePath(server, folder, absolutePath) {
  const uri = `file://${absolutePath.split('/').map(encodeURIComponent).join('/')}`;
  return { uri, file: path.join(server.home, '.cache', 'thumbnails', folder, `${createHash('md5').update(uri).digest('hex')}.png`) };
}

async function waitForPreparedWork(server) {
  for (;;) {
    const { value } = await plugin(server, 'thumbs:progress', {});
    if (value.done + value.failed === value.total) {
      return value;
    }
    await new Promise((resolve) => setImmediate(resolve));
  }
}

const work = await mkdtemp(path.join(os.tmpdir(), 'figurarium-thumbs-'));
const root = path.join(work, 'library');
const outside = path.join(work, 'outside');
const foundation = path.join(root, 'Characters', 'Ann Lee', 'Foundation');
const wide = path.join(foundation, 'wide shot.png');
const small = path.join(foundation, 'small.png');
const broken = path.join(foundation, 'broken.png');
const outsideImage = path.join(outside, 'secret.png');
let server;

before(async () => {
  await mkdir(foundation, { recursive: true });
  await mkdir(outside, { recursive: true });
  await writeFile(wide, pngBytes({ width: 600, height: 300 }));
  await writeFile(small, pngBytes({ width: 100, height: 80 }));
  await writeFile(broken, pngBytes({ width: 600, height: 300 }).subarray(0, 120));
  await writeFile(outsideImage, pngBytes({ width: 600, height: 300 }));
  await symlink(outsideImage, path.join(foundation, 'link out.png'));
  server = await startServer({ root });
});

after(async () => {
  await server?.stop();
  await rm(work, { recursive: true, force: true });
});

describe('the thumbnail route', () => {
  test('answers a PNG fitted into the size, kept by the browser until the original changes', async () => {
    const answer = await send(server, thumbTarget(wide, 256));
    assert.equal(answer.status, 200, answer.body.toString());
    assert.equal(answer.headers['content-type'], 'image/png');
    assert.equal(answer.headers['cache-control'], 'no-cache');
    assert.deepEqual(pngSize(answer.body), { width: 256, height: 128 });
    const tag = answer.headers.etag;
    assert.match(tag, /^".+"$/);

    const again = await send(server, thumbTarget(wide, 256), { 'If-None-Match': tag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    const otherSize = await send(server, thumbTarget(wide, 128), { 'If-None-Match': tag });
    assert.equal(otherSize.status, 200);
    assert.deepEqual(pngSize(otherSize.body), { width: 128, height: 64 });

    // The shared cache holds it under the standard's name, with its keys, private.
    const { uri, file } = cachePath(server, 'large', wide);
    const cached = await readFile(file);
    assert.deepEqual(cached, answer.body);
    const original = await stat(wide);
    assert.equal(pngText(cached)['Thumb::URI'], uri);
    assert.equal(pngText(cached)['Thumb::MTime'], String(Math.floor(original.mtimeMs / 1000)));
    assert.equal(pngText(cached)['Thumb::Size'], String(original.size));
    assert.equal((await stat(file)).mode & 0o777, 0o600);

    await writeFile(wide, pngBytes({ width: 300, height: 600 }));
    // The standard's time has whole seconds: give the new version another second for certain.
    const later = new Date(original.mtimeMs + 5000);
    await utimes(wide, later, later);
    const changed = await send(server, thumbTarget(wide, 256), { 'If-None-Match': tag });
    assert.equal(changed.status, 200);
    assert.deepEqual(pngSize(changed.body), { width: 128, height: 256 });
  });

  test('answers an original no larger than the size with its own bytes', async () => {
    const answer = await send(server, thumbTarget(small, 128));
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-type'], 'image/png');
    assert.deepEqual(answer.body, await readFile(small));
  });

  test('answers 415 for a file that cannot be thumbnailed, and remembers it', async () => {
    const answer = await send(server, thumbTarget(broken, 256));
    assert.equal(answer.status, 415);
    assert.match(answer.headers['content-type'], /^text\/plain/);
    const failure = cachePath(server, path.join('fail', 'morvaleth-figurarium'), broken);
    assert.equal(pngText(await readFile(failure.file))['Thumb::URI'], failure.uri);
  });

  test('refuses images declaring huge canvases with 415 and a failure entry, its memory bounded', async () => {
    const folder = path.join(root, 'Characters', 'Bombs', 'Foundation');
    await mkdir(folder, { recursive: true });
    const images = Object.entries(hostileImages()).map(([name, bytes]) => ({ name, bytes, file: path.join(folder, name) }));
    for (const { file, bytes } of images) {
      await writeFile(file, bytes);
    }
    // Asked for by a page, all at once, and prepared in the background.
    const answers = await Promise.all(images.map(({ file }) => send(server, thumbTarget(file, 256))));
    for (const [index, answer] of answers.entries()) {
      const { name, file } = images[index];
      assert.equal(answer.status, 415, name);
      assert.match(answer.body.toString(), /declares|Decoding the image would take/, name);
      const failure = cachePath(server, path.join('fail', 'morvaleth-figurarium'), file);
      assert.equal(pngText(await readFile(failure.file))['Thumb::URI'], failure.uri, name);
    }
    const more = path.join(root, 'Characters', 'More Bombs', 'Foundation');
    await mkdir(more, { recursive: true });
    const prepared = [];
    for (const { name, bytes } of images) {
      await writeFile(path.join(more, name), bytes);
      prepared.push(assetUrl(path.join(more, name)));
    }
    const { value: queued } = await plugin(server, 'thumbs:prepare', { assetUrls: prepared, size: 256 });
    assert.equal(queued.queued, images.length);
    const progress = await waitForPreparedWork(server);
    assert.equal(progress.failed, images.length);
    // Decoding what these declare takes gigabytes; the host never came near.
    const status = await readFile(`/proc/${server.process.pid}/status`, 'utf8');
    const peakKilobytes = Number(/VmHWM:\s+(\d+)/.exec(status)[1]);
    assert.ok(peakKilobytes < 1024 * 1024, `peak ${peakKilobytes} kB`);
  });

  test('takes only the four sizes of the cache', async () => {
    for (const query of ['thumb=100', 'thumb=', 'thumb=2048', 'thumb=256px', 'v=1&thumb=64']) {
      const answer = await send(server, `/asset/${encodePath(wide)}?${query}`);
      assert.equal(answer.status, 400, query);
    }
    const plain = await send(server, `/asset/${encodePath(small)}`);
    assert.equal(plain.status, 200);
    assert.deepEqual(plain.body, await readFile(small));
  });

  test('refuses what the asset route refuses', async () => {
    const rootEncoded = `/asset/${encodePath(root)}`;
    const cases = [
      [thumbTarget(outsideImage), 403],
      [thumbTarget(path.join(foundation, 'link out.png')), 403],
      [`${rootEncoded}%2F..%2Foutside%2Fsecret.png?thumb=256`, 403],
      [`${rootEncoded}%2F%2e%2e%2Foutside%2Fsecret.png?thumb=256`, 403],
      [`${rootEncoded}/../outside/secret.png?thumb=256`, 403],
      [`/asset/${encodePath(wide)}%00.png?thumb=256`, 403],
      ['/asset/..%2F..%2Fetc%2Fpasswd?thumb=256', 403],
      [thumbTarget(path.join(foundation, 'none.png')), 404],
      [thumbTarget(foundation), 404],
    ];
    for (const [target, status] of cases) {
      const answer = await send(server, target);
      assert.equal(answer.status, status, target);
      assert.notEqual(answer.headers['content-type'], 'image/png', target);
    }
  });

  test('serves no thumbnail while no root is stored', async () => {
    const rootless = await startServer({ noRoot: true });
    try {
      assert.equal((await send(rootless, thumbTarget(wide))).status, 403);
    } finally {
      await rootless.stop();
    }
  });

  test('answers many requests at once, each with its own thumbnail', async () => {
    const many = path.join(root, 'Locations', 'Harbour', 'Shots');
    await mkdir(many, { recursive: true });
    const files = [];
    for (let index = 0; index < 12; index += 1) {
      const file = path.join(many, `shot ${index}.png`);
      await writeFile(file, pngBytes({ width: 300 + index * 10, height: 300 }));
      files.push(file);
    }
    const answers = await Promise.all(files.map((file) => send(server, thumbTarget(file, 128))));
    answers.forEach((answer, index) => {
      assert.equal(answer.status, 200);
      assert.deepEqual(pngSize(answer.body), { width: 128, height: Math.round((300 * 128) / (300 + index * 10)) });
    });
  });
});

describe('preparing thumbnails in the background', () => {
  test('queues the images below the root that lack a thumbnail and counts them through', async () => {
    const prepared = path.join(root, 'Projects', 'Film', 'Shots');
    await mkdir(prepared, { recursive: true });
    const good = [];
    for (let index = 0; index < 4; index += 1) {
      const file = path.join(prepared, `frame ${index}.png`);
      await writeFile(file, pngBytes({ width: 700, height: 400 + index }));
      good.push(file);
    }
    const corrupt = path.join(prepared, 'corrupt.png');
    await writeFile(corrupt, Buffer.from('not an image'));
    const urls = [
      ...good.map(assetUrl),
      assetUrl(good[0]),               // twice: once
      assetUrl(corrupt),
      assetUrl(outsideImage),          // outside the root: never
      `${assetUrl(good[1])}?thumb=256`,
      'https://example.com/a.png',
      assetUrl(path.join(prepared, 'missing.png')),
    ];
    const answer = await plugin(server, 'thumbs:prepare', { assetUrls: urls, size: 512 });
    assert.deepEqual(answer, { ok: true, value: { queued: 5 } });
    const progress = await waitForPreparedWork(server);
    assert.deepEqual(progress, { done: 4, total: 5, failed: 1 });
    for (const file of good) {
      assert.equal(pngSize(await readFile(cachePath(server, 'x-large', file).file)).width, 512);
    }
    await assert.rejects(stat(cachePath(server, 'x-large', outsideImage).file), { code: 'ENOENT' });

    // Made ones and remembered failures are not queued again.
    const again = await plugin(server, 'thumbs:prepare', { assetUrls: urls, size: 512 });
    assert.deepEqual(again, { ok: true, value: { queued: 0 } });
  });

  test('refuses arguments it cannot use', async () => {
    for (const [args, key] of [
      [{ assetUrls: [], size: 300 }, 'size'],
      [{ assetUrls: [], size: '256' }, 'size'],
      [{ assetUrls: 'asset://localhost/x.png', size: 256 }, 'assetUrls'],
      [{ size: 256 }, 'assetUrls'],
    ]) {
      const answer = await plugin(server, 'thumbs:prepare', args);
      assert.equal(answer.ok, false);
      assert.match(answer.error, new RegExp(`^invalid args \`${key}\` for plugin \`thumbs:prepare\``));
    }
  });
});
