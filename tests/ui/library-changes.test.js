import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  applyLibraryChanges, cardsChanged, removeFromLibrary, renameInLibrary,
} from '../../ui/library/library-changes.js';

function library() {
  return {
    personen: [{ name: 'Ann', shots: [] }, { name: 'Bo', shots: ['a'] }, { name: 'Cy', shots: [] }],
    orte: [{ name: 'Mill' }],
    projekte: [{ name: 'Heist', personen: ['Ann', 'Bo'], orte: ['Mill'] }],
  };
}

const changed = (...items) => ({ type: 'changed', everything: false, items });

describe('merging changes from disk into the library', () => {
  it('replaces, adds and removes items while the others keep their places', () => {
    const data = library();
    const bo = data.personen[1];
    const result = applyLibraryChanges(data, changed(
      { kind: 'personen', name: 'Bo', item: { name: 'Bo', shots: ['a', 'b'] } },
      { kind: 'personen', name: 'Ann', item: null },
      { kind: 'orte', name: 'Harbour', item: { name: 'Harbour' } },
    ));
    assert.deepEqual(data.personen.map((item) => item.name), ['Bo', 'Cy']);
    assert.deepEqual(data.personen[0].shots, ['a', 'b']);
    assert.deepEqual(data.orte.map((item) => item.name), ['Mill', 'Harbour']);
    assert.deepEqual([...result.kinds].sort(), ['orte', 'personen']);
    assert.equal(result.applied[0].previous, bo);
    assert.equal(result.needsFullScan, false);
  });

  // Cy's folder renamed to Cyra in a file manager and later removed: the watcher reports
  // the two folders in either order, and a record naming Cy must never stand for Cyra.
  it('keys items by folder, so a folder renamed and then removed on disk leaves no card', () => {
    const cyra = { name: 'Cy', folder: 'Cyra', shots: ['x'] };
    const orders = [
      [{ kind: 'personen', name: 'Cy', item: null }, { kind: 'personen', name: 'Cyra', item: cyra }],
      [{ kind: 'personen', name: 'Cyra', item: cyra }, { kind: 'personen', name: 'Cy', item: null }],
    ];
    for (const order of orders) {
      const data = library();
      applyLibraryChanges(data, changed(...order));
      assert.deepEqual(data.personen.map((item) => [item.name, item.recordName]),
        [['Ann', undefined], ['Bo', undefined], ['Cyra', 'Cy']]);
      applyLibraryChanges(data, changed({ kind: 'personen', name: 'Cyra', item: null }));
      assert.deepEqual(data.personen.map((item) => item.name), ['Ann', 'Bo']);
    }
  });

  it('ignores what it does not understand and asks for a full scan when told or unsure', () => {
    const cases = [
      { event: changed({ kind: 'figures', name: 'X', item: { name: 'X' } }, { kind: 'personen', name: 'Nobody', item: null }), full: false },
      { event: { type: 'changed', everything: true, items: [] }, full: true },
      { event: { type: 'something else' }, full: true },
      { event: null, full: true },
    ];
    for (const { event, full } of cases) {
      const data = library();
      const result = applyLibraryChanges(data, event);
      assert.deepEqual(data, library());
      assert.equal(result.needsFullScan, full);
      assert.equal(result.kinds.size, 0);
    }
  });
});

