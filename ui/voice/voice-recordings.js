// The recordings in a character's Voice folder, listed in the voice section:
// each plays in its own player with play/pause, position and length, the one
// the voice sheet names is marked, and starting one pauses the others.

import { hasBridge, invoke, mediaSrc } from '../bridge.js';
import { showVoiceRecordingCount } from '../detail/detail-view.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';
import { askToTrashAsset } from '../library/item-management.js';
import { listOrEmpty } from '../library/library-model.js';
import { fileNameFromAssetUrl } from '../library/library-paths.js';
import { recordingsMarkup } from '../shared/markup.js';
import { bindMediaControls } from '../shared/media-controls.js';
import { recordingFilename } from './voice-sheet.js';

// Answers may arrive after another character was opened; only the latest
// request may draw the list.
let latestRequest = 0;

export function recordingEntries(voiceFiles, sheet) {
  const named = recordingFilename(sheet);
  return listOrEmpty(voiceFiles).map((url) => {
    const name = fileNameFromAssetUrl(url);
    return { name, url, src: mediaSrc(url), named: named !== null && name === named };
  });
}

function pauseOthers(container, playing) {
  for (const media of container.querySelectorAll('audio')) {
    if (media !== playing && !media.paused) {
      media.pause();
    }
  }
}

// onTrash(entry), when given, is what a recording's Move to Trash button does.
export function renderVoiceRecordings(container, recordings, onTrash = null) {
  if (!container) {
    return;
  }
  container.innerHTML = recordingsMarkup(recordings, {
    empty: t('noRecordings'),
    named: t('namedRecording'),
    position: t('playbackPosition'),
    trash: onTrash ? t('moveToTrash') : '',
  });
  for (const row of container.querySelectorAll('.recording-row')) {
    row.querySelector('.recording-trash-btn')?.addEventListener('click', () => {
      onTrash(recordings[Number(row.dataset.index)]);
    });
    bindMediaControls(row.querySelector('audio'), {
      button: row.querySelector('.recording-play-btn'),
      slider: row.querySelector('.recording-progress'),
      timeLabel: row.querySelector('.recording-time'),
      onPlay: (media) => pauseOthers(container, media),
    });
  }
}

// Lists the Voice folder as it is now (a recording may have been uploaded
// since the last scan); without the native side, the record's own list.
export async function showVoiceRecordings(character, sheet) {
  const container = document.getElementById('voice-recordings-list');
  if (!container || !character) {
    return;
  }
  latestRequest += 1;
  const request = latestRequest;
  let voiceFiles = character.voiceFiles;
  if (hasBridge()) {
    try {
      voiceFiles = await invoke('get_voice_files', { characterName: character.name });
    } catch (error) {
      console.warn('showVoiceRecordings: listing the Voice folder failed:', errorText(error));
    }
  }
  if (request === latestRequest) {
    // The list is read from the folder again once a recording went to the Trash or came back.
    const trash = hasBridge()
      ? (entry) => askToTrashAsset(entry.url, () => showVoiceRecordings(character, sheet))
      : null;
    const entries = recordingEntries(voiceFiles, sheet);
    renderVoiceRecordings(container, entries, trash);
    showVoiceRecordingCount(character.name, entries.length);
  }
}
