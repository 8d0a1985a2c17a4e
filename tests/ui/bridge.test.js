// The bridge's pure parts: how asset URLs become addresses each host serves, how an asset
// URL turns back into its path, which addresses may be opened, and what the page sees of
// the host's global.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import {
  assetSrc,
  assetUrlToPath,
  DEFAULT_SERVICE_SETTINGS,
  hasBridge,
  hostKind,
  invoke,
  isOpenableAddress,
  mediaSrc,
  openUrl,
  serviceSettings,
  renditionSrc,
  thumbSrc,
  uploadFiles,
} from '../../ui/bridge.js';
import { matchesExtensions, pickerRows } from '../../ui/dialogs/host-picker.js';

const ENCODED = 'asset://localhost/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png';

function withHost(host) {
  globalThis.window = { __FIGURARIUM__: host };
}

afterEach(() => {
  delete globalThis.window;
});

describe('asset addresses', () => {
  test('the HTTP host serves an asset URL at /asset/ with the same encoded path', () => {
    withHost({ kind: 'http', invoke() {}, plugin() {} });
    assert.equal(assetSrc(ENCODED), '/asset/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png');
    assert.equal(mediaSrc(ENCODED), assetSrc(ENCODED));
  });

  test('the desktop keeps asset URLs, and media goes to its media server when it lends one', () => {
    withHost({ kind: 'desktop', invoke() {}, plugin() {} });
    assert.equal(assetSrc(ENCODED), ENCODED);
    assert.equal(mediaSrc(ENCODED), ENCODED);
    withHost({ kind: 'desktop', invoke() {}, plugin() {}, mediaSrc: (url) => `http://127.0.0.1:9/m/${url.length}` });
    assert.equal(mediaSrc(ENCODED), `http://127.0.0.1:9/m/${ENCODED.length}`);
  });

  test('addresses that are not asset URLs pass through in every host', () => {
    for (const kind of ['http', 'desktop', null]) {
      if (kind) {
        withHost({ kind, invoke() {}, plugin() {} });
      }
      for (const other of ['assets/demo.png', 'data:image/png;base64,AAAA', 'blob:x', 'asset://elsewhere/%2Fa', '']) {
        assert.equal(assetSrc(other), other, `${kind}: ${other}`);
      }
    }
  });

  test('boxes ask for a prepared thumbnail of the size that covers them, at the screen density', () => {
    const cases = [
      // host, device pixel ratio, box, address
      ['http', 1, 266, `/asset/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png?thumb=512`],
      ['http', 2, 50, `/asset/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png?thumb=128`],
      ['http', 2, 266, `/asset/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png?thumb=1024`],
      ['desktop', 1, 200, `${ENCODED}?thumb=256`],
      ['desktop', 3, 50, `${ENCODED}?thumb=256`],
    ];
    for (const [kind, ratio, box, address] of cases) {
      globalThis.window = { __FIGURARIUM__: { kind, invoke() {}, plugin() {} }, devicePixelRatio: ratio };
      assert.equal(thumbSrc(ENCODED, box), address, `${kind} at ${ratio}, ${box}px`);
    }
  });

  test('cards ask for a rendition of their own size, at the screen density, in either host', () => {
    const cases = [
      // host, device pixel ratio, box, address
      ['http', 1, [266, 199.5], `/asset/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png?fit=272x208`],
      ['http', 2, [266, 199.5], `/asset/%2Fhome%2Fa%20b%2FCharacters%2FZo%C3%AB%2Fbild%25.png?fit=544x400`],
      ['desktop', 1, [250, 187.5], `${ENCODED}?fit=256x192`],
    ];
    for (const [kind, ratio, [width, height], address] of cases) {
      globalThis.window = { __FIGURARIUM__: { kind, invoke() {}, plugin() {} }, devicePixelRatio: ratio };
      assert.equal(renditionSrc(ENCODED, width, height), address, `${kind} at ${ratio}, ${width}x${height}px`);
    }
  });

  test('thumbnails only exist for library images: other addresses pass through', () => {
    withHost({ kind: 'http', invoke() {}, plugin() {} });
    for (const other of ['assets/demo.png', 'data:image/png;base64,AAAA', 'blob:x', 'asset://elsewhere/%2Fa', '', null]) {
      assert.equal(thumbSrc(other, 200), other);
      assert.equal(renditionSrc(other, 200, 150), other);
    }
  });

  test('an asset URL turns back into its path byte by byte', () => {
    const cases = [
      [ENCODED, '/home/a b/Characters/Zoë/bild%.png'],
      ['asset://localhost/%2FUsers%2Fa%20b%2Fimg.png', '/Users/a b/img.png'],
      ['asset://localhost/%2fx%2fy', '/x/y'],                 // lower-case escapes
      ['asset://localhost/%2Fa%2Fb+c%zz%4', '/a/b+c%zz%4'],   // "+" and broken escapes stay
      ['asset://localhost/%2F%E2%9C%93', '/✓'],
      ['asset://localhost/%2F%FF.png', '/\uFFFD.png'],        // not UTF-8
      ['/Users/x.png', '/Users/x.png'],                        // a plain path passes through
      ['ASSET://localhost/%2Fa', 'ASSET://localhost/%2Fa'],
    ];
    for (const [url, path] of cases) {
      assert.equal(assetUrlToPath(url), path, url);
    }
  });
});

