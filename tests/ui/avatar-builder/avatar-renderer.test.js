import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { resolveObjectURL } from 'node:buffer';

import {
  Avatar,
  AvatarRenderer,
  DiceBearMappings,
  HairColor,
  SkinColor,
} from '../../../ui/lib/avatar-builder/index.js';
import { DEFAULT_DICEBEAR_HOST } from '../../../ui/lib/avatar-builder/avatar-renderer.js';

function queryOf(url) {
  return new URL(url).searchParams;
}

function queryEntries(url) {
  return [...queryOf(url).entries()];
}

describe('preview address', () => {
  test('the default avatar at 300 px in SVG, parameters in their fixed order', () => {
    assert.equal(
      AvatarRenderer.toUrl(new Avatar(), { size: 300, format: 'svg' }),
      'https://api.dicebear.com/9.x/adventurer/svg?size=300&backgroundColor=B1E2FF&skinColor=ecad80'
        + '&hair=short05&hairProbability=100&hairColor=6a4e35&eyes=variant01&eyebrows=variant01&mouth=variant01'
        + '&glassesProbability=0&featuresProbability=0&earringsProbability=0',
    );
  });

  test('size defaults to 256 and format to SVG; PNG and the SVG shorthand differ only in format', () => {
    const avatar = new Avatar({ hairStyle: 'bob' });
    const url = AvatarRenderer.toUrl(avatar);
    assert.match(url, /\/9\.x\/adventurer\/svg\?size=256&/);
    assert.equal(AvatarRenderer.toDataUrl(avatar), url);
    assert.equal(AvatarRenderer.toPngUrl(avatar, 64), AvatarRenderer.toUrl(avatar, { size: 64, format: 'png' }));
    assert.match(AvatarRenderer.toPngUrl(avatar, 64), /\/9\.x\/adventurer\/png\?size=64&/);
  });

  test('the background colour keeps its stored case and shows only on a coloured disc', () => {
    const cases = [
      [{ style: 'circle', backgroundColor: '#ffb6c1' }, 'ffb6c1'],
      [{ style: 'transparent', backgroundColor: '#FFB6C1' }, null],
      [{ style: 'circle', backgroundColor: 'transparent' }, null],
    ];
    for (const [fields, expected] of cases) {
      assert.equal(queryOf(AvatarRenderer.toUrl(new Avatar(fields))).get('backgroundColor'), expected, JSON.stringify(fields));
    }
  });

  test('a bald avatar gets hair probability 0 and neither hair nor hair colour', () => {
    const entries = queryEntries(AvatarRenderer.toUrl(new Avatar({ hairStyle: 'bald' })));
    const names = entries.map(([name]) => name);
    assert.deepEqual(names, ['size', 'backgroundColor', 'skinColor', 'hairProbability', 'eyes', 'eyebrows', 'mouth',
      'glassesProbability', 'featuresProbability', 'earringsProbability']);
    assert.equal(queryOf(AvatarRenderer.toUrl(new Avatar({ hairStyle: 'bald' }))).get('hairProbability'), '0');
  });

  test('hair styles map by group, unknown styles fall back to short05', () => {
    const cases = [
      ['buzzcut', 'short01'],
      ['mohawk', 'short11'],
      ['mediumStraight', 'short12'],
      ['shaggy', 'short18'],
      ['longStraight', 'long01'],
      ['bun', 'long08'],
      ['curtainBangs', 'long23'],
      ['mullet', 'short05'],
      ['', 'short05'],
    ];
    for (const [hairStyle, hair] of cases) {
      assert.equal(queryOf(AvatarRenderer.toUrl(new Avatar({ hairStyle }))).get('hair'), hair, hairStyle);
    }
  });

  test('eyes, eyebrows and mouth follow their enumeration order; unknown values give variant01', () => {
    const cases = [
      [{ eyeType: 'hearts' }, 'eyes', 'variant15'],
      [{ eyeType: 'happy' }, 'eyes', 'variant02'],
      [{ eyeType: 'starry' }, 'eyes', 'variant01'],
      [{ eyebrowType: 'unibrow' }, 'eyebrows', 'variant10'],
      [{ eyebrowType: 'bushy' }, 'eyebrows', 'variant01'],
      [{ mouthType: 'tongueOut' }, 'mouth', 'variant12'],
      [{ mouthType: 'beak' }, 'mouth', 'variant01'],
    ];
    for (const [fields, option, expected] of cases) {
      assert.equal(queryOf(AvatarRenderer.toUrl(new Avatar(fields))).get(option), expected, JSON.stringify(fields));
    }
  });

  test('accessories draw the nearest glasses or none', () => {
    const cases = [
      ['none', null, '0'],
      ['glassesRound', 'variant01', '100'],
      ['sunglasses', 'variant05', '100'],
      ['monocle', 'variant01', '100'],
      ['readingGlasses', 'variant02', '100'],
      ['eyepatch', null, '0'],
      ['goggles', null, '0'],
    ];
    for (const [accessoryType, glasses, probability] of cases) {
      const query = queryOf(AvatarRenderer.toUrl(new Avatar({ accessoryType })));
      assert.equal(query.get('glasses'), glasses, accessoryType);
      assert.equal(query.get('glassesProbability'), probability, accessoryType);
    }
  });

  test('facial features and moustaches make one comma-joined feature list', () => {
    const cases = [
      [{ facialFeatures: 'frecklesHeavy', facialHairType: 'handlebar' }, 'freckles%2Cmustache', '100'],
      [{ facialFeatures: 'moles' }, 'birthmark', '100'],
      [{ facialFeatures: 'beautyMark', facialHairType: 'mustache' }, 'birthmark%2Cmustache', '100'],
      [{ facialFeatures: 'blush' }, 'blush', '100'],
      [{ facialHairType: 'mustache' }, 'mustache', '100'],
      [{ facialHairType: 'fullBeard' }, null, '0'],
      [{ facialFeatures: 'scarEye' }, null, '0'],
      [{ facialFeatures: '' }, null, '0'],
    ];
    for (const [fields, features, probability] of cases) {
      const url = AvatarRenderer.toUrl(new Avatar(fields));
      const raw = url.match(/[?&]features=([^&]*)/)?.[1] ?? null;
      assert.equal(raw, features, JSON.stringify(fields));
      assert.equal(queryOf(url).get('featuresProbability'), probability, JSON.stringify(fields));
    }
  });

  test('earrings never show', () => {
    const query = queryOf(AvatarRenderer.toUrl(new Avatar({ earrings: 'hoopsLarge' })));
    assert.equal(query.get('earringsProbability'), '0');
    assert.equal(query.get('earrings'), null);
  });

  test('texts from outside are form-encoded, never spliced into the address', () => {
    const url = AvatarRenderer.toUrl(new Avatar({ backgroundColor: '#fff&size=9999#x y' }));
    const query = queryOf(url);
    assert.deepEqual(query.getAll('size'), ['256']);
    assert.equal(query.get('backgroundColor'), 'fff&size=9999#x y');
  });
});

