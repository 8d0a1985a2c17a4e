import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  buildVoiceSheet, createEmptyVoiceSheet, hasVoiceId, progressPercent,
  recordingFilename, seekPosition, shortVoiceId, utcDateStamp, withUploadedRecording,
} from '../../ui/voice/voice-sheet.js';

describe('the sheet a save sends', () => {
  const stored = {
    version: '1.0',
    foundationVoice: { filename: 'foundation.mp3', method: 'clone', elevenLabsVoiceId: 'old', createdAt: '2024-03-01' },
    voiceProperties: { tempo: 'slow', pauses: '', emphasis: '', quirks: '', emotionalRange: '', defaultState: '' },
    promptSnippet: 'old prompt',
    backupFiles: ['take1.wav'],
  };

  test('keeps the recording from the stored sheet and takes the rest from the form', () => {
    const sheet = buildVoiceSheet(stored, { method: 'design', voiceId: ' abc ', promptSnippet: 'new prompt' });
    assert.deepEqual(sheet, {
      version: '1.0',
      foundationVoice: { filename: 'foundation.mp3', method: 'design', elevenLabsVoiceId: ' abc ', createdAt: '2024-03-01' },
      voiceProperties: {},
      promptSnippet: 'new prompt',
      backupFiles: ['take1.wav'],
    });
    assert.deepEqual(Object.keys(sheet.foundationVoice), ['filename', 'method', 'elevenLabsVoiceId', 'createdAt']);
  });

  test('an empty method and empty stored recording fields become null', () => {
    const sheet = buildVoiceSheet(
      { foundationVoice: { filename: '', createdAt: '' } },
      { method: '', voiceId: '', promptSnippet: '' },
    );
    assert.deepEqual(sheet.foundationVoice, { filename: null, method: null, elevenLabsVoiceId: '', createdAt: null });
    assert.deepEqual(sheet.backupFiles, []);
  });

  test('without a stored sheet it still builds a complete one', () => {
    const sheet = buildVoiceSheet(null, { method: 'library', voiceId: 'v', promptSnippet: 'p' });
    assert.equal(sheet.foundationVoice.filename, null);
    assert.equal(sheet.foundationVoice.createdAt, null);
    assert.deepEqual(sheet.backupFiles, []);
  });

  test('does not share the backup list with the stored sheet', () => {
    const sheet = buildVoiceSheet(stored, { method: '', voiceId: '', promptSnippet: '' });
    sheet.backupFiles.push('x');
    assert.deepEqual(stored.backupFiles, ['take1.wav']);
  });
});

describe('the empty sheet', () => {
  test('has every key with its default', () => {
    const sheet = createEmptyVoiceSheet();
    assert.equal(sheet.version, '1.0');
    assert.equal(hasVoiceId(sheet), false);
    assert.equal(recordingFilename(sheet), null);
    assert.deepEqual(Object.values(sheet.voiceProperties), ['', '', '', '', '', '']);
  });

  test('is a fresh object every time', () => {
    const first = createEmptyVoiceSheet();
    first.foundationVoice.elevenLabsVoiceId = 'changed';
    assert.equal(createEmptyVoiceSheet().foundationVoice.elevenLabsVoiceId, '');
  });
});

test('only a non-empty voice ID counts as a voice', () => {
  for (const [voiceId, expected] of [['abc', true], ['', false], [null, false], [undefined, false], [5, false]]) {
    assert.equal(hasVoiceId({ foundationVoice: { elevenLabsVoiceId: voiceId } }), expected, String(voiceId));
  }
  assert.equal(hasVoiceId(null), false);
});

test('the voice bar shortens an ID longer than 12 characters', () => {
  const cases = [
    ['abcdefghijklm', 'abcdefghijkl...'],
    ['abcdefghijkl', 'abcdefghijkl'],
    ['short', 'short'],
  ];
  for (const [voiceId, shown] of cases) {
    assert.equal(shortVoiceId(voiceId), shown);
  }
});

describe('an uploaded recording', () => {
  test('records the stored name and the UTC date, not the local one', () => {
    // 23:30 on the 31st in UTC is already the 1st east of Greenwich; the stamp
    // must not depend on where the machine is.
    const late = new Date(Date.UTC(2024, 11, 31, 23, 30));
    const sheet = withUploadedRecording(createEmptyVoiceSheet(), 'foundation.mp3', late);
    assert.equal(sheet.foundationVoice.filename, 'foundation.mp3');
    assert.equal(sheet.foundationVoice.createdAt, '2024-12-31');
  });

  test('starts from the empty sheet when none is loaded and keeps the other fields otherwise', () => {
    const date = new Date(Date.UTC(2025, 0, 5));
    assert.equal(withUploadedRecording(null, 'foundation.mp3', date).version, '1.0');
    const loaded = { ...createEmptyVoiceSheet(), promptSnippet: 'kept' };
    loaded.foundationVoice.method = 'clone';
    const sheet = withUploadedRecording(loaded, 'foundation.mp3', date);
    assert.equal(sheet.promptSnippet, 'kept');
    assert.equal(sheet.foundationVoice.method, 'clone');
    assert.equal(sheet.foundationVoice.createdAt, '2025-01-05');
    assert.equal(loaded.foundationVoice.filename, null, 'the loaded sheet is left as it was');
  });

  test('dates are zero-padded', () => {
    assert.equal(utcDateStamp(new Date(Date.UTC(2025, 2, 7, 12))), '2025-03-07');
  });
});

describe('the recording progress', () => {
  test('the slider shows the played fraction times 100', () => {
    assert.equal(progressPercent(30, 120), 25);
    assert.equal(progressPercent(120, 120), 100);
    assert.equal(progressPercent(3, Number.NaN), 0);
    assert.equal(progressPercent(3, 0), 0);
  });

  test('moving the slider seeks only while the length is known', () => {
    assert.equal(seekPosition('50', 90), 45);
    assert.equal(seekPosition(0, 90), 0);
    assert.equal(seekPosition('50', Number.NaN), null);
    assert.equal(seekPosition('50', Infinity), null);
    assert.equal(seekPosition('50', 0), null);
  });
});
