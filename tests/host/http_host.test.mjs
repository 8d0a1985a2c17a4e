// The loopback HTTP host as a browser on this machine, or another program on it, meets it:
// the real binary, real files, raw requests on 127.0.0.1. Requests go through node:http
// rather than fetch so that paths reach the server exactly as written (fetch would fold
// "/../" away) and so that Host and Origin can be forged.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { lstat, mkdir, mkdtemp, readFile, readdir, rm, symlink, writeFile } from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startKeyring } from '../e2e/support/keyring.mjs';
import { FIGURARIUM_BINARY, startServer } from '../e2e/support/server.mjs';

// --- a raw client ----------------------------------------------------------------------

function send(server, { method = 'GET', target = '/', headers = {}, body, agent = false } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port: server.port,
      method,
      path: target,
      headers: { Host: `127.0.0.1:${server.port}`, ...headers },
      agent,
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      response.on('error', reject);
    });
    request.on('error', reject);
    if (body !== undefined) {
      request.end(typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body));
    } else {
      request.end();
    }
  });
}

function cookie(server) {
  return `figurarium_token_${server.port}=${server.token}`;
}

// What the page's own scripts send: the cookie and their origin.
function fromPage(server, extra = {}) {
  return { Cookie: cookie(server), Origin: server.origin, 'Content-Type': 'application/json', ...extra };
}

async function call(server, route, name, args = {}) {
  const response = await send(server, { method: 'POST', target: route, headers: fromPage(server), body: { name, args } });
  assert.equal(response.status, 200, response.body.toString());
  return JSON.parse(response.body.toString());
}

function invoke(server, name, args) {
  return call(server, '/invoke', name, args);
}

function plugin(server, name, args) {
  return call(server, '/plugin', name, args);
}

function uploadTarget(folder, name) {
  return `/upload?folder=${encodeURIComponent(folder)}&name=${encodeURIComponent(name)}`;
}

// What the page sends for one dropped file: its bytes as they are.
async function upload(server, folder, name, bytes) {
  const response = await send(server, {
    method: 'POST', target: uploadTarget(folder, name), headers: fromPage(server, { 'Content-Type': 'application/octet-stream' }), body: bytes,
  });
  assert.equal(response.status, 200, response.body.toString());
  return JSON.parse(response.body.toString());
}

