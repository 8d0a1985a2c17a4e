import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { state } from '../../ui/state.js';
import { findState, followLibraryChanges, forgetSearchIndex, prepareSearchIndex, visibleItems } from '../../ui/find/visible-items.js';

const names = (items) => items.map((item) => item.name);

function library() {
  return {
    personen: [
      { name: 'Item 10', shortPrompt: 'red coat', modified: 1 },
      { name: 'Zoë', shortPrompt: 'freckles', modified: 3 },
      { name: 'Item 2', shortPrompt: 'red hat', modified: 2 },
    ],
    orte: [{ name: 'Harbour', shortPrompt: 'red cranes' }],
    projekte: [{ name: 'Night Shift', personen: ['Item 2'], orte: [] }],
  };
}

describe('the items a tab shows', () => {
  test('the search keeps the sorted order, and each tab has its own search and sort', () => {
    state.data = library();
    findState.setSort('personen', 'name');
    findState.setQuery('personen', 'RED');
    assert.deepEqual(names(visibleItems('personen')), ['Item 2', 'Item 10']);
    findState.setSort('personen', 'newest');
    assert.deepEqual(names(visibleItems('personen')), ['Item 2', 'Item 10']);
    findState.setQuery('personen', 'night shift');
    assert.deepEqual(names(visibleItems('personen')), ['Item 2']);
    assert.deepEqual(names(visibleItems('orte')), ['Harbour']);
    findState.setQuery('personen', '');
    assert.deepEqual(names(visibleItems('personen')), ['Zoë', 'Item 2', 'Item 10']);
    findState.setSort('personen', 'library');
  });

  test('a new list from a scan or a new item is searched, and so is an item changed in place once forgotten', () => {
    state.data = library();
    findState.setQuery('personen', 'blue');
    assert.deepEqual(names(visibleItems('personen')), []);
    state.data.personen = [...state.data.personen, { name: 'Blue Jay', shortPrompt: '' }];
    assert.deepEqual(names(visibleItems('personen')), ['Blue Jay']);
    state.data.personen[0].shortPrompt = 'blue coat';
    forgetSearchIndex();
    assert.deepEqual(names(visibleItems('personen')), ['Item 10', 'Blue Jay']);
    state.data.projekte[0].name = 'Blue Hour';
    forgetSearchIndex();
    assert.deepEqual(names(visibleItems('personen')), ['Item 10', 'Item 2', 'Blue Jay']);
    findState.setQuery('personen', '');
  });

  // Built ahead at start, the index must still give way to whatever the library became
  // before the first keystroke.
  test('an index built ahead never answers for a library that changed after it', () => {
    state.data = library();
    prepareSearchIndex();
    state.data.personen = [...state.data.personen, { name: 'Blue Jay', shortPrompt: '' }];
    findState.setQuery('personen', 'blue');
    assert.deepEqual(names(visibleItems('personen')), ['Blue Jay']);
    findState.setQuery('personen', '');

    state.data = library();
    prepareSearchIndex();
    state.data.personen[0].shortPrompt = 'blue coat';
    forgetSearchIndex();
    findState.setQuery('personen', 'blue');
    assert.deepEqual(names(visibleItems('personen')), ['Item 10']);
    findState.setQuery('personen', '');
  });

  test('items arriving as new objects are sorted in and searched, also by a project that came later', () => {
    state.data = library();
    findState.setSort('personen', 'name');
    findState.setQuery('personen', '');
    assert.deepEqual(names(visibleItems('personen')), ['Item 2', 'Item 10', 'Zoë']);
    findState.setQuery('personen', 'red');
    assert.deepEqual(names(visibleItems('personen')), ['Item 2', 'Item 10']);
    // A part: new characters in the same list, one record replaced by a new object.
    state.data.personen.push({ name: 'Item 3', shortPrompt: 'red scarf' }, { name: 'Ann', shortPrompt: 'grey' });
    state.data.personen[0] = { name: 'Item 10', shortPrompt: 'blue coat' };
    followLibraryChanges(new Set(['personen']));
    assert.deepEqual(names(visibleItems('personen')), ['Item 2', 'Item 3']);
    // Then the projects: Ann is found by the project she belongs to.
    state.data.projekte.push({ name: 'Red Harbour', personen: ['Ann'], orte: [] });
    followLibraryChanges(new Set(['projekte']));
    assert.deepEqual(names(visibleItems('personen')), ['Ann', 'Item 2', 'Item 3']);
    findState.setQuery('personen', '');
    assert.deepEqual(names(visibleItems('personen')), ['Ann', 'Item 2', 'Item 3', 'Item 10', 'Zoë']);
    findState.setSort('personen', 'library');
  });
});
