import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  findItemByName,
  findRelatedProjects,
  foundationImages,
  heroesByName,
  itemsOfKind,
  newItemLabelKey,
  projectCardImage,
  promptPreview,
  sectionBadgeCounts,
  sectionHasFolder,
  sectionTitle,
  thumbnailPlaceholderIcon,
  voiceBadgeText,
  withType,
} from '../../../ui/library/library-model.js';

describe('card prompt preview', () => {
  test('first 50 characters, always followed by an ellipsis', () => {
    const vicki = 'Junge Frau, rote Haare, gruene Augen, sommersprossig, frecher Blick';
    const cases = [
      [vicki, 'Junge Frau, rote Haare, gruene Augen, sommerspross...'],
      ['8 chars!', '8 chars!...'],
      ['x'.repeat(50), `${'x'.repeat(50)}...`],
      ['', ''],
      [undefined, ''],
      [null, ''],
    ];
    for (const [prompt, preview] of cases) {
      assert.equal(promptPreview(prompt), preview, String(prompt));
    }
  });

  test('an emoji at the cut is kept whole, not split into half a character', () => {
    const prompt = `${'a'.repeat(49)}😀😀`;
    assert.equal(promptPreview(prompt), `${'a'.repeat(49)}😀...`);
  });
});

describe('looking items up', () => {
  const people = [{ name: 'Vicki' }, { name: 'vicki' }, { name: 'Vicki', second: true }];

  test('the name must match exactly, and the first match counts', () => {
    assert.equal(findItemByName(people, 'vicki'), people[1]);
    assert.equal(findItemByName(people, 'Vicki'), people[0]);
    assert.equal(findItemByName(people, 'VICKI'), null);
    assert.equal(findItemByName(undefined, 'Vicki'), null);
  });

  test('a missing kind in the library reads as an empty list', () => {
    assert.deepEqual(itemsOfKind({ personen: people }, 'orte'), []);
    assert.deepEqual(itemsOfKind(null, 'personen'), []);
    assert.equal(itemsOfKind({ personen: people }, 'personen'), people);
  });

  test('the current item is a copy carrying its kind', () => {
    const item = { name: 'Arko', angles: [] };
    const copy = withType(item, 'personen');
    assert.deepEqual(copy, { name: 'Arko', angles: [], type: 'personen' });
    assert.notEqual(copy, item);
    assert.equal(item.type, undefined);
  });
});

describe('project membership', () => {
  const projects = [
    { name: 'One', personen: ['Vicki', 'Arko'], orte: ['Kapella'] },
    { name: 'Two', personen: ['vicki'], orte: [] },
    { name: 'Three', personen: ['Arko'], orte: ['Kapella', 'Vicki'] },
    { name: 'Broken' },
  ];
  const names = (list) => list.map((project) => project.name);

  test('characters are matched against personen, locations against orte, exactly', () => {
    assert.deepEqual(names(findRelatedProjects(projects, { name: 'Vicki' }, 'personen')), ['One']);
    assert.deepEqual(names(findRelatedProjects(projects, { name: 'Kapella' }, 'orte')), ['One', 'Three']);
    assert.deepEqual(names(findRelatedProjects(projects, { name: 'Vicki' }, 'orte')), ['Three']);
    assert.deepEqual(names(findRelatedProjects(projects, { name: 'Nobody' }, 'personen')), []);
  });

  test('no projects at all gives no related projects', () => {
    assert.deepEqual(findRelatedProjects(undefined, { name: 'Vicki' }, 'personen'), []);
  });
});

describe('badges and sections', () => {
  test('counts: foundation is the hero plus any further foundation images', () => {
    const item = { heroImage: 'asset://localhost/%2Fa.png', angles: ['a', 'b'], shots: ['c'] };
    assert.deepEqual(sectionBadgeCounts(item, [{}, {}, {}]), { foundation: 1, angles: 2, shots: 1, projects: 3 });
    assert.deepEqual(sectionBadgeCounts({ heroImage: null }, []), { foundation: 0, angles: 0, shots: 0, projects: 0 });
    assert.deepEqual(foundationImages({ heroImage: 'h', foundation: ['f1', '', 'f2'] }), ['h', 'f1', 'f2']);
  });

  test('voice badge counts the recordings; with none, a tick only for a sheet holding a voice ID', () => {
    const cases = [
      [{ foundationVoice: { elevenLabsVoiceId: 'abc123' } }, 0, '✓'],
      [{ foundationVoice: { elevenLabsVoiceId: '' } }, 0, '—'],
      [{ foundationVoice: { elevenLabsVoiceId: null } }, 0, '—'],
      [{ foundationVoice: null }, 0, '—'],
      [null, 0, '—'],
      [undefined, undefined, '—'],
      [null, 3, '3'],
      [{ foundationVoice: { elevenLabsVoiceId: 'abc123' } }, 1, '1'],
    ];
    for (const [sheet, recordings, badge] of cases) {
      assert.equal(voiceBadgeText(sheet, recordings), badge, JSON.stringify([sheet, recordings]));
    }
  });

  test('section titles come from the texts for the five sections, other names show as they are', () => {
    const translate = (key) => `T(${key})`;
    assert.equal(sectionTitle('angles', translate), 'T(angles)');
    assert.equal(sectionTitle('voice', translate), 'T(voice)');
    assert.equal(sectionTitle('misc', translate), 'misc');
  });

  test('only foundation, angles and shots have a folder button', () => {
    assert.deepEqual(
      ['foundation', 'angles', 'shots', 'voice', 'projects'].map(sectionHasFolder),
      [true, true, true, false, false],
    );
  });

  test('new-item labels and thumbnail placeholders follow the kind', () => {
    assert.deepEqual(['personen', 'orte', 'projekte'].map(newItemLabelKey), ['newCharacter', 'newLocation', 'newProject']);
    assert.equal(thumbnailPlaceholderIcon('personen'), '👤');
    assert.equal(thumbnailPlaceholderIcon('orte'), '📍');
  });
});

describe('project card pictures', () => {
  test('the first shot, else the hero of the first member that has one, characters first', () => {
    const heroes = {
      personen: heroesByName([
        { name: 'No Hero', heroImage: null },
        { name: 'Änne/1', heroImage: 'asset://localhost/C/anne.png' },
        { name: 'Änne/1', heroImage: 'asset://localhost/C/second-of-that-name.png' },
      ]),
      orte: heroesByName([{ name: 'Pier #2', heroImage: 'asset://localhost/L/pier.png' }]),
    };
    const cases = [
      [{ shots: ['asset://localhost/P/s1.png', 'asset://localhost/P/s2.png'], personen: ['Änne/1'] }, 'asset://localhost/P/s1.png'],
      [{ shots: [''], personen: ['No Hero', 'Änne/1'], orte: ['Pier #2'] }, 'asset://localhost/C/anne.png'],
      [{ personen: ['No Hero', 'Gone'], orte: ['Pier #2'] }, 'asset://localhost/L/pier.png'],
      [{ personen: ['No Hero'], orte: [] }, null],
      [{}, null],
      [null, null],
    ];
    for (const [project, expected] of cases) {
      assert.equal(projectCardImage(project, heroes), expected, JSON.stringify(project));
    }
  });
});
