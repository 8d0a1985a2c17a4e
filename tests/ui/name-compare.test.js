import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { nameComparison, plainDifference } from '../../ui/shared/name-compare.js';
import { seededRandom } from '../../bench/seeded-random.mjs';

const sign = (value) => Math.sign(value);

describe('comparing names without asking the collator', () => {
  const collator = new Intl.Collator('en', { numeric: true });
  const cases = [
    // [a, b, why]
    ['Item 2', 'Item 10', 'numbers by value'],
    ['Item 10', 'Item 9', 'a longer number is larger'],
    ['Item 007', 'Item 8', 'leading zeros do not count'],
    ['Item 007', 'Item 7', 'equal values are left to the collator'],
    ['apple', 'Banana', 'letters whatever their case'],
    ['apple', 'Apple', 'the same letter in another case is left to the collator'],
    ['Émile', 'Emma', 'an accented letter is left to the collator'],
    ['Ann', 'Anna', 'a name that is the start of another'],
    ['Ann 2', 'Anna', 'a blank before a letter'],
    ['Dodo 00195', 'Dodoka 00250', 'a blank before a letter, numbers after'],
    ['x 5', 'x5', 'a blank before a digit'],
    ['x0 ', 'x00', 'a blank where a number of the same value goes on is left to the collator'],
    ['x1 b', 'x10a', 'a blank where a number goes on to a larger one'],
    ['Ann', 'Ann 2', 'a name that goes on with a blank'],
    ['Item 1', 'Item 10', 'a number that goes on'],
    ['Item 0', 'Item 00', 'zeros that go on are left to the collator'],
    ['Item 0', 'Item 01', 'a zero that goes on to a larger number'],
    ['Item 7', 'Item 7b', 'a letter after the same number'],
    ['Ann', 'Ann\u0301', 'a combining mark that goes on is left to the collator'],
    ['ab', 'a\u200bc', 'an ignorable character where they differ'],
    ['x1a', 'x1b', 'letters after the same number'],
    ['x1.5', 'x1.10', 'numbers after a point'],
    ['Straße', 'Strasse', 'ß and ss'],
  ];
  for (const [a, b, why] of cases) {
    test(`${why}: "${a}" and "${b}" order as the collator does`, () => {
      const quick = plainDifference(a, b);
      if (quick !== null) {
        assert.equal(sign(quick), sign(collator.compare(a, b)));
      }
      assert.equal(sign(nameComparison(collator)(a, b)), sign(collator.compare(a, b)));
      assert.equal(sign(nameComparison(collator)(b, a)), sign(collator.compare(b, a)));
    });
  }

  test('every decided pair of many random names agrees with the collator, in English and German', () => {
    const random = seededRandom(13);
    const pieces = ['a', 'B', 'c', 'é', 'É', 'ß', 'ss', 'æ', 'ø', 'ñ', 'z', 'Z', ' ', '-', '_', '.', '0', '1', '2', '9', '10', '007', 'İ', 'ı', '\u0301', '\u200b', 'Ω', '中'];
    const makeName = () => Array.from({ length: 1 + Math.floor(random() * 6) }, () => pieces[Math.floor(random() * pieces.length)]).join('');
    const names = Array.from({ length: 3000 }, makeName);
    for (const language of ['en', 'de']) {
      const languageCollator = new Intl.Collator(language, { numeric: true });
      const compare = nameComparison(languageCollator);
      for (let index = 0; index + 1 < names.length; index += 1) {
        const [a, b] = [names[index], names[(index * 7 + 1) % names.length]];
        assert.equal(sign(compare(a, b)), sign(languageCollator.compare(a, b)), `${language}: "${a}" vs "${b}"`);
      }
      assert.deepEqual([...names].sort(compare), [...names].sort((a, b) => languageCollator.compare(a, b)));
    }
  });

  test('a language with letters of its own always asks the collator', () => {
    const danish = new Intl.Collator('da', { numeric: true });
    // Danish sorts "aa" after "z".
    assert.ok(nameComparison(danish)('aa', 'zz') > 0);
  });
});