function assetTarget(absolutePath) {
  // The page maps asset://localhost/<encoded path> to /asset/<encoded path>; the encoding
  // is byte by byte with only unreserved characters kept, like the scanner's.
  const encoded = Array.from(Buffer.from(absolutePath, 'utf8'))
    .map((byte) => (/[A-Za-z0-9\-._~]/.test(String.fromCharCode(byte)) ? String.fromCharCode(byte) : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`))
    .join('');
  return `/asset/${encoded}`;
}

function getAsset(server, absolutePath, headers = {}) {
  return send(server, { target: assetTarget(absolutePath), headers: { Cookie: cookie(server), ...headers } });
}

// --- fixtures --------------------------------------------------------------------------

const work = await mkdtemp(path.join(os.tmpdir(), 'figurarium-http-host-'));
const root = path.join(work, 'library');
const outside = path.join(work, 'outside');
const image = path.join(root, 'Characters', 'Ann Lee', 'Foundation', 'portrait ä.png');
const clip = path.join(root, 'Characters', 'Ann Lee', 'Voice', 'take.mp3');
const clipBytes = Buffer.from(Array.from({ length: 1000 }, (_, index) => index % 251));

let server;

before(async () => {
  await mkdir(path.dirname(image), { recursive: true });
  await mkdir(path.dirname(clip), { recursive: true });
  await mkdir(path.join(root, 'Locations'), { recursive: true });
  await mkdir(path.join(root, 'Projects'), { recursive: true });
  await mkdir(outside, { recursive: true });
  await writeFile(image, Buffer.from('not really a png'));
  await writeFile(clip, clipBytes);
  await writeFile(path.join(outside, 'secret.txt'), 'outside the library');
  await symlink(path.join(outside, 'secret.txt'), path.join(root, 'Characters', 'escape.txt'));
  server = await startServer({ root, env: { FIGURARIUM_UPDATE_URL: 'http://127.0.0.1:9/latest.json' } });
});

after(async () => {
  await server?.stop();
  await rm(work, { recursive: true, force: true });
});

// --- access ----------------------------------------------------------------------------

describe('access to the host', () => {
  test('prints one address line with a long random token, different on every run', async () => {
    assert.match(server.output().split('\n')[0], /^Serving Morvaleth Figurarium at http:\/\/127\.0\.0\.1:\d+\/\?token=[A-Za-z0-9_-]{40,}$/);
    const other = await startServer({ root });
    try {
      assert.notEqual(other.token, server.token);
      assert.notEqual(other.port, server.port);
    } finally {
      await other.stop();
    }
  });

  test('listens on the loopback address only', async (context) => {
    const addresses = Object.values(os.networkInterfaces()).flat()
      .filter((entry) => entry && entry.family === 'IPv4' && !entry.internal).map((entry) => entry.address);
    if (addresses.length === 0) {
      context.skip('this machine has no other IPv4 address');
      return;
    }
    for (const address of addresses) {
      const outcome = await new Promise((resolve) => {
        const socket = net.connect({ host: address, port: server.port });
        socket.once('connect', () => {
          socket.destroy();
          resolve('connected');
        });
        socket.once('error', (error) => resolve(error.code));
      });
      assert.equal(outcome, 'ECONNREFUSED', `${address}:${server.port} must not accept connections`);
    }
  });

  test('every route refuses a request without the token or with a wrong one', async () => {
    const wrong = `${server.token.slice(0, -1)}${server.token.endsWith('A') ? 'B' : 'A'}`;
    const attempts = [
      { target: '/' },
      { target: '/main.js' },
      { target: '/bridge-global.js' },
      { target: assetTarget(image) },
      { target: `/?token=${wrong}` },
      { target: '/?token=' },
      { target: '/', headers: { Cookie: `figurarium_token_${server.port}=${wrong}` } },
      // The token of this port only counts under this port's cookie name.
      { target: '/', headers: { Cookie: `figurarium_token_1=${server.token}` } },
      // A wrong token in the address is refused even beside the right cookie.
      { target: `/?token=${wrong}`, headers: { Cookie: cookie(server) } },
      { method: 'POST', target: '/invoke', headers: { Origin: server.origin }, body: { name: 'get_root_folder' } },
      { method: 'POST', target: '/plugin', headers: { Origin: server.origin }, body: { name: 'fs:list_directory', args: { path: '/' } } },
    ];
    for (const attempt of attempts) {
      const response = await send(server, attempt);
      assert.equal(response.status, 403, `${attempt.method ?? 'GET'} ${attempt.target} ${JSON.stringify(attempt.headers ?? {})}`);
      assert.equal(response.body.includes(server.token), false);
    }
  });

  test('the token in the address is exchanged for an HttpOnly, SameSite=Strict cookie that then suffices', async () => {
    const first = await send(server, { target: `/?token=${server.token}` });
    assert.equal(first.status, 200);
    const setCookie = first.headers['set-cookie']?.[0] ?? '';
    assert.match(setCookie, new RegExp(`^figurarium_token_${server.port}=${server.token};`));
    assert.match(setCookie, /; HttpOnly/);
    assert.match(setCookie, /; SameSite=Strict/);
    assert.match(setCookie, /; Path=\//);
    assert.equal(first.body.includes(server.token), false, 'the page itself never carries the token');

    const later = await send(server, { target: '/styles.css', headers: { Cookie: `other=1; ${setCookie.split(';')[0]}` } });
    assert.equal(later.status, 200);
  });

  test('a Host header naming anything but this loopback address and port is refused (DNS rebinding)', async () => {
    for (const host of ['evil.example', `evil.example:${server.port}`, `127.0.0.1:${server.port + 1}`, '127.0.0.1',
      `127.0.0.2:${server.port}`, `[::1]:${server.port}`, `localhost.evil.example:${server.port}`, `0.0.0.0:${server.port}`]) {
      const response = await send(server, { target: `/?token=${server.token}`, headers: { Host: host } });
      assert.ok([403, 421].includes(response.status), `Host ${host} got ${response.status}`);
    }
    for (const host of [`localhost:${server.port}`, `LOCALHOST:${server.port}`]) {
      const response = await send(server, { target: `/?token=${server.token}`, headers: { Host: host } });
      assert.equal(response.status, 200, `Host ${host}`);
    }
  });

  test('calls from another origin are refused before they run', async () => {
    const target = path.join(root, 'Characters', 'Mallory');
    const refused = [
      { Origin: 'http://evil.example' },
      { Origin: `http://127.0.0.1:${server.port + 1}` },   // another local server is another origin
      { Origin: `https://127.0.0.1:${server.port}` },
      { Origin: 'null' },
      { 'Sec-Fetch-Site': 'cross-site' },
      { 'Sec-Fetch-Site': 'same-site' },
      { Origin: server.origin, 'Sec-Fetch-Site': 'cross-site' },
      {},                                                    // neither Origin nor Sec-Fetch-Site
    ];
    for (const headers of refused) {
      for (const route of ['/invoke', '/plugin', '/upload']) {
        const request = {
          '/invoke': { target: '/invoke', body: { name: 'create_person', args: { name: 'Mallory', shortPrompt: 'x' } } },
          '/plugin': { target: '/plugin', body: { name: 'credentials:delete', args: {} } },
          '/upload': { target: uploadTarget(target, 'x.png'), body: 'x' },
        }[route];
        const response = await send(server, {
          method: 'POST', target: request.target, headers: { Cookie: cookie(server), 'Content-Type': 'application/json', ...headers }, body: request.body,
        });
        assert.equal(response.status, 403, `${route} ${JSON.stringify(headers)}`);
      }
    }
    await assert.rejects(lstat(target), { code: 'ENOENT' }, 'no refused call may have run');

    const sameOrigin = await send(server, {
      method: 'POST', target: '/invoke', headers: { Cookie: cookie(server), 'Sec-Fetch-Site': 'same-origin' }, body: { name: 'get_root_folder' },
    });
    assert.equal(sameOrigin.status, 200);
    assert.deepEqual(JSON.parse(sameOrigin.body), { ok: true, value: root });
  });
});