describe('colour matching', () => {
  const SKIN = [
    [['PORCELAIN', 'FAIR', 'PALE_BLUE', 'PALE_GREEN', 'PALE_PURPLE', 'GOLD', 'SILVER'], 'f2d3b1'],
    [['LIGHT', 'MEDIUM', 'OLIVE', 'GREY'], 'ecad80'],
    [['TAN', 'BROWN'], '9e5622'],
    [['DARK_BROWN', 'DEEP'], '763900'],
  ];
  for (const [keys, expected] of SKIN) {
    test(`skin ${keys.join(', ')} resolve to ${expected}`, () => {
      for (const key of keys) {
        assert.equal(queryOf(AvatarRenderer.toUrl(new Avatar({ skinColor: SkinColor[key] }))).get('skinColor'), expected, key);
      }
    });
  }

  test('hair colours resolve to themselves except six', () => {
    const moved = { SILVER: 'afafaf', LAVENDER: 'afafaf', WHITE: 'e5d7a3', TEAL: '3eac2c', ROSE_GOLD: 'dba3be', FIRE_RED: 'ab2a18' };
    for (const [key, value] of Object.entries(HairColor)) {
      const expected = moved[key] ?? value.slice(1);
      assert.equal(AvatarRenderer.findClosestColor(value, DiceBearMappings.hairColors), expected, key);
    }
  });

  test('an exact match ignores letter case and returns the list entry', () => {
    assert.equal(AvatarRenderer.findClosestColor('#ECAD80', DiceBearMappings.skinColors), 'ecad80');
    assert.equal(AvatarRenderer.findClosestColor('ECAD80', ['ECAD80']), 'ECAD80');
  });

  test('on equal distance the earlier entry wins', () => {
    assert.equal(AvatarRenderer.findClosestColor('#000000', ['0a0000', '000a00', '00000a']), '0a0000');
    assert.equal(AvatarRenderer.findClosestColor('#000000', ['100000', '000a00', '00000a']), '000a00');
  });

  test('unreadable colours resolve to the first entry', () => {
    for (const color of ['transparent', '#abc', '#12345', 'chartreuse', '', '#zz0000']) {
      assert.equal(AvatarRenderer.findClosestColor(color, DiceBearMappings.skinColors), 'f2d3b1', color);
    }
  });
});