describe('opening addresses', () => {
  test('only web, mail and telephone addresses followed by a word character may open', () => {
    const allowed = ['https://example.org', 'http://a', 'mailto:x@y.z', 'tel:0123', 'tel:_'];
    const refused = ['javascript:alert(1)', 'file:///etc/passwd', 'https://', 'tel:', 'tel:+49', 'mailto: x',
      'HTTPS://a', ' https://a', 'data:text/html,x', 'https:/a', 'https:///a'];
    for (const url of allowed) {
      assert.equal(isOpenableAddress(url), true, url);
    }
    for (const url of refused) {
      assert.equal(isOpenableAddress(url), false, url);
    }
  });

  test('a refused address rejects with the message and opens nothing', async () => {
    const opened = [];
    globalThis.window = { open: (...args) => opened.push(args), __FIGURARIUM__: { kind: 'http', invoke() {}, plugin() {} } };
    await assert.rejects(openUrl('javascript:alert(1)'), (error) => error === 'Only http, https, mailto and tel addresses can be opened');
    await openUrl('https://example.org/download');
    assert.deepEqual(opened, [['https://example.org/download', '_blank', 'noopener,noreferrer']]);
  });
});

describe('the host global', () => {
  test('without it the page is in demo mode and calls reject with a string', async () => {
    assert.equal(hasBridge(), false);
    assert.equal(hostKind(), null);
    assert.deepEqual(serviceSettings(), DEFAULT_SERVICE_SETTINGS);
    await assert.rejects(invoke('get_root_folder'), (error) => typeof error === 'string');
  });

  test('settings come from the host, with defaults for what it leaves out', () => {
    withHost({ kind: 'http', invoke() {}, plugin() {}, settings: { updateUrl: 'http://127.0.0.1:1/u.json', diceBearApiHost: '' } });
    assert.deepEqual(serviceSettings(), { ...DEFAULT_SERVICE_SETTINGS, updateUrl: 'http://127.0.0.1:1/u.json' });
    assert.equal(hostKind(), 'http');
  });

  test('invoke passes the name and arguments and the host error string through unchanged', async () => {
    const calls = [];
    withHost({
      kind: 'desktop',
      invoke: (name, args) => {
        calls.push([name, args]);
        return Promise.reject('Command update_meta not found');
      },
      plugin() {},
    });
    await assert.rejects(invoke('update_meta', { a: 1 }), (error) => error === 'Command update_meta not found');
    assert.deepEqual(calls, [['update_meta', { a: 1 }]]);
  });

  test('uploads hand each file to the host on its own, as it is, and add up the reports', async () => {
    const calls = [];
    withHost({
      kind: 'http',
      invoke() {},
      plugin() {},
      upload: async (folder, name, blob) => {
        calls.push([folder, name, blob]);
        if (name === '_meta.json') {
          throw 'Refused file name "_meta.json"';
        }
        const renamed = name === 'a.png' ? [{ from: 'a.png', to: 'a (2).png' }] : [];
        return { copied: 1, renamed, skipped: [] };
      },
    });
    const files = [{ name: 'a.png' }, { name: '_meta.json' }, { name: 'b.png' }];
    assert.deepEqual(await uploadFiles('/lib/Characters/Ann/Angles', files), {
      copied: 2,
      renamed: [{ from: 'a.png', to: 'a (2).png' }],
      skipped: [{ name: '_meta.json', reason: 'Refused file name "_meta.json"' }],
    });
    assert.deepEqual(calls, [
      ['/lib/Characters/Ann/Angles', 'a.png', files[0]],
      ['/lib/Characters/Ann/Angles', '_meta.json', files[1]],
      ['/lib/Characters/Ann/Angles', 'b.png', files[2]],
    ]);
  });

  test('an upload that cannot reach the host ends the drop', async () => {
    withHost({
      kind: 'http',
      invoke() {},
      plugin() {},
      upload: async () => {
        throw new Error('unreachable');
      },
    });
    await assert.rejects(uploadFiles('/lib/x', [{ name: 'a.png' }]), /unreachable/);
  });
});

describe('the in-page picker list', () => {
  const listing = {
    path: '/home/u',
    parent: '/home',
    entries: [
      { name: 'Library', isDirectory: true },
      { name: 'take.MP3', isDirectory: false },
      { name: 'notes.txt', isDirectory: false },
      { name: 'mp3', isDirectory: false },
    ],
  };

  test('a folder picker shows the way up and the folders only', () => {
    assert.deepEqual(pickerRows(listing, 'folder', []).map((row) => [row.kind, row.path]), [
      ['parent', '/home'],
      ['folder', '/home/u/Library'],
    ]);
  });

  test('a file picker adds the files its filter lets through, by extension in any case', () => {
    assert.deepEqual(pickerRows(listing, 'file', ['mp3', '.wav']).map((row) => row.name), ['..', 'Library', 'take.MP3']);
    assert.deepEqual(pickerRows({ path: '/', parent: null, entries: listing.entries }, 'file', []).map((row) => row.path),
      ['/Library', '/take.MP3', '/notes.txt', '/mp3']);
    assert.equal(matchesExtensions('.mp3', ['mp3']), false);
  });
});
