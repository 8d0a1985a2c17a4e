import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  cardMarkup,
  cardsMarkup,
  galleryMarkup,
  newItemCardMarkup,
  tagsMarkup,
  thumbnailsMarkup,
  videoListMarkup,
  foundationGalleryMarkup,
  recordingsMarkup,
  titleParts,
} from '../../../ui/shared/markup.js';
import { HOSTILE_NAMES } from './hostile-names.js';

const imageSrc = (url) => `/asset/${url.slice('asset://localhost/'.length)}`;

// The only tags and attributes the builders may produce; anything else means a
// library text escaped its place.
const OWN_TAGS = new Set(['div', 'span', 'img', 'h3', 'p', 'button', 'input', 'audio']);
const OWN_ATTRIBUTES = /^(class|data-[a-z]+|src|alt|loading|decoding|role|tabindex|type|min|max|step|value|aria-label|preload)$/;
const WELL_FORMED_TAG = /<([a-z0-9]+)((?:\s[a-z-]+="[^"]*")*)>|<\/([a-z0-9]+)>/g;

function tagsIn(markup) {
  return Array.from(markup.matchAll(WELL_FORMED_TAG), (match) => match[1] ?? match[3]);
}

// Checks that the markup is only our own well-formed tags around text that
// holds no markup character.
function assertOnlyOwnMarkup(markup) {
  for (const match of markup.matchAll(WELL_FORMED_TAG)) {
    const tag = match[1] ?? match[3];
    assert.ok(OWN_TAGS.has(tag), `unexpected <${tag}> in ${markup}`);
    for (const [, name] of (match[2] ?? '').matchAll(/\s([a-z-]+)="/g)) {
      assert.match(name, OWN_ATTRIBUTES, markup);
    }
  }
  const text = markup.replace(WELL_FORMED_TAG, '');
  assert.doesNotMatch(text, /[<>]/, `stray markup in ${markup}`);
}

describe('cards', () => {
  test('a long title gives way before its last word, when that word is short', () => {
    const cases = [
      ['Vicki', ['Vicki', '']],
      ['Figure 00042', ['Figure', ' 00042']],
      ['Sommer in Ålesund – Teil 2', ['Sommer in Ålesund – Teil', ' 2']],
      ['Captain von Übersee-Kattenstroth', ['Captain von Übersee-Kattenstroth', '']],
      ['trailing ', ['trailing ', '']],
    ];
    for (const [name, parts] of cases) {
      assert.deepEqual(titleParts(name), parts, name);
    }
  });

  test('a card with a hero image: lazy image, name, prompt preview', () => {
    const item = { name: 'Vicki', shortPrompt: 'red hair', heroImage: 'asset://localhost/%2Fl%2Fv.png' };
    assert.equal(
      cardMarkup(item, imageSrc),
      '<div class="card" data-name="Vicki">' +
        '<img class="card-image" src="/asset/%2Fl%2Fv.png" alt="Vicki" loading="lazy" decoding="async">' +
        '<div class="card-body"><h3 class="card-title"><span class="card-title-head">Vicki</span><span class="card-title-tail"></span></h3><p class="card-subtitle">red hair...</p>' +
        '<p class="card-facts"></p></div></div>',
    );
  });

  test('the facts under the prompt are escaped text with a spoken label', () => {
    const markup = cardMarkup({ name: 'Vicki', heroImage: null }, imageSrc, null, '👤', [
      { text: '🖼 12', label: '12 images' },
      { text: '<b>"x"</b>', label: '"><script>' },
    ]);
    assert.match(
      markup,
      /<p class="card-facts"><span class="card-fact" aria-label="12 images">🖼 12<\/span><span class="card-fact" aria-label="&quot;&gt;&lt;script&gt;">&lt;b&gt;&quot;x&quot;&lt;\/b&gt;<\/span><\/p>/,
    );
  });

  test('a card and a strip thumbnail carry the further Foundation images, to be shown should the hero be unreadable', () => {
    const item = { name: 'Vicki', heroImage: 'asset://localhost/%2Fa.png', foundation: ['asset://localhost/%2Fb.png', 'asset://localhost/%2Fc%22.png'] };
    assert.match(cardMarkup(item, imageSrc), /<img class="card-image" src="\/asset\/%2Fa.png" alt="Vicki" data-fallbacks="\/asset\/%2Fb.png\n\/asset\/%2Fc%22.png"/);
    // A project's card shows another item's picture: nothing of its own to fall back to.
    assert.doesNotMatch(cardMarkup(item, imageSrc, 'asset://localhost/%2Fshot.png'), /data-fallbacks/);
    assert.doesNotMatch(cardMarkup({ ...item, foundation: [] }, imageSrc), /data-fallbacks/);
    assert.match(thumbnailsMarkup([item], 'personen', null, imageSrc), /<img src="\/asset\/%2Fa.png" alt="Vicki" data-fallbacks="\/asset\/%2Fb.png\n/);
  });

  test('without a hero image the card shows the placeholder, on every kind', () => {
    const markup = cardMarkup({ name: 'Kapella', heroImage: null }, imageSrc);
    assert.match(markup, /<div class="card-image placeholder">👤<\/div>/);
    assert.match(markup, /<p class="card-subtitle"><\/p>/);
    assert.doesNotMatch(markup, /<img/);
  });

  test('a card may show another picture than a hero, or another sign without one', () => {
    const project = { name: 'Film', heroImage: null };
    assert.match(
      cardMarkup(project, imageSrc, 'asset://localhost/%2Fp%2Fs.png', '🎬'),
      /<img class="card-image" src="\/asset\/%2Fp%2Fs.png" alt="Film"/,
    );
    assert.match(cardMarkup(project, imageSrc, null, '🎬'), /<div class="card-image placeholder">🎬<\/div>/);
  });

  test('the new-item card comes last with its label', () => {
    const markup = cardsMarkup([{ name: 'A' }, { name: 'B' }], 'New Location', imageSrc);
    assert.ok(markup.endsWith(newItemCardMarkup('New Location')));
    assert.equal(
      newItemCardMarkup('New Location'),
      '<div class="card add-new" data-action="add"><span class="icon">+</span><span>New Location</span></div>',
    );
    assert.equal(cardsMarkup([], 'New Project', imageSrc), newItemCardMarkup('New Project'));
  });
});

describe('galleries, videos, tags and thumbnails', () => {
  test('gallery tiles number their images from 1 and index them from 0', () => {
    const markup = galleryMarkup(['asset://localhost/%2Fa.png', 'asset://localhost/%2Fb.png'], imageSrc, 'none');
    assert.match(markup, /^<div class="gallery-item" data-index="0"><img src="\/asset\/%2Fa.png" alt="Image 1"/);
    assert.match(markup, /<div class="gallery-item" data-index="1"><img src="\/asset\/%2Fb.png" alt="Image 2"/);
    assert.equal(galleryMarkup([], imageSrc, 'No images available'), '<p class="empty-state">No images available</p>');
  });

  test('video tiles show the file name, index their video and take the focus; an empty list its text', () => {
    const markup = videoListMarkup(['intro.mp4', 'b.mov'], 'x');
    assert.match(markup, /🎬<\/span><span class="video-tile-name">intro.mp4<\/span>/);
    assert.match(markup, /<div class="gallery-item video-tile" data-index="1" role="button" tabindex="0">/);
    assert.equal(videoListMarkup([], 'No videos available'), '<p class="empty-state">No videos available</p>');
  });

  test('a video tile with an address shows the first frame, loading only the metadata, its address escaped', () => {
    const markup = videoListMarkup(['a "b".webm'], 'x', (name) => `/media/${name}?x=1&y=2`);
    assert.match(
      markup,
      /<video class="video-tile-frame" src="\/media\/a &quot;b&quot;\.webm\?x=1&amp;y=2" preload="metadata" muted playsinline tabindex="-1" aria-hidden="true"><\/video>/,
    );
    assert.doesNotMatch(videoListMarkup(['a.webm'], 'x'), /<video/);
  });

  test('the foundation gallery marks its first image as the hero and offers the others as hero', () => {
    const texts = { empty: 'No images', hero: 'Hero', setAsHero: 'Set as hero' };
    const markup = foundationGalleryMarkup(['asset://localhost/%2Fh.png', 'asset://localhost/%2Fa.png', 'asset://localhost/%2Fb.png'], imageSrc, texts);
    assert.equal((markup.match(/class="hero-mark"/g) ?? []).length, 1);
    assert.match(markup, /^<div class="gallery-item foundation-tile is-hero" data-index="0"><img src="\/asset\/%2Fh.png"[^>]*><span class="hero-mark">Hero<\/span><\/div>/);
    assert.deepEqual(
      Array.from(markup.matchAll(/<button type="button" class="set-hero-btn" data-index="(\d)">Set as hero<\/button>/g), (match) => match[1]),
      ['1', '2'],
    );
    assert.equal(foundationGalleryMarkup([], imageSrc, texts), '<p class="empty-state">No images</p>');
  });

  test('recordings: one player each with its controls, the named one marked, an empty list its text', () => {
    const texts = { empty: 'No recordings yet', named: 'Voice sheet', position: 'Playback position' };
    const markup = recordingsMarkup(
      [
        { name: 'a.wav', src: '/asset/%2Fa.wav', named: false },
        { name: 'foundation.mp3', src: '/asset/%2Ffoundation.mp3', named: true },
      ],
      texts,
    );
    assert.equal((markup.match(/<audio class="recording-audio" preload="metadata" src="[^"]+"><\/audio>/g) ?? []).length, 2);
    assert.equal((markup.match(/class="recording-play-btn/g) ?? []).length, 2);
    assert.equal((markup.match(/<input type="range" class="recording-progress/g) ?? []).length, 2);
    assert.match(markup, /<div class="recording-row is-named" data-index="1">.*<span class="recording-name">foundation.mp3<\/span><span class="recording-mark">Voice sheet<\/span>/);
    assert.doesNotMatch(markup, /data-index="0">[^]*recording-mark[^]*data-index="1"/);
    assert.equal(recordingsMarkup([], texts), '<p class="empty-state">No recordings yet</p>');
    assert.doesNotMatch(markup, /recording-trash-btn/);
    const withTrash = recordingsMarkup([{ name: 'a.wav', src: '/asset/%2Fa.wav', named: false }], { ...texts, trash: 'Move to Trash' });
    assert.match(withTrash, /<button type="button" class="recording-trash-btn[^"]*">Move to Trash<\/button>/);
  });

  test('tags carry name and kind; an empty list shows its text in a span', () => {
    assert.equal(
      tagsMarkup(['Vicki'], 'personen', 'None'),
      '<span class="tag" data-name="Vicki" data-type="personen">Vicki</span>',
    );
    assert.equal(tagsMarkup([], 'orte', 'None'), '<span class="empty-state">None</span>');
  });

  test('thumbnails mark the shown item and use the kind placeholder', () => {
    const items = [{ name: 'A', heroImage: 'asset://localhost/%2Fa.png' }, { name: 'B', heroImage: null }];
    const markup = thumbnailsMarkup(items, 'orte', 'B', imageSrc);
    assert.match(markup, /<div class="pane-thumbnail" data-name="A" data-type="orte"><img src="\/asset\/%2Fa.png" alt="A"/);
    assert.match(markup, /<div class="pane-thumbnail active" data-name="B" data-type="orte"><div class="placeholder">📍<\/div>/);
  });
});

describe('hostile library texts', () => {
  const hostileUrl = 'asset://localhost/%2Fx"><img src=x onerror=alert(1)>';

  test('names, prompts, file names and URLs never add a tag or an attribute', () => {
    const items = HOSTILE_NAMES.map((name) => ({ name, shortPrompt: name, heroImage: hostileUrl }));
    const outputs = [
      cardsMarkup(items, HOSTILE_NAMES[0], imageSrc),
      galleryMarkup([hostileUrl], imageSrc, HOSTILE_NAMES[1]),
      galleryMarkup([], imageSrc, HOSTILE_NAMES[1]),
      videoListMarkup(HOSTILE_NAMES, 'x'),
      foundationGalleryMarkup([hostileUrl, hostileUrl], imageSrc, { empty: 'x', hero: HOSTILE_NAMES[3], setAsHero: HOSTILE_NAMES[4] }),
      recordingsMarkup(
        HOSTILE_NAMES.map((name, index) => ({ name, src: hostileUrl, named: index === 0 })),
        { empty: 'x', named: HOSTILE_NAMES[5], position: HOSTILE_NAMES[1], trash: HOSTILE_NAMES[6] ?? HOSTILE_NAMES[0] },
      ),
      tagsMarkup(HOSTILE_NAMES, 'personen', 'x'),
      thumbnailsMarkup(items, 'personen', HOSTILE_NAMES[2], imageSrc),
    ];
    for (const markup of outputs) {
      assertOnlyOwnMarkup(markup);
    }
  });

  test('the count of own tags is the same for a hostile name and a plain one', () => {
    const plain = cardMarkup({ name: 'plain', shortPrompt: 'plain', heroImage: 'asset://localhost/p' }, imageSrc);
    for (const name of HOSTILE_NAMES) {
      const hostile = cardMarkup({ name, shortPrompt: name, heroImage: hostileUrl }, imageSrc);
      assert.deepEqual(tagsIn(hostile), tagsIn(plain), name);
    }
  });
});