// --- the asset route -------------------------------------------------------------------

describe('the asset route', () => {
  test('serves a library file with its type', async () => {
    const response = await getAsset(server, image);
    assert.equal(response.status, 200);
    assert.equal(response.headers['content-type'], 'image/png');
    assert.equal(response.headers['accept-ranges'], 'bytes');
    assert.equal(response.body.toString(), 'not really a png');
    const audio = await getAsset(server, clip);
    assert.equal(audio.headers['content-type'], 'audio/mpeg');
    assert.deepEqual(audio.body, clipBytes);
  });

  test('refuses paths outside the root, however they are spelt', async () => {
    const rootEncoded = assetTarget(root);
    const cases = [
      assetTarget(path.join(outside, 'secret.txt')),
      assetTarget('/etc/passwd'),
      assetTarget(path.join(root, 'Characters', 'escape.txt')),                 // a link out of the root
      `${rootEncoded}%2F..%2Foutside%2Fsecret.txt`,                             // ".." between encoded separators
      `${rootEncoded}%2F%2e%2e%2Foutside%2Fsecret.txt`,                         // ".." encoded too
      `${rootEncoded}%2F%2E%2E%2F%2E%2E%2F%2E%2E%2Fetc%2Fpasswd`,
      `${rootEncoded}/../outside/secret.txt`,                                  // raw "/../"
      `${rootEncoded}%2FCharacters%2F..%2F..%2Foutside%2Fsecret.txt`,
      `${assetTarget(image)}%00.txt`,                                          // NUL cutting the name
      `${rootEncoded}%2FCharacters%2FAnn%20Lee%00%2F..%2F..%2F..%2Foutside%2Fsecret.txt`,
      '/asset/..%2F..%2Fetc%2Fpasswd',                                          // relative
      '/asset/%2E%2E%2Fetc%2Fpasswd',
      '/asset/etc%2Fpasswd',
      '/asset/%2Fetc%2Fpass%2',                                                 // a broken escape
    ];
    for (const target of cases) {
      const response = await send(server, { target, headers: { Cookie: cookie(server) } });
      assert.equal(response.status, 403, target);
      assert.equal(response.body.includes('outside the library'), false);
    }
    // A backslash is no separator here: the name simply does not exist.
    const backslash = await send(server, { target: `${rootEncoded}%2F..%5C..%5Coutside%5Csecret.txt`, headers: { Cookie: cookie(server) } });
    assert.equal(backslash.status, 404);
  });

  test('answers 404 for what is missing and for folders', async () => {
    for (const missing of [path.join(root, 'Characters', 'Ann Lee', 'nope.png'), path.join(root, 'Characters', 'Ann Lee')]) {
      assert.equal((await getAsset(server, missing)).status, 404, missing);
    }
  });

  test('serves nothing while no root is stored', async () => {
    const rootless = await startServer({ noRoot: true });
    try {
      const response = await getAsset(rootless, image);
      assert.equal(response.status, 403);
    } finally {
      await rootless.stop();
    }
  });

  test('answers byte ranges as media seeking asks for them', async () => {
    const size = clipBytes.length;
    const cases = [
      { range: 'bytes=0-99', first: 0, last: 99 },            // first bytes
      { range: 'bytes=400-499', first: 400, last: 499 },      // middle
      { range: 'bytes=-100', first: size - 100, last: size - 1 }, // suffix
      { range: 'bytes=900-', first: 900, last: size - 1 },    // open end
      { range: 'bytes=0-', first: 0, last: size - 1 },
      { range: 'bytes=990-5000', first: 990, last: size - 1 }, // an end past the file is cut
      { range: 'bytes=-5000', first: 0, last: size - 1 },
      { range: `bytes=${size - 1}-${size - 1}`, first: size - 1, last: size - 1 },
    ];
    for (const { range, first, last } of cases) {
      const response = await getAsset(server, clip, { Range: range });
      assert.equal(response.status, 206, range);
      assert.equal(response.headers['content-range'], `bytes ${first}-${last}/${size}`, range);
      assert.equal(Number(response.headers['content-length']), last - first + 1, range);
      assert.deepEqual(response.body, clipBytes.subarray(first, last + 1), range);
    }
  });

  test('a range beyond the end is unsatisfiable: 416 with the size', async () => {
    for (const range of [`bytes=${clipBytes.length}-`, 'bytes=5000-6000', 'bytes=-0']) {
      const response = await getAsset(server, clip, { Range: range });
      assert.equal(response.status, 416, range);
      assert.equal(response.headers['content-range'], `bytes */${clipBytes.length}`, range);
    }
  });

  test('HEAD tells the size without the bytes', async () => {
    const response = await send(server, { method: 'HEAD', target: assetTarget(clip), headers: { Cookie: cookie(server) } });
    assert.equal(response.status, 200);
    assert.equal(Number(response.headers['content-length']), clipBytes.length);
    assert.equal(response.body.length, 0);
  });
});

