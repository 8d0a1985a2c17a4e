import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { isImageFile, isImagePath } from '../../ui/dropped-files.js';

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
