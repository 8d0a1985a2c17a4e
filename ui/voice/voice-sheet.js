// The voice panel's reasoning about a character's voice sheet and its
// reference recording, kept apart from the DOM so it runs under node.

export const SHEET_VERSION = '1.0';

// Whatever the chosen file's format, the reference recording is stored under
// this one name.
export const FOUNDATION_FILENAME = 'foundation.mp3';

export const AUDIO_FILE_FILTER = Object.freeze({
  filterName: 'Audio',
  extensions: Object.freeze(['mp3', 'wav', 'm4a', 'ogg']),
});

export const SHORT_VOICE_ID_LENGTH = 12;

export function createEmptyVoiceSheet() {
  return {
    version: SHEET_VERSION,
    foundationVoice: {
      filename: null,
      method: null,
      elevenLabsVoiceId: '',
      createdAt: null,
    },
    voiceProperties: {
      tempo: '',
      pauses: '',
      emphasis: '',
      quirks: '',
      emotionalRange: '',
      defaultState: '',
    },
    promptSnippet: '',
    backupFiles: [],
  };
}

function nonEmptyOrNull(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

export function hasVoiceId(sheet) {
  const voiceId = sheet?.foundationVoice?.elevenLabsVoiceId;
  return typeof voiceId === 'string' && voiceId !== '';
}

export function recordingFilename(sheet) {
  return nonEmptyOrNull(sheet?.foundationVoice?.filename);
}

// The sheet a save sends: the recording fields come from the sheet last
// loaded or saved, everything the user edits from the form. The panel has no
// controls for the voice properties, so they are always sent empty.
export function buildVoiceSheet(previous, form) {
  const foundation = previous?.foundationVoice ?? {};
  return {
    version: SHEET_VERSION,
    foundationVoice: {
      filename: nonEmptyOrNull(foundation.filename),
      method: nonEmptyOrNull(form.method),
      elevenLabsVoiceId: form.voiceId ?? '',
      createdAt: nonEmptyOrNull(foundation.createdAt),
    },
    voiceProperties: {},
    promptSnippet: form.promptSnippet ?? '',
    backupFiles: Array.isArray(previous?.backupFiles) ? [...previous.backupFiles] : [],
  };
}

// Year, month and day of the moment in UTC: the date part of its ISO form.
export function utcDateStamp(date = new Date()) {
  return date.toISOString().slice(0, 10);
}

export function withUploadedRecording(sheet, storedName, date = new Date()) {
  const base = sheet ?? createEmptyVoiceSheet();
  return {
    ...base,
    foundationVoice: {
      ...(base.foundationVoice ?? {}),
      filename: storedName,
      createdAt: utcDateStamp(date),
    },
  };
}

export function shortVoiceId(voiceId) {
  return voiceId.length > SHORT_VOICE_ID_LENGTH
    ? `${voiceId.slice(0, SHORT_VOICE_ID_LENGTH)}...`
    : voiceId;
}

function knownDuration(duration) {
  return Number.isFinite(duration) && duration > 0;
}

export function progressPercent(currentTime, duration) {
  if (!knownDuration(duration)) {
    return 0;
  }
  return (currentTime / duration) * 100;
}

// Where a move of the progress slider seeks to; null while the recording's
// length is not known (nothing loaded yet, or a stream without an end).
export function seekPosition(sliderValue, duration) {
  const value = Number(sliderValue);
  if (!knownDuration(duration) || !Number.isFinite(value)) {
    return null;
  }
  return (value / 100) * duration;
}