describe('DiceBear reference lists', () => {
  test('variant lists are zero-padded and complete', () => {
    const cases = [
      ['hairShort', 'short', 19],
      ['hairLong', 'long', 26],
      ['eyes', 'variant', 26],
      ['eyebrows', 'variant', 15],
      ['mouth', 'variant', 30],
      ['glasses', 'variant', 5],
      ['earrings', 'variant', 6],
    ];
    for (const [list, prefix, count] of cases) {
      const values = DiceBearMappings[list];
      assert.equal(values.length, count, list);
      assert.equal(values[0], `${prefix}01`, list);
      assert.equal(values.at(-1), `${prefix}${String(count).padStart(2, '0')}`, list);
    }
    assert.deepEqual(DiceBearMappings.skinColors, ['f2d3b1', 'ecad80', '9e5622', '763900']);
    assert.equal(DiceBearMappings.hairColors.length, 14);
  });
});

describe('service host setting', () => {
  after(() => AvatarRenderer.setApiHost(DEFAULT_DICEBEAR_HOST));

  test('the host can be pointed elsewhere; a trailing slash is not doubled', () => {
    assert.equal(AvatarRenderer.getApiHost(), 'https://api.dicebear.com');
    AvatarRenderer.setApiHost('http://127.0.0.1:8123/');
    assert.match(AvatarRenderer.toUrl(new Avatar()), /^http:\/\/127\.0\.0\.1:8123\/9\.x\/adventurer\/svg\?size=256&/);
  });
});

// A stand-in for the page's document that records downloads.
function installFakeDocument(t) {
  const downloads = [];
  const body = new Set();
  const fakeDocument = {
    createElement(tag) {
      assert.equal(tag, 'a');
      return {
        href: '',
        download: '',
        click() {
          assert.ok(body.has(this), 'the link is in the document when activated');
          const blob = this.href.startsWith('blob:') ? resolveObjectURL(this.href) : null;
          downloads.push({ href: this.href, name: this.download, blob });
        },
      };
    },
    body: {
      appendChild: (node) => body.add(node),
      removeChild: (node) => body.delete(node),
    },
  };
  globalThis.document = fakeDocument;
  t.after(() => {
    delete globalThis.document;
  });
  return { downloads, body };
}

