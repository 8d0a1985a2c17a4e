import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { translate } from '../../ui/i18n.js';
import {
  addCopyReports, copyOutcomeTexts, copyReport, dropSummaryText, isImageFile, isImagePath,
} from '../../ui/detail/dropped-files.js';

describe('which dropped files are images', () => {
  const cases = [
    [{ name: 'a.png', type: 'image/png' }, true, 'type and name agree'],
    [{ name: 'scan', type: 'image/tiff' }, true, 'the MIME type alone'],
    [{ name: 'PHOTO.JPG', type: '' }, true, 'an upper-case name without a MIME type'],
    [{ name: 'x.Jpeg', type: '' }, true, 'mixed case'],
    [{ name: 'x.webp' }, true, 'no type at all'],
    [{ name: 'x.bmp', type: '' }, true, 'bmp'],
    [{ name: 'x.gif', type: '' }, true, 'gif'],
    [{ name: 'notes.pdf', type: 'application/pdf' }, false, 'a PDF'],
    [{ name: 'png', type: '' }, false, 'no dot before the extension'],
    [{ name: 'x.png.txt', type: 'text/plain' }, false, 'only the last extension counts'],
    [{ name: 'clip.mp4', type: 'video/mp4' }, false, 'a video'],
  ];
  for (const [file, expected, why] of cases) {
    test(why, () => {
      assert.equal(isImageFile(file), expected);
    });
  }

  test('paths are judged by their name', () => {
    assert.equal(isImagePath('/tmp/A.PNG'), true);
    assert.equal(isImagePath('/tmp/report.pdf'), false);
    assert.equal(isImagePath('/tmp/png.d/readme'), false);
  });
});

describe('what the page says after a copy of dropped files', () => {
  const english = (key) => translate('en', key);
  const german = (key) => translate('de', key);
  const cases = [
    ['all copied under their own names', { copied: 2, renamed: [], skipped: [] }, 2, english, null, null],
    [
      'one kept beside a file of its name',
      { copied: 1, renamed: [{ from: 'a.png', to: 'a (2).png' }], skipped: [] }, 1, english,
      null, 'A file named "a.png" was already there and was kept; the new one is "a (2).png"',
    ],
    [
      'several kept, in German',
      { copied: 2, renamed: [{ from: 'a.png', to: 'a (2).png' }, { from: 'b.png', to: 'b (3).png' }], skipped: [] },
      2, german, null, '2 gleichnamige Dateien waren schon da und bleiben; die neuen bekamen nummerierte Namen',
    ],
    [
      'skipped files named with their reasons',
      {
        copied: 1, renamed: [],
        skipped: [{ name: '_meta.json', reason: 'Refused file name "_meta.json": it is an item\'s own record' }],
      },
      3, english,
      'Error copying files: 2 of 3 files could not be copied\n_meta.json: Refused file name "_meta.json": it is an item\'s own record',
      null,
    ],
  ];
  for (const [why, answer, count, language, error, notice] of cases) {
    test(why, () => {
      assert.deepEqual(copyOutcomeTexts(copyReport(answer), count, language), { error, notice });
    });
  }

  test('the uploads of one drop add up, and an answer without a report counts nothing', () => {
    const one = copyReport({ copied: 1, renamed: [{ from: 'a.png', to: 'a (2).png' }], skipped: [] });
    const two = copyReport({ copied: 0, renamed: [], skipped: [{ name: 'x', reason: 'r' }] });
    assert.deepEqual(addCopyReports(one, two), {
      copied: 1, renamed: [{ from: 'a.png', to: 'a (2).png' }], skipped: [{ name: 'x', reason: 'r' }],
    });
    assert.deepEqual(copyReport(null), { copied: 0, renamed: [], skipped: [] });
  });
});

describe('the toast that says what a drop did', () => {
  const long = `${'x'.repeat(60)}.txt`;
  const cases = [
    ['en', 1, [], '1 file added'],
    ['en', 3, [], '3 files added'],
    ['en', 1, ['notes.txt'], '1 file added, notes.txt skipped (not an image)'],
    ['en', 0, ['notes.txt'], 'No file added, notes.txt skipped (not an image)'],
    ['en', 2, ['a.pdf', 'b.mp4'], '2 files added, a.pdf and b.mp4 skipped (not images)'],
    ['en', 2, ['a.pdf', 'b.mp4', 'c.txt'], '2 files added, a.pdf, b.mp4 and c.txt skipped (not images)'],
    ['en', 1, ['a', 'b', 'c', 'd', 'e', 'f'], '1 file added, a, b, c and 3 more skipped (not images)'],
    ['en', 1, [long], `1 file added, ${'x'.repeat(39)}… skipped (not an image)`],
    ['de', 1, ['notes.txt'], '1 Datei hinzugefügt, notes.txt übersprungen (kein Bild)'],
    ['de', 4, [], '4 Dateien hinzugefügt'],
    ['de', 0, ['a.pdf', 'b.pdf'], 'Keine Datei hinzugefügt, a.pdf und b.pdf übersprungen (keine Bilder)'],
    ['de', 2, ['a', 'b', 'c', 'd'], '2 Dateien hinzugefügt, a, b, c und 1 weitere übersprungen (keine Bilder)'],
  ];
  for (const [language, added, skipped, expected] of cases) {
    test(`${language}: ${added} added, ${skipped.length} skipped`, () => {
      assert.equal(dropSummaryText(added, skipped, (key) => translate(language, key)), expected);
    });
  }
});
