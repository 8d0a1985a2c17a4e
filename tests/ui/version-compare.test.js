import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { isNewerVersion } from '../../ui/updates/version-compare.js';

describe('isNewerVersion', () => {
  const cases = [
    // [latest, current, newer?, why]
    ['0.1.1', '0.1.0', true, 'a higher patch'],
    ['0.10.0', '0.9.9', true, 'parts compare as numbers, not text'],
    ['0.9.9', '0.10.0', false, 'a lower minor as a number'],
    ['0.1', '0.1.0', false, 'a missing part counts as 0'],
    ['0.1.0', '0.1', false, 'equal with the shorter one current'],
    ['0.1.0.1', '0.1', true, 'a longer version with a non-zero tail'],
    ['1.0', '0.1.0', true, 'a higher major wins whatever follows'],
    ['0.2.0', '0.2.0', false, 'the same version'],
    ['0.1.0-beta', '0.1.0', false, 'a tagged part is not a number and counts as 0'],
    ['0.2.0-beta', '0.1.9', true, 'only the tagged part counts as 0'],
    ['1.x.0', '1.0.1', false, 'a word counts as 0'],
    ['', '0.2.0', false, 'an empty version is never newer'],
    ['0.3.0', '', true, 'against an empty current version'],
  ];
  for (const [latest, current, expected, why] of cases) {
    test(`${latest || '""'} against ${current || '""'}: ${why}`, () => {
      assert.equal(isNewerVersion(latest, current), expected);
    });
  }
});