describe('fetching and downloading', () => {
  const SVG = '<svg xmlns="http://www.w3.org/2000/svg"/>';
  let server;
  let requests;
  let status;

  before(async () => {
    requests = [];
    server = http.createServer((request, response) => {
      requests.push(request.url);
      response.writeHead(status, { 'Content-Type': 'image/svg+xml' });
      response.end(status === 200 ? SVG : 'nope');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    AvatarRenderer.setApiHost(`http://127.0.0.1:${server.address().port}`);
  });

  after(async () => {
    AvatarRenderer.setApiHost(DEFAULT_DICEBEAR_HOST);
    await new Promise((resolve) => server.close(resolve));
  });

  test('fetchSvg yields the body of a successful answer', async () => {
    status = 200;
    requests.length = 0;
    assert.equal(await AvatarRenderer.fetchSvg(new Avatar(), 128), SVG);
    assert.equal(requests.length, 1);
    assert.match(requests[0], /^\/9\.x\/adventurer\/svg\?size=128&/);
  });

  test('fetchSvg fails with the status code outside 200-299', async () => {
    for (const code of [404, 500, 302]) {
      status = code;
      await assert.rejects(AvatarRenderer.fetchSvg(new Avatar()), { message: `Failed to fetch avatar: ${code}` });
    }
  });

  test('download with its defaults saves avatar.png at 512 px without fetching', async (t) => {
    const { downloads, body } = installFakeDocument(t);
    requests.length = 0;
    await AvatarRenderer.download(new Avatar());
    assert.equal(downloads.length, 1);
    assert.equal(downloads[0].name, 'avatar.png');
    assert.match(downloads[0].href, /\/9\.x\/adventurer\/png\?size=512&/);
    assert.equal(body.size, 0, 'the link is removed again');
    assert.equal(requests.length, 0);
  });

  test('an SVG download saves the fetched text and releases its temporary address', async (t) => {
    const { downloads } = installFakeDocument(t);
    status = 200;
    await AvatarRenderer.download(new Avatar(), 'hero', 'svg', 64);
    assert.equal(downloads.length, 1);
    assert.equal(downloads[0].name, 'hero.svg');
    assert.equal(downloads[0].blob.type, 'image/svg+xml');
    assert.equal(await downloads[0].blob.text(), SVG);
    assert.equal(resolveObjectURL(downloads[0].href), undefined);
  });

  test('a failed SVG fetch starts no download', async (t) => {
    const { downloads } = installFakeDocument(t);
    status = 503;
    await assert.rejects(AvatarRenderer.download(new Avatar(), 'hero', 'svg'), { message: 'Failed to fetch avatar: 503' });
    assert.equal(downloads.length, 0);
  });
});

describe('drawing into a canvas', () => {
  // A stand-in for the page's Image that loads or fails as told.
  function installFakeImage(t, outcome) {
    const images = [];
    globalThis.Image = class {
      constructor() {
        images.push(this);
      }

      set src(url) {
        this.url = url;
        queueMicrotask(() => (outcome === 'load' ? this.onload() : this.onerror(new Error('load failed'))));
      }
    };
    t.after(() => {
      delete globalThis.Image;
    });
    return images;
  }

  function fakeCanvas() {
    const draws = [];
    return {
      width: 1,
      height: 1,
      draws,
      getContext: (kind) => ({ drawImage: (...args) => draws.push([kind, ...args]) }),
    };
  }

  test('loads the PNG anonymously and draws it scaled to size', async (t) => {
    const images = installFakeImage(t, 'load');
    const canvas = fakeCanvas();
    await AvatarRenderer.toCanvas(new Avatar(), canvas, 96);
    assert.equal(images[0].crossOrigin, 'anonymous');
    assert.match(images[0].url, /\/9\.x\/adventurer\/png\?size=96&/);
    assert.equal(canvas.width, 96);
    assert.equal(canvas.height, 96);
    assert.deepEqual(canvas.draws, [['2d', images[0], 0, 0, 96, 96]]);
  });

  test('a failed load fails with its error and leaves the canvas as it was', async (t) => {
    installFakeImage(t, 'error');
    const canvas = fakeCanvas();
    await assert.rejects(AvatarRenderer.toCanvas(new Avatar(), canvas), { message: 'load failed' });
    assert.equal(canvas.width, 1);
    assert.deepEqual(canvas.draws, []);
  });
});

describe('seed', () => {
  test('up to 13 base-36 digits', () => {
    for (let i = 0; i < 100; i += 1) {
      assert.match(AvatarRenderer.generateSeed(), /^[0-9a-z]{0,13}$/);
    }
  });
});