// --- the page --------------------------------------------------------------------------

describe('the page files', () => {
  test('index.html loads the bridge before any page script, without caching', async () => {
    const response = await send(server, { target: '/', headers: { Cookie: cookie(server) } });
    assert.equal(response.status, 200);
    assert.equal(response.headers['content-type'], 'text/html; charset=utf-8');
    assert.match(response.headers['cache-control'], /no-cache/);
    const html = response.body.toString();
    const bridge = html.indexOf('<script src="/bridge-global.js"></script>');
    assert.ok(bridge > html.indexOf('<head>'), 'the bridge sits inside <head>');
    assert.ok(bridge < html.indexOf('<script', bridge + 1), 'and before the page\'s own scripts');
  });

  test('the bridge script carries kind "http" and the settings with their overrides', async () => {
    const response = await send(server, { target: '/bridge-global.js', headers: { Cookie: cookie(server) } });
    assert.equal(response.headers['content-type'], 'text/javascript; charset=utf-8');
    const script = response.body.toString();
    assert.match(script, /kind: "http"/);
    assert.match(script, /"version":"0\.2\.0"/);
    assert.match(script, /"updateUrl":"http:\/\/127\.0\.0\.1:9\/latest\.json"/);
    assert.match(script, /"elevenLabsApiHost":"https:\/\/api\.elevenlabs\.io"/);
    assert.match(script, /"diceBearApiHost":"https:\/\/api\.dicebear\.com"/);
    assert.equal(script.includes(server.token), false);
  });

  test('modules are served as JavaScript and nothing outside the page folder is served', async () => {
    const module = await send(server, { target: '/bridge.js', headers: { Cookie: cookie(server) } });
    assert.equal(module.status, 200);
    assert.equal(module.headers['content-type'], 'text/javascript; charset=utf-8');
    for (const target of ['/../package.json', '/..%2Fpackage.json', '/%2e%2e/package.json', '/lib/%2e%2e/%2e%2e/package.json',
      '/index.html%00.js', '/missing.js', '/lib']) {
      assert.equal((await send(server, { target, headers: { Cookie: cookie(server) } })).status, 404, target);
    }
  });
});

describe('bodies and validators', () => {
  test('nothing is compressed, whatever the browser offers', async () => {
    const offer = { Cookie: cookie(server), 'Accept-Encoding': 'br, gzip, deflate' };
    for (const target of ['/', '/bridge.js', '/styles.css', '/bridge-global.js']) {
      const response = await send(server, { target, headers: offer });
      assert.equal(response.status, 200, target);
      assert.equal(response.headers['content-encoding'], undefined, target);
    }
    const scan = await send(server, {
      method: 'POST', target: '/invoke', headers: fromPage(server, { 'Accept-Encoding': 'br, gzip' }), body: { name: 'scan_structure', args: {} },
    });
    assert.equal(scan.headers['content-encoding'], undefined);
    assert.equal(JSON.parse(scan.body.toString()).ok, true);
  });

  test('page files, the bridge and assets carry an ETag; sending it back gets 304 without a body', async () => {
    const targets = ['/', '/bridge.js', '/bridge-global.js', assetTarget(image)];
    for (const target of targets) {
      const first = await send(server, { target, headers: { Cookie: cookie(server) } });
      assert.equal(first.status, 200, target);
      assert.match(first.headers.etag ?? '', /^"[^"]+"$/, target);
      const again = await send(server, { target, headers: { Cookie: cookie(server), 'If-None-Match': first.headers.etag } });
      assert.equal(again.status, 304, target);
      assert.equal(again.body.length, 0, target);
      const stale = await send(server, { target, headers: { Cookie: cookie(server), 'If-None-Match': '"stale"' } });
      assert.equal(stale.status, 200, target);
    }
  });

  test('a changed file gets a new ETag', async () => {
    const before = await getAsset(server, clip);
    await writeFile(clip, Buffer.concat([clipBytes, Buffer.from('more')]));
    const after = await getAsset(server, clip, { 'If-None-Match': before.headers.etag });
    await writeFile(clip, clipBytes);
    assert.equal(after.status, 200);
    assert.notEqual(after.headers.etag, before.headers.etag);
  });
});

