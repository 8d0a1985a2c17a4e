import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { libraryTags, tagCounts } from '../../ui/organise/library-tags.js';

const ITEMS = [
  { tags: ['Villain', 'sci fi'] },
  { tags: ['villain', 'VILLAIN', 'Bösewicht'] },
  { tags: ['Sci Fi', 'boesewicht', 42, ' '] },
  { tags: 'not a list' },
  {},
  null,
];

describe('the tags of a library', () => {
  test('each tag once, as first written, case and accents aside, sorted for the language', () => {
    assert.deepEqual(libraryTags(ITEMS, 'de'), ['boesewicht', 'Bösewicht', 'sci fi', 'Villain']);
  });

  test('counts items, not mentions: an item naming a tag twice counts once', () => {
    assert.deepEqual(tagCounts(ITEMS), [
      { tag: 'Villain', count: 2 },
      { tag: 'sci fi', count: 2 },
      { tag: 'Bösewicht', count: 1 },
      { tag: 'boesewicht', count: 1 },
    ]);
  });
});