describe('following a rename and a trashing at once', () => {
  it('renames the item and every membership, keeping a member listed once', () => {
    const data = library();
    data.projekte.push({ name: 'Duo', personen: ['Bo', 'Zoë'], orte: [] });
    renameInLibrary(data, 'personen', 'Bo', 'Zoë');
    assert.deepEqual(data.personen.map((item) => item.name), ['Ann', 'Zoë', 'Cy']);
    assert.deepEqual(data.projekte[0].personen, ['Ann', 'Zoë']);
    assert.deepEqual(data.projekte[1].personen, ['Zoë']);
    renameInLibrary(data, 'projekte', 'Heist', 'Big Heist');
    assert.equal(data.projekte[0].name, 'Big Heist');
  });

  it('a rename, or using the folder name, carries the members listed under the old record name', () => {
    const cases = [
      { to: 'Cyra', members: ['Ann', 'Cyra'], other: ['Cyra'] },
      { to: 'Cyrus', members: ['Ann', 'Cyrus'], other: ['Cyrus'] },
    ];
    for (const { to, members, other } of cases) {
      const data = library();
      data.personen[2] = { name: 'Cyra', recordName: 'Cy' };
      data.projekte[0].personen = ['Ann', 'Cy'];
      data.projekte.push({ name: 'Duo', personen: ['Cyra'], orte: [] });
      const item = renameInLibrary(data, 'personen', 'Cyra', to);
      assert.deepEqual(item, { name: to });
      assert.deepEqual(data.projekte[0].personen, members);
      assert.deepEqual(data.projekte[1].personen, other);
    }
  });

  it('a record name that is the folder of another item stays a membership of that item', () => {
    const data = library();
    data.personen[2] = { name: 'Cyra', recordName: 'Bo' };
    renameInLibrary(data, 'personen', 'Cyra', 'Cyra');
    assert.deepEqual(data.projekte[0].personen, ['Ann', 'Bo']);
  });

  it('removing an item keeps the projects that list it as they were', () => {
    const data = library();
    removeFromLibrary(data, 'personen', 'Ann');
    assert.deepEqual(data.personen.map((item) => item.name), ['Bo', 'Cy']);
    assert.deepEqual(data.projekte[0].personen, ['Ann', 'Bo']);
  });
});

describe('which changes alter the cards', () => {
  it('a replaced image leaves its card alone; a new name, hero, prompt, tag, rating, image count or item do not', () => {
    const before = { name: 'Bo', heroImage: 'h', shortPrompt: 'p', shots: ['old'], tags: ['a'], rating: 2 };
    const cases = [
      [{ ...before, shots: ['new'] }, false],
      [{ ...before, shots: ['old', 'new'] }, true],
      [{ ...before, tags: ['a'] }, false],
      [{ ...before, heroImage: 'other' }, true],
      [{ ...before, shortPrompt: 'q' }, true],
      [{ ...before, tags: ['a', 'b'] }, true],
      [{ ...before, rating: undefined }, true],
      // The record's name moved away from its folder's: the card shows it, with the sign.
      [{ ...before, name: 'Bob', folder: 'Bo' }, true],
      [null, true],
    ];
    for (const [item, expected] of cases) {
      const data = { personen: [{ ...before }], orte: [], projekte: [] };
      const { applied } = applyLibraryChanges(data, changed({ kind: 'personen', name: 'Bo', item }));
      assert.equal(cardsChanged(applied, 'personen'), expected, JSON.stringify(item));
      assert.equal(cardsChanged(applied, 'orte'), false);
    }
    const { applied } = applyLibraryChanges(library(), changed({ kind: 'personen', name: 'New', item: { name: 'New' } }));
    assert.equal(cardsChanged(applied, 'personen'), true);
  });

  it('a project card follows its first shot, its members and the members\' heroes', () => {
    const project = { name: 'Heist', shots: ['s1', 's2'], personen: ['Ann'], orte: [] };
    const cases = [
      ['projekte', project, { ...project, shots: ['s1', 's3'] }, false],
      ['projekte', project, { ...project, shots: ['s1', 's2', 's3'] }, true],
      ['projekte', project, { ...project, shots: ['s0', 's1'] }, true],
      ['projekte', project, { ...project, personen: ['Ann', 'Bo'] }, true],
      ['projekte', project, { ...project, orte: ['Mill'] }, true],
      ['personen', { name: 'Ann', heroImage: 'h' }, { name: 'Ann', heroImage: 'g' }, true],
      ['personen', { name: 'Ann', heroImage: 'h', shots: [] }, { name: 'Ann', heroImage: 'h', shots: ['x'] }, false],
    ];
    for (const [kind, before, after, expected] of cases) {
      const data = { personen: [], orte: [], projekte: [], [kind]: [before] };
      const { applied } = applyLibraryChanges(data, changed({ kind, name: before.name, item: after }));
      assert.equal(cardsChanged(applied, 'projekte'), expected, JSON.stringify(after));
    }
  });
});