// --- commands --------------------------------------------------------------------------

describe('commands through /invoke', () => {
  test('answer with the value, or the exact error string', async () => {
    assert.deepEqual(await invoke(server, 'get_root_folder'), { ok: true, value: root });
    assert.deepEqual(await invoke(server, 'rename_everything', { itemType: 'personen' }), { ok: false, error: 'Command rename_everything not found' });
    assert.deepEqual(await invoke(server, 'create_person', { shortPrompt: 'x' }), {
      ok: false,
      error: 'invalid args `name` for command `create_person`: command create_person missing required key name',
    });
  });

  test('a malformed call is refused with a reason', async () => {
    for (const body of ['{', '[]', '{"args":{}}', '{"name":5}', '{"name":"get_root_folder","args":[]}']) {
      const response = await send(server, { method: 'POST', target: '/invoke', headers: fromPage(server), body });
      assert.equal(response.status, 400, body);
      const answer = JSON.parse(response.body);
      assert.equal(answer.ok, false);
      assert.equal(typeof answer.error, 'string');
    }
  });

  test('concurrent calls from many connections are all answered', async () => {
    const calls = Array.from({ length: 64 }, (_, index) => {
      const name = ['get_root_folder', 'scan_structure', 'no_such_command'][index % 3];
      return send(server, { method: 'POST', target: '/invoke', headers: fromPage(server), body: { name, args: {} } })
        .then((response) => ({ name, answer: JSON.parse(response.body) }));
    });
    const results = await Promise.all(calls);
    assert.equal(results.length, 64);
    for (const { name, answer } of results) {
      if (name === 'get_root_folder') {
        assert.deepEqual(answer, { ok: true, value: root });
      } else if (name === 'scan_structure') {
        assert.equal(answer.ok, true);
        assert.deepEqual(answer.value.personen.map((person) => person.name), ['Ann Lee']);
      } else {
        assert.deepEqual(answer, { ok: false, error: 'Command no_such_command not found' });
      }
    }
  });
});

// --- plug-ins --------------------------------------------------------------------------

