import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { DEFAULT_ROUTE, formatRoute, parseRoute, sameRoute } from '../../ui/navigation/route.js';

const HARD_NAMES = [
  'Vicki',
  'AC/DC',
  '100% Cotton',
  'Track #1',
  'Raumschiff Kapella',
  'Zoë & Émile',
  '東京タワー',
  '🐉 Drache',
  '..',
  '%2F',
  'a?b=c&d',
  ' leading and trailing ',
  '<script>alert(1)</script>',
];

describe('route round trip', () => {
  for (const name of HARD_NAMES) {
    test(`${JSON.stringify(name)} comes back as itself`, () => {
      for (const route of [
        { tab: 'personen', item: name, section: 'voice' },
        { tab: 'orte', item: name, section: 'shots' },
        { tab: 'projekte', item: name, section: null },
      ]) {
        const hash = formatRoute(route);
        assert.match(hash, /^#\/[a-z]+\/[^/#]+(\/[a-z]+)?$/u, 'the name is one segment of the hash');
        assert.deepEqual(parseRoute(hash), route);
      }
    });
  }
});

describe('reading routes', () => {
  const cases = [
    // [hash, expected route, why]
    ['', DEFAULT_ROUTE, 'no hash'],
    ['#', DEFAULT_ROUTE, 'an empty hash'],
    ['#/characters', { tab: 'personen', item: null, section: null }, 'the characters tab'],
    ['#/locations/', { tab: 'orte', item: null, section: null }, 'a tab with a trailing slash'],
    ['/projects', { tab: 'projekte', item: null, section: null }, 'without the hash sign'],
    ['#/characters/Vicki', { tab: 'personen', item: 'Vicki', section: 'foundation' }, 'an item opens on its foundation'],
    ['#/characters/Vicki/angles', { tab: 'personen', item: 'Vicki', section: 'angles' }, 'an item on a section'],
    ['#/characters/Zo%C3%AB', { tab: 'personen', item: 'Zoë', section: 'foundation' }, 'percent-encoded letters'],
    ['#/characters/Zoë', { tab: 'personen', item: 'Zoë', section: 'foundation' }, 'letters a user typed unencoded'],
    ['#/characters/Raumschiff Kapella', { tab: 'personen', item: 'Raumschiff Kapella', section: 'foundation' }, 'a raw blank'],
    ['#/projects/Film', { tab: 'projekte', item: 'Film', section: null }, 'a project'],
    ['#/projects/Film/shots', DEFAULT_ROUTE, 'a project has no sections'],
    ['#/locations/Moon/voice', DEFAULT_ROUTE, 'a location has no voice section'],
    ['#/characters/Vicki/gallery', DEFAULT_ROUTE, 'an unknown section'],
    ['#/characters/Vicki/angles/more', DEFAULT_ROUTE, 'too many parts'],
    ['#/characters//angles', DEFAULT_ROUTE, 'an empty name'],
    ['#/characters/%E0%A4%A', DEFAULT_ROUTE, 'a broken percent escape'],
    ['#/personen/Vicki', DEFAULT_ROUTE, 'the page kind names are not the address words'],
    ['#/constructor', DEFAULT_ROUTE, 'words of the object prototype are no tabs'],
    ['#characters', DEFAULT_ROUTE, 'no leading slash'],
    ['#/Characters', DEFAULT_ROUTE, 'tabs are lower case'],
  ];
  for (const [hash, expected, why] of cases) {
    test(`${JSON.stringify(hash)}: ${why}`, () => {
      assert.deepEqual(parseRoute(hash), expected);
    });
  }
});

describe('writing routes', () => {
  const cases = [
    // [route, hash, why]
    [{ tab: 'personen' }, '#/characters', 'a tab'],
    [{ tab: 'orte', item: null }, '#/locations', 'a tab without an item'],
    [{ tab: 'personen', item: 'Vicki' }, '#/characters/Vicki/foundation', 'an item without a section opens on the foundation'],
    [{ tab: 'orte', item: 'Moon', section: 'voice' }, '#/locations/Moon/foundation', 'a location cannot show voice'],
    [{ tab: 'projekte', item: 'Film', section: 'shots' }, '#/projects/Film', 'a project keeps no section'],
    [{ tab: 'nonsense', item: 'x' }, '#/characters', 'an unknown tab writes the default'],
    [{}, '#/characters', 'nothing at all'],
    [{ tab: 'personen', item: 'a\uD800b' }, '#/characters/a%EF%BF%BDb/foundation', 'a lone surrogate becomes U+FFFD instead of throwing'],
  ];
  for (const [route, hash, why] of cases) {
    test(why, () => {
      assert.equal(formatRoute(route), hash);
    });
  }
});

test('two routes are the same view when tab, item and section agree', () => {
  assert.equal(sameRoute(parseRoute('#/characters/Vicki'), { tab: 'personen', item: 'Vicki', section: 'foundation' }), true);
  assert.equal(sameRoute(parseRoute('#/characters'), { tab: 'personen' }), true);
  assert.equal(sameRoute(parseRoute('#/characters/Vicki/voice'), parseRoute('#/characters/Vicki')), false);
});

describe('a tab with its search in the address', () => {
  const cases = [
    // [route, hash, why]
    [{ tab: 'personen', item: null, section: null, query: 'tag:villain rating:>=4' }, '#/characters?q=tag:villain%20rating:>=4', 'the operators stay readable'],
    [{ tab: 'projekte', item: null, section: null, query: 'in:"Night Run" #1 & 100%' }, '#/projects?q=in:%22Night%20Run%22%20%231%20%26%20100%25', 'quotes, "#", "&" and "%" are encoded'],
    [{ tab: 'orte', item: null, section: null, query: 'schlagwort:„Böse“ a/b?c' }, '#/locations?q=schlagwort:%E2%80%9EB%C3%B6se%E2%80%9C%20a%2Fb%3Fc', 'German quotes, letters, "/" and "?"'],
  ];
  for (const [route, hash, why] of cases) {
    test(why, () => {
      assert.equal(formatRoute(route), hash);
      assert.deepEqual(parseRoute(hash), route);
    });
  }

  test('an empty or blank search leaves the address as it was', () => {
    assert.equal(formatRoute({ tab: 'personen', item: null, query: '  ' }), '#/characters');
    assert.deepEqual(parseRoute('#/characters?q='), { tab: 'personen', item: null, section: null });
    assert.deepEqual(parseRoute('#/characters?q=%E0%A4%A'), { tab: 'personen', item: null, section: null });
  });

  test('a search is part of the route only for a tab, and counts in comparing routes', () => {
    assert.equal(formatRoute({ tab: 'personen', item: 'Vex', section: 'shots', query: 'x' }), '#/characters/Vex/shots');
    assert.deepEqual(parseRoute('#/characters/Vex/shots?q=x'), { tab: 'personen', item: 'Vex', section: 'shots' });
    assert.equal(parseRoute('#/characters/a%3Fb').item, 'a?b');
    assert.equal(sameRoute(parseRoute('#/characters?q=a'), parseRoute('#/characters?q=b')), false);
    assert.equal(sameRoute(parseRoute('#/characters?q=a'), { tab: 'personen', item: null, section: null, query: 'a' }), true);
  });
});
