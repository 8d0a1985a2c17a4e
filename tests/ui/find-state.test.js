import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { SORT_STORAGE_KEY, createFindState, formatCount, matchCountText, noMatchText } from '../../ui/find/find-state.js';
import { translate } from '../../ui/i18n.js';
import { isSearchShortcut } from '../../ui/find/search-shortcut.js';

function memoryStorage(initial = {}) {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key) => (values.has(key) ? values.get(key) : null),
    setItem: (key, value) => values.set(key, String(value)),
    values,
  };
}

describe('search and sort per tab', () => {
  test('each tab keeps its own search; a new start begins without one', () => {
    const storage = memoryStorage();
    const find = createFindState(storage);
    find.setQuery('personen', 'zoë');
    find.setQuery('orte', 'harbour');
    assert.equal(find.query('personen'), 'zoë');
    assert.equal(find.query('orte'), 'harbour');
    assert.equal(find.query('projekte'), '');
    assert.equal(createFindState(storage).query('personen'), '');
  });

  test('the sort of each tab is remembered for the next start', () => {
    const storage = memoryStorage();
    const find = createFindState(storage);
    find.setSort('personen', 'library');
    find.setSort('projekte', 'newest');
    const next = createFindState(storage);
    assert.deepEqual(['personen', 'orte', 'projekte'].map((kind) => next.sort(kind)), ['library', 'name', 'newest']);
  });

  const storedCases = [
    // [stored value, expected sorts of personen and orte, why]
    [null, ['name', 'name'], 'nothing stored'],
    ['{not json', ['name', 'name'], 'an unreadable value'],
    ['"name"', ['name', 'name'], 'a value of another shape'],
    ['{"personen":"images","orte":"shuffle"}', ['images', 'name'], 'an unknown order is dropped, a known one kept'],
    ['{"personen":"__proto__"}', ['name', 'name'], 'a key of the object itself'],
  ];
  for (const [stored, expected, why] of storedCases) {
    test(`a remembered sort is read safely: ${why}`, () => {
      const storage = memoryStorage(stored === null ? {} : { [SORT_STORAGE_KEY]: stored });
      const find = createFindState(storage);
      assert.deepEqual([find.sort('personen'), find.sort('orte')], expected);
    });
  }

  test('unknown orders and kinds change nothing, and storage that throws only loses the memory', () => {
    const throwing = {
      getItem() {
        throw new Error('storage disabled');
      },
      setItem() {
        throw new Error('storage full');
      },
    };
    const find = createFindState(throwing);
    find.setSort('personen', 'random');
    find.setSort('elsewhere', 'name');
    find.setQuery('elsewhere', 'x');
    assert.equal(find.sort('personen'), 'name');
    find.setSort('personen', 'images');
    assert.equal(find.sort('personen'), 'images');
    assert.equal(createFindState(null).sort('orte'), 'name');
  });
});

describe('texts of the search', () => {
  const cases = [
    // [language, shown, total, query, expected]
    ['en', 12, 1204, 'ann', '12 of 1,204'],
    ['de', 12, 1204, 'ann', '12 von 1.204'],
    ['en', 0, 3, 'zzz', '0 of 3'],
    ['en', 3, 3, '', ''],
    ['en', 3, 3, '   ', ''],
  ];
  for (const [language, shown, total, query, expected] of cases) {
    test(`match count ${language} ${shown}/${total} "${query}" reads "${expected}"`, () => {
      assert.equal(matchCountText(shown, total, query, language, (key) => translate(language, key)), expected);
    });
  }

  test('tab counts are formatted for the language', () => {
    assert.deepEqual([formatCount(1204, 'en'), formatCount(1204, 'de'), formatCount(7, 'de')], ['1,204', '1.204', '7']);
  });

  test('counts are grouped as Intl groups them in both languages, and other languages still go through Intl', () => {
    const counts = [0, 7, 999, 1000, 1204, 12345, 100000, 1234567, 10000000, -1, -1234, Number.MAX_SAFE_INTEGER, 2.5];
    for (const language of ['en', 'de', 'fr']) {
      const intl = new Intl.NumberFormat(language);
      assert.deepEqual(counts.map((count) => formatCount(count, language)), counts.map((count) => intl.format(count)), language);
    }
  });

  const noMatchCases = [
    ['en', 'personen', 'No characters match “xyz”'],
    ['en', 'orte', 'No locations match “xyz”'],
    ['en', 'projekte', 'No projects match “xyz”'],
    ['de', 'personen', 'Keine Person passt zu „xyz“'],
    ['de', 'orte', 'Kein Ort passt zu „xyz“'],
    ['de', 'projekte', 'Kein Projekt passt zu „xyz“'],
  ];
  for (const [language, kind, expected] of noMatchCases) {
    test(`nothing found in ${kind} (${language}) names the kind and the search`, () => {
      assert.equal(noMatchText(kind, ' xyz ', (key) => translate(language, key)), expected);
    });
  }
});

describe('keys that focus the search field', () => {
  const free = { cardsShown: true, dialogOpen: false, typing: false };
  const cases = [
    // [key event, context, expected, why]
    [{ key: '/' }, free, true, 'slash on the cards'],
    [{ key: 'f', ctrlKey: true }, free, true, 'Ctrl+F'],
    [{ key: 'F', ctrlKey: true }, free, true, 'Ctrl+F with caps lock'],
    [{ key: 'f', metaKey: true }, free, true, 'Cmd+F'],
    [{ key: 'f' }, free, false, 'a plain f'],
    [{ key: 'f', ctrlKey: true, altKey: true }, free, false, 'Ctrl+Alt+F'],
    [{ key: '/', ctrlKey: true }, free, false, 'Ctrl+/'],
    [{ key: '/' }, { ...free, typing: true }, false, 'while typing in another field'],
    [{ key: 'f', ctrlKey: true }, { ...free, dialogOpen: true }, false, 'while a dialog is open'],
    [{ key: '/' }, { ...free, cardsShown: false }, false, 'in a detail view'],
  ];
  for (const [event, context, expected, why] of cases) {
    test(`${why}: ${expected ? 'focuses' : 'does not focus'}`, () => {
      assert.equal(isSearchShortcut(event, context), expected);
    });
  }
});
