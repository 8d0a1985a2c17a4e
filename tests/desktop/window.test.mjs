// The desktop window driven through WebKitWebDriver: the page from the app's own scheme,
// the bridge to the command registry, and library files through the asset scheme.

import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeTempDir, pngBytes, removeDir, writeLibrary } from '../e2e/support/library.mjs';
import { inPage, saveScreenshot, startDesktop } from './support/desktop.mjs';

function assetUrl(filePath) {
  return `asset://localhost/${encodeURIComponent(filePath)}`;
}

describe('desktop window', () => {
  let library;
  let outside;
  let app;

  before(async () => {
    library = await makeTempDir('figurarium-desktop-library-');
    outside = await makeTempDir('figurarium-desktop-outside-');
    await writeLibrary(library, {
      characters: [{ name: 'Vicki', shortPrompt: 'tall', foundation: ['front.png'], angles: ['a1.png', 'a2.png'] }],
    });
    await writeFile(path.join(library, 'counting.bin'), Buffer.from(Array.from({ length: 1000 }, (_, i) => i % 256)));
    await writeFile(path.join(outside, 'secret.png'), pngBytes());
    app = await startDesktop({
      root: library,
      env: { FIGURARIUM_UPDATE_URL: 'http://127.0.0.1:9/update.json' },
    });
  });

  after(async () => {
    await app?.stop();
    await removeDir(library);
    await removeDir(outside);
  });

  test('opens the page from its own scheme, with module imports resolved', async () => {
    const { browser } = app;
    assert.equal(await browser.getUrl(), 'figurarium://app/index.html');
    assert.equal(await browser.getTitle(), 'Desktop fixture');
    await browser.waitUntil(() => browser.execute(() => window.fixtureReady === true), { timeout: 5000 });
    assert.equal(await browser.execute(() => document.getElementById('module-state').textContent), 'module loaded');
    assert.equal(await browser.execute(() => getComputedStyle(document.body).marginLeft), '24px');
    assert.equal(await browser.execute(() => window.isSecureContext), true);
    assert.deepEqual(await browser.getWindowSize(), { width: 1200, height: 800 });
  });

  test('does not shrink below 800 x 600', async () => {
    const { browser } = app;
    await browser.setWindowSize(1000, 700);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual(await browser.execute(() => [window.innerWidth, window.innerHeight]), [1000, 700]);
    await browser.setWindowSize(500, 400).catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 300));
    const inner = await browser.execute(() => [window.innerWidth, window.innerHeight]);
    assert.ok(inner[0] >= 800 && inner[1] >= 600, `inner size ${inner}`);
    await browser.setWindowSize(1200, 800).catch(() => {});
  });

  test('injects the bridge before the first page script, with the service settings', async () => {
    const { browser } = app;
    assert.equal(await browser.execute(() => window.bridgeKindAtFirstScript), 'desktop');
    const settings = await browser.execute(() => window.__FIGURARIUM__.settings);
    assert.equal(settings.version, '0.2.0');
    assert.equal(settings.updateUrl, 'http://127.0.0.1:9/update.json');
    assert.equal(typeof settings.elevenLabsApiHost, 'string');
    assert.equal(typeof settings.diceBearApiHost, 'string');
  });

  test('answers commands through the registry and rejects with the registry texts', async () => {
    const { browser } = app;
    const cases = [
      { name: 'get_root_folder', args: {}, expected: { value: library } },
      { name: 'get_root_folder', args: { extra: 1 }, expected: { value: library } },
      { name: 'no_such_command', args: {}, expected: { rejected: 'Command no_such_command not found' } },
      { name: 'Get_root_folder', args: {}, expected: { rejected: 'Command Get_root_folder not found' } },
      { name: 'get_root_folder ', args: {}, expected: { rejected: 'Command get_root_folder  not found' } },
      {
        name: 'create_person',
        args: { name: 'Nobody' },
        expected: {
          rejected:
            'invalid args `shortPrompt` for command `create_person`: command create_person missing required key shortPrompt',
        },
      },
    ];
    for (const { name, args, expected } of cases) {
      const answer = await inPage(browser, (n, a) => window.__FIGURARIUM__.invoke(n, a), name, args);
      assert.deepEqual(answer, expected, `${name} ${JSON.stringify(args)}`);
    }
    const structure = await inPage(browser, () => window.__FIGURARIUM__.invoke('scan_structure'));
    assert.deepEqual(structure.value.personen.map((person) => person.name), ['Vicki']);
  });

  test('answers many overlapping calls, each exactly once', async () => {
    const answers = await inPage(app.browser, async () => {
      const calls = [];
      for (let index = 0; index < 40; index += 1) {
        calls.push(window.__FIGURARIUM__.invoke(index % 2 ? 'get_root_folder' : 'scan_structure', {}));
        calls.push(window.__FIGURARIUM__.invoke('not_registered', {}).catch((error) => `rejected: ${error}`));
      }
      const settled = await Promise.all(calls);
      return settled.map((value) => (typeof value === 'string' ? value : typeof value));
    });
    assert.equal(answers.value.length, 80);
    for (let index = 0; index < 80; index += 2) {
      assert.equal(answers.value[index + 1], 'rejected: Command not_registered not found');
    }
    assert.ok(answers.value.filter((value) => value === library).length === 20);
  });

  test('shows library images through the asset scheme', async () => {
    const { browser } = app;
    const front = path.join(library, 'Characters', 'Vicki', 'Foundation', 'front.png');
    const angles = ['a1.png', 'a2.png'].map((name) => path.join(library, 'Characters', 'Vicki', 'Angles', name));
    const sizes = await inPage(
      browser,
      (urls) => Promise.all(urls.map((url) => new Promise((resolve) => {
        const image = document.createElement('img');
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve('error');
        image.src = url;
        document.getElementById('images').append(image);
      }))),
      [front, ...angles].map(assetUrl),
    );
    assert.deepEqual(sizes.value, [[64, 48], [64, 48], [64, 48]]);
    const file = await saveScreenshot(browser, 'desktop-window');
    assert.ok(file.endsWith('.png'));
  });

  test('answers asset requests with types, ranges and refusals', async () => {
    const counting = assetUrl(path.join(library, 'counting.bin'));
    const front = assetUrl(path.join(library, 'Characters', 'Vicki', 'Foundation', 'front.png'));
    const result = await inPage(
      app.browser,
      async (requests) => {
        const answers = [];
        for (const { url, range } of requests) {
          const response = await fetch(url, range ? { headers: { Range: range } } : {});
          const bytes = new Uint8Array(await response.arrayBuffer());
          answers.push({
            status: response.status,
            type: response.headers.get('content-type'),
            contentRange: response.headers.get('content-range'),
            length: bytes.length,
            first: bytes.length ? bytes[0] : null,
            last: bytes.length ? bytes[bytes.length - 1] : null,
          });
        }
        return answers;
      },
      [
        { url: front },
        { url: counting, range: 'bytes=0-9' },
        { url: counting, range: 'bytes=500-599' },
        { url: counting, range: 'bytes=-10' },
        { url: counting, range: 'bytes=990-' },
        { url: counting, range: 'bytes=995-5000' },
        { url: counting, range: 'bytes=1000-' },
        { url: assetUrl(path.join(library, 'missing.png')) },
        { url: assetUrl(path.join(outside, 'secret.png')) },
        { url: assetUrl(`${library}/../${path.basename(outside)}/secret.png`) },
        { url: `asset://localhost/${encodeURIComponent(library)}%2F..%2F${path.basename(outside)}%2Fsecret.png` },
      ],
    );
    const [whole, first, middle, suffix, openEnd, pastEnd, unsatisfiable, missing, foreign, dotted, encodedDots] =
      result.value;
    assert.equal(whole.status, 200);
    assert.equal(whole.type, 'image/png');
    assert.equal(whole.first, 0x89);
    assert.deepEqual(first, { status: 206, type: 'application/octet-stream', contentRange: 'bytes 0-9/1000', length: 10, first: 0, last: 9 });
    assert.deepEqual([middle.status, middle.contentRange, middle.length, middle.first, middle.last], [206, 'bytes 500-599/1000', 100, 500 % 256, 599 % 256]);
    assert.deepEqual([suffix.status, suffix.contentRange, suffix.length, suffix.first], [206, 'bytes 990-999/1000', 10, 990 % 256]);
    assert.deepEqual([openEnd.status, openEnd.length, openEnd.last], [206, 10, 999 % 256]);
    assert.deepEqual([pastEnd.status, pastEnd.contentRange, pastEnd.length], [206, 'bytes 995-999/1000', 5]);
    assert.deepEqual([unsatisfiable.status, unsatisfiable.contentRange], [416, 'bytes */1000']);
    assert.equal(missing.status, 404);
    assert.equal(foreign.status, 403);
    assert.notEqual(dotted.status, 200);
    assert.notEqual(encodedDots.status, 200);
  });

  test('keeps the page when something tries to navigate away', async () => {
    const { browser } = app;
    await browser.execute(() => {
      window.stillHere = true;
      window.location.href = 'http://127.0.0.1:9/elsewhere';
    });
    await browser.execute(() => document.getElementById('plain-link').click());
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await browser.getUrl(), 'figurarium://app/index.html');
    assert.equal(await browser.execute(() => window.stillHere), true);
  });
});
