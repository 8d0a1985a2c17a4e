import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { DEMO_ROOT, createDemoLibrary } from '../../../ui/library/demo-library.js';
import { promptPreview } from '../../../ui/library/library-model.js';

describe('demo library', () => {
  test('holds Vicki, Arko, Raumschiff Kapella and Vickis Erwachen under /dummy/path', () => {
    const library = createDemoLibrary();
    assert.equal(DEMO_ROOT, '/dummy/path');
    assert.deepEqual(library.personen.map((item) => item.name), ['Vicki', 'Arko']);
    assert.deepEqual(library.orte.map((item) => item.name), ['Raumschiff Kapella']);
    assert.deepEqual(library.projekte, [
      {
        name: 'Vickis Erwachen',
        personen: ['Vicki'],
        orte: ['Raumschiff Kapella'],
        shots: [],
        videos: ['intro.mp4', 'scene1.mov'],
      },
    ]);
    for (const item of [...library.personen, ...library.orte]) {
      assert.equal(item.heroImage, null);
      assert.deepEqual(item.angles, []);
      assert.deepEqual(item.shots, []);
    }
    assert.equal(promptPreview(library.personen[0].shortPrompt), 'Junge Frau, rote Haare, gruene Augen, sommerspross...');
  });

  test('every copy is independent: changes in demo mode never reach the next copy', () => {
    const first = createDemoLibrary();
    first.personen.push({ name: 'New' });
    first.projekte[0].personen.push('Arko');
    const second = createDemoLibrary();
    assert.equal(second.personen.length, 2);
    assert.deepEqual(second.projekte[0].personen, ['Vicki']);
  });
});