describe('plug-ins', () => {
  test('the directory listing shows folders first, hides dotted names and starts at HOME', async () => {
    const folder = path.join(work, 'listing');
    await mkdir(path.join(folder, 'zeta'), { recursive: true });
    await mkdir(path.join(folder, 'Alpha'), { recursive: true });
    await mkdir(path.join(folder, '.hidden'), { recursive: true });
    await writeFile(path.join(folder, 'b.txt'), '');
    await writeFile(path.join(folder, 'A.png'), '');
    await writeFile(path.join(folder, '.secret'), '');
    const listed = await plugin(server, 'fs:list_directory', { path: path.join(folder, 'zeta', '..') });
    assert.deepEqual(listed, {
      ok: true,
      value: {
        path: folder,
        parent: work,
        entries: [
          { name: 'Alpha', isDirectory: true },
          { name: 'zeta', isDirectory: true },
          { name: 'A.png', isDirectory: false },
          { name: 'b.txt', isDirectory: false },
        ],
      },
    });
    const home = await plugin(server, 'fs:list_directory', { path: '' });
    assert.equal(home.value.path, server.home);
    assert.equal((await plugin(server, 'fs:list_directory', { path: '/' })).value.parent, null);
    assert.deepEqual(await plugin(server, 'fs:list_directory', { path: 'relative/path' }), { ok: false, error: 'The path must be absolute' });
    const missing = await plugin(server, 'fs:list_directory', { path: path.join(work, 'nope') });
    assert.equal(missing.ok, false);
    assert.match(missing.error, /No such file or directory/);
  });

  test('a folder chosen in the page becomes the root through select_root_folder; cancelling keeps the old one', async () => {
    const rootless = await startServer({ noRoot: true });
    try {
      const chosen = path.join(work, 'chosen library');
      const picture = path.join(chosen, 'Characters', 'Bo', 'b.png');
      await mkdir(path.dirname(picture), { recursive: true });
      await writeFile(picture, 'b');
      assert.equal((await getAsset(rootless, picture)).status, 403, 'no root yet');
      assert.deepEqual(await plugin(rootless, 'dialog:folder_chosen', { path: chosen }), { ok: true, value: null });
      assert.deepEqual(await invoke(rootless, 'select_root_folder'), { ok: true, value: chosen });
      assert.deepEqual(await invoke(rootless, 'get_root_folder'), { ok: true, value: chosen });
      assert.deepEqual((await readdir(chosen)).sort(), ['Characters', 'Locations', 'Projects']);
      assert.equal((await getAsset(rootless, picture)).status, 200, 'the asset route follows the new root at once');

      // The choice is used once: a second select without a new choice is a cancel.
      assert.deepEqual(await invoke(rootless, 'select_root_folder'), { ok: true, value: null });
      assert.deepEqual(await plugin(rootless, 'dialog:folder_chosen', { path: null }), { ok: true, value: null });
      assert.deepEqual(await invoke(rootless, 'select_root_folder'), { ok: true, value: null });
      assert.deepEqual(await invoke(rootless, 'get_root_folder'), { ok: true, value: chosen });

      assert.deepEqual(await plugin(rootless, 'dialog:folder_chosen', { path: path.join(work, 'not there') }),
        { ok: false, error: 'The chosen folder does not exist' });

      // Another root: the old one's files are outside now.
      const other = path.join(work, 'other library');
      await mkdir(other, { recursive: true });
      await plugin(rootless, 'dialog:folder_chosen', { path: other });
      assert.deepEqual(await invoke(rootless, 'select_root_folder'), { ok: true, value: other });
      assert.equal((await getAsset(rootless, picture)).status, 403);
    } finally {
      await rootless.stop();
    }
  });

  test('the opener accepts only web, mail and telephone addresses', async () => {
    for (const url of ['https://example.org', 'http://x', 'mailto:a@b.c', 'tel:0123']) {
      assert.deepEqual(await plugin(server, 'opener:open_url', { url }), { ok: true, value: null }, url);
    }
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'https://', 'tel:+49']) {
      assert.deepEqual(await plugin(server, 'opener:open_url', { url }),
        { ok: false, error: 'Only http, https, mailto and tel addresses can be opened' }, url);
    }
  });

  test('unknown plug-ins and missing arguments are refused by name', async () => {
    assert.deepEqual(await plugin(server, 'shell:execute', { command: 'id' }), { ok: false, error: 'Plugin shell:execute not found' });
    assert.deepEqual(await plugin(server, 'opener:open_url', {}),
      { ok: false, error: 'invalid args `url` for plugin `opener:open_url`: missing required key url' });
  });

  test('without a reachable secret service the credential calls fail with a clear text', async () => {
    for (const [name, args] of [['credentials:get', {}], ['credentials:set', { value: 'sk-never-stored' }], ['credentials:delete', {}]]) {
      const answer = await plugin(server, name, args);
      assert.equal(answer.ok, false, name);
      assert.match(answer.error, /^The system credential store is not available: /, name);
      assert.equal(answer.error.includes('sk-never-stored'), false);
    }
  });
});

