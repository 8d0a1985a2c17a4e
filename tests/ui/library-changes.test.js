import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  applyLibraryChanges, cardsChanged, removeFromLibrary, renameInLibrary,
} from '../../ui/library-changes.js';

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

  it('finds an item whose record names it differently from its folder by its record', () => {
    const data = library();
    applyLibraryChanges(data, changed({ kind: 'personen', name: 'folder-of-cy', item: { name: 'Cy', shots: ['x'] } }));
    assert.deepEqual(data.personen.map((item) => item.name), ['Ann', 'Bo', 'Cy']);
    assert.deepEqual(data.personen[2].shots, ['x']);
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