describe('files written into the library', () => {
  test('a dropped file streams into its folder, keeping one of its name, with nothing left beside it', async () => {
    const target = path.join(root, 'Characters', 'Ann Lee', 'Angles');
    await mkdir(target, { recursive: true });
    await writeFile(path.join(target, 'same.png'), 'old');
    const stored = (renamed = []) => ({ ok: true, value: { copied: 1, renamed, skipped: [] } });
    assert.deepEqual(await upload(server, target, 'same.png', Buffer.from('new')),
      stored([{ from: 'same.png', to: 'same (2).png' }]));
    assert.deepEqual(await upload(server, target, 'fresh ü+&=.png', Buffer.from([0, 1, 2, 255])), stored());
    assert.equal(await readFile(path.join(target, 'same.png'), 'utf8'), 'old');
    assert.equal(await readFile(path.join(target, 'same (2).png'), 'utf8'), 'new');
    assert.deepEqual(await readFile(path.join(target, 'fresh ü+&=.png')), Buffer.from([0, 1, 2, 255]));
    assert.deepEqual((await readdir(target)).sort(), ['fresh ü+&=.png', 'same (2).png', 'same.png'],
      'no temporary or stray files');

    // A missing media folder of an item is made; a missing item is not brought back.
    await mkdir(path.join(root, 'Projects', 'New'), { recursive: true });
    const created = path.join(root, 'Projects', 'New', 'Shots');
    assert.deepEqual(await upload(server, created, 'a.png', Buffer.alloc(0)), stored());
    assert.deepEqual(await readdir(created), ['a.png'], 'a missing folder is made first');
    assert.deepEqual(await upload(server, path.join(root, 'Projects', 'Gone', 'Shots'), 'a.png', Buffer.alloc(0)),
      { ok: false, error: 'The project "Gone" no longer exists' });
    await assert.rejects(lstat(path.join(root, 'Projects', 'Gone')), { code: 'ENOENT' });
  });

  test('names that are not one plain file name, our temporary names and the items\' own records are refused', async () => {
    const item = path.join(root, 'Characters', 'Ann Lee');
    await writeFile(path.join(item, '_meta.json'), '{"name":"Ann Lee"}');
    const record = "it is an item's own record, which a dropped file never replaces";
    const cases = [
      { name: '_meta.json', folder: item, error: `Refused file name "_meta.json": ${record}` },
      { name: '_voice.json', folder: item, error: `Refused file name "_voice.json": ${record}` },
      { name: '../escape.png', folder: path.join(item, 'Angles'), error: 'Invalid name "../escape.png": a name must not contain "/"' },
      { name: '..', folder: path.join(item, 'Angles'), error: 'Invalid name "..": a name must not be "." or ".."' },
      { name: '', folder: path.join(item, 'Angles'), error: 'Invalid name "": a name must not be empty' },
      { name: 'a/b.png', folder: path.join(item, 'Angles'), error: 'Invalid name "a/b.png": a name must not contain "/"' },
      {
        name: '.figurarium-tmp-x', folder: path.join(item, 'Angles'),
        error: 'Invalid name ".figurarium-tmp-x": names starting with ".figurarium-" are kept for the application\'s temporary files',
      },
    ];
    for (const { name, folder, error } of cases) {
      assert.deepEqual(await upload(server, folder, name, Buffer.from('{}')), { ok: false, error }, name);
    }
    await assert.rejects(lstat(path.join(item, 'Angles', '.figurarium-tmp-x')), { code: 'ENOENT' });
    assert.equal(await readFile(path.join(item, '_meta.json'), 'utf8'), '{"name":"Ann Lee"}');
    await assert.rejects(lstat(path.join(item, '_voice.json')), { code: 'ENOENT' });
    await assert.rejects(lstat(path.join(item, 'escape.png')), { code: 'ENOENT' });
  });

  test('uploads and copies go only into folders inside the library, however the target is spelt', async () => {
    const source = path.join(outside, 'source.png');
    await writeFile(source, 'picture');
    await mkdir(path.join(outside, 'Angles'), { recursive: true });
    await symlink(outside, path.join(root, 'Characters', 'Linked'));
    const outsideText = 'The target folder lies outside the library';
    const cases = [
      { target: outside, error: outsideText },
      { target: path.join(outside, 'New'), error: outsideText },
      { target: path.join(root, 'Characters', 'Linked'), error: outsideText },
      { target: path.join(root, 'Characters', 'Linked', 'Angles'), error: outsideText },
      { target: path.join(root, 'Characters', 'Linked', 'Made', 'Here'), error: outsideText },
      { target: root, error: outsideText },
      { target: path.dirname(root), error: outsideText },
      { target: `${root}/../outside`, error: `Invalid path ${JSON.stringify(`${root}/../outside`)}: a path must not contain "." or ".." parts` },
      { target: 'Characters/Ann Lee/Angles', error: 'Invalid path "Characters/Ann Lee/Angles": a path must be absolute' },
      { target: 'outside', error: 'Invalid path "outside": a path must be absolute' },
    ];
    for (const { target, error } of cases) {
      assert.deepEqual(await upload(server, target, 'x.png', Buffer.from('x')), { ok: false, error }, `upload to ${target}`);
      assert.deepEqual(await invoke(server, 'copy_files_to_folder', { files: [source], targetFolder: target }),
        { ok: false, error }, `copy to ${target}`);
    }
    assert.deepEqual((await readdir(outside)).sort(), ['Angles', 'secret.txt', 'source.png'], 'nothing made outside, nor through the link');
    assert.deepEqual(await readdir(path.join(outside, 'Angles')), []);
    assert.deepEqual((await readdir(work)).filter((name) => name === 'x.png' || name === 'source.png'), []);
    assert.deepEqual((await readdir(root)).filter((name) => name === 'x.png' || name === 'source.png'), []);

    // Sources may lie anywhere: a copy from outside into the library is what a drop is.
    const inside = path.join(root, 'Characters', 'Ann Lee', 'Shots');
    assert.deepEqual(await invoke(server, 'copy_files_to_folder', { files: [source], targetFolder: inside }),
      { ok: true, value: { copied: 1, renamed: [], skipped: [] } });
    assert.equal(await readFile(path.join(inside, 'source.png'), 'utf8'), 'picture');
  });

  test('a target below a file cannot be made: the system\'s text, nothing written', async () => {
    const blocked = await upload(server, path.join(image, 'sub'), 'x.png', Buffer.from('x'));
    assert.equal(blocked.ok, false);
    assert.match(blocked.error, /File exists|Not a directory/);
  });
});

describe('the credential store', () => {
  test('keeps one key in the keyring, never in a file or the output', async () => {
    const keyring = await startKeyring();
    const keyed = await startServer({ env: { ...keyring.env, HOME: keyring.home } });
    const key = 'sk-test-4f1c2e9a7b';
    try {
      assert.deepEqual(await plugin(keyed, 'credentials:get'), { ok: true, value: null });
      assert.deepEqual(await plugin(keyed, 'credentials:set', { value: key }), { ok: true, value: null });
      assert.deepEqual(await plugin(keyed, 'credentials:get'), { ok: true, value: key });
      assert.deepEqual(await plugin(keyed, 'credentials:set', { value: `${key}-2` }), { ok: true, value: null });
      assert.deepEqual(await plugin(keyed, 'credentials:get'), { ok: true, value: `${key}-2` });

      assert.equal(keyed.output().includes(key), false);
      for (const folder of [keyring.home, keyed.home]) {
        for (const file of await filesBelow(folder)) {
          assert.equal((await readFile(file)).includes(key), false, `${file} holds the key in clear`);
        }
      }

      assert.deepEqual(await plugin(keyed, 'credentials:delete'), { ok: true, value: null });
      assert.deepEqual(await plugin(keyed, 'credentials:get'), { ok: true, value: null });
      assert.deepEqual(await plugin(keyed, 'credentials:delete'), { ok: true, value: null }, 'deleting twice is fine');
    } finally {
      await keyed.stop();
      await keyring.stop();
    }
  });
});

async function filesBelow(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) {
      found.push(path.join(entry.parentPath ?? entry.path, entry.name));
    }
  }
  return found;
}

// --- the process -----------------------------------------------------------------------

describe('the serve command', () => {
  test('--port binds the given port, and a port in use is reported', async () => {
    const blocker = net.createServer();
    blocker.listen(0, '127.0.0.1');
    await once(blocker, 'listening');
    const busy = blocker.address().port;
    try {
      const child = spawn(FIGURARIUM_BINARY, ['serve', '--port', String(busy)], { env: { PATH: process.env.PATH, HOME: work, XDG_DATA_HOME: work } });
      let errors = '';
      child.stderr.on('data', (chunk) => { errors += chunk; });
      const [code] = await once(child, 'exit');
      assert.equal(code, 1);
      assert.match(errors, new RegExp(`127\\.0\\.0\\.1:${busy}`));
    } finally {
      blocker.close();
    }
    await once(blocker, 'close');
    const fixed = await startServer({ root, args: ['--port', String(busy)] });
    try {
      assert.equal(fixed.port, busy);
    } finally {
      await fixed.stop();
    }
  });

  test('ends cleanly on SIGTERM and SIGINT', async () => {
    for (const signal of ['SIGTERM', 'SIGINT']) {
      const running = await startServer({ root });
      running.process.kill(signal);
      const [code, received] = await once(running.process, 'exit');
      assert.equal(code, 0, `${signal}: ${received}`);
      await running.stop();
    }
  });

  test('--open hands the printed address to the desktop\'s browser opener', async () => {
    const tools = path.join(work, 'tools');
    const log = path.join(work, 'opened.log');
    await mkdir(tools, { recursive: true });
    await writeFile(path.join(tools, 'xdg-open'), [
      `#!${process.execPath}`,
      "require('node:fs').appendFileSync(process.env.OPEN_LOG, JSON.stringify(process.argv.slice(2)) + '\\n');",
      '',
    ].join('\n'), { mode: 0o755 });
    const opened = await startServer({ root, args: ['--open'], env: { PATH: tools, OPEN_LOG: log } });
    try {
      let text = '';
      for (let attempt = 0; attempt < 100 && !text; attempt += 1) {
        text = await readFile(log, 'utf8').catch(() => '');
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.deepEqual(text.trim().split('\n').map((line) => JSON.parse(line)), [[opened.url]]);
    } finally {
      await opened.stop();
    }
  });

  test('refuses arguments it does not know', async () => {
    const child = spawn(FIGURARIUM_BINARY, ['serve', '--port', 'eighty'], { env: { PATH: process.env.PATH } });
    const [code] = await once(child, 'exit');
    assert.equal(code, 2);
  });
});
