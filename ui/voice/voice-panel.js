// The voice section of a character's detail view: set-up mode walks from a
// voice description to an ElevenLabs voice ID, TTS mode offers the speech
// preview once the sheet holds one. The sheet is read and written whole
// through the voice commands; the reference recording plays in one page-wide
// audio player.

import { provideAction } from '../actions.js';
import { initApiKeySettings } from '../dialogs/api-key-settings.js';
import { hasBridge, invoke, mediaSrc, pickFile } from '../bridge.js';
import { showVoiceBadge } from '../detail/detail-view.js';
import { errorText } from '../shared/error-text.js';
import { currentLanguage, t } from '../i18n.js';
import { downloadTTSAudio, generateTTS, initTTSSettings } from './speech-preview.js';
import { clockText } from '../shared/media-time.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';
import { showVoiceRecordings } from './voice-recordings.js';
import {
  AUDIO_FILE_FILTER, FOUNDATION_FILENAME, buildVoiceSheet,
  hasVoiceId, progressPercent, recordingFilename, seekPosition, shortVoiceId, withUploadedRecording,
} from './voice-sheet.js';

const VOICE_GENERATOR_CONTAINER_ID = 'voice-generator-container';
const VOICE_GENERATOR_MODAL_ID = 'voice-generator-modal';

function byId(id) {
  return document.getElementById(id);
}

function setHidden(element, hidden) {
  element?.classList.toggle('hidden', hidden);
}

function fieldValue(id) {
  return byId(id)?.value ?? '';
}

function currentCharacter() {
  const item = state.currentItem;
  return item && item.type === 'personen' ? item : null;
}

// Start-up and the detail view reach the panel and the speech preview through
// these actions.
export function setupVoicePanel() {
  provideAction('initAudioPlayer', initAudioPlayer);
  provideAction('setupVoiceEventListeners', setupVoiceEventListeners);
  provideAction('updateVoiceSectionVisibility', updateVoiceSectionVisibility);
  provideAction('initApiKeySettings', initApiKeySettings);
  provideAction('initTTSSettings', initTTSSettings);
}

export function initAudioPlayer() {
  const player = new Audio();
  state.audioElement = player;
  player.addEventListener('ended', () => {
    state.isPlaying = false;
    updatePlayButton();
  });
  player.addEventListener('timeupdate', updateAudioProgress);
  player.addEventListener('loadedmetadata', updateAudioDuration);
}

export function setupVoiceEventListeners() {
  const handlers = [
    ['audio-play-btn', toggleAudioPlayback],
    ['save-voice-btn', saveVoiceData],
    ['copy-voice-id-btn', copyVoiceId],
    ['copy-snippet-btn', copyPromptSnippet],
    ['upload-foundation-btn', uploadFoundationVoice],
    ['audio-replace-btn', uploadFoundationVoice],
    ['open-voice-generator-btn', openVoiceGenerator],
    ['edit-voice-btn', switchToVoiceSetupMode],
    ['export-voice-btn', exportVoiceSheet],
    ['generate-tts-btn', generateTTS],
    ['download-tts-btn', downloadTTSAudio],
  ];
  for (const [id, handler] of handlers) {
    byId(id)?.addEventListener('click', () => handler());
  }
  byId('audio-progress')?.addEventListener('input', seekAudio);
}

export function updateVoiceSectionVisibility() {
  const isCharacter = currentCharacter() !== null;
  setHidden(byId('nav-voice'), !isCharacter);
  if (isCharacter) {
    loadVoiceData();
  }
}

export async function loadVoiceData() {
  const character = currentCharacter();
  if (!character || !hasBridge()) {
    return;
  }
  let sheet;
  let problem = null;
  try {
    sheet = await invoke('get_voice_data', { characterName: character.name });
  } catch (error) {
    problem = errorText(error);
  }
  // Another character may have been opened while this one loaded; its form
  // must not be filled with this sheet, or the next save would write it there.
  if (currentCharacter()?.name !== character.name) {
    return;
  }
  if (problem !== null) {
    console.warn('loadVoiceData:', problem);
    showVoiceSheetProblem(problem);
    return;
  }
  showVoiceSheetProblem(null);
  state.voiceData = sheet;
  renderVoiceData();
  showVoiceBadge(character.name, sheet);
}

// A sheet that cannot be read is reported in place of the form: an empty form
// saved over it would destroy what the file still holds.
function showVoiceSheetProblem(message) {
  state.voiceSheetError = message;
  const box = byId('voice-sheet-error');
  if (box) {
    box.textContent = message === null ? '' : `${message}\n${t('voiceSheetKept')}`;
  }
  setHidden(box, message === null);
  for (const id of ['save-voice-btn', 'upload-foundation-btn', 'audio-replace-btn']) {
    const button = byId(id);
    if (button) {
      button.disabled = message !== null;
    }
  }
  if (message !== null) {
    state.voiceData = null;
    setHidden(byId('voice-setup-mode'), true);
    setHidden(byId('voice-tts-mode'), true);
  }
}

export function renderVoiceData() {
  const sheet = state.voiceData;
  if (!sheet) {
    return;
  }
  const foundation = sheet.foundationVoice ?? {};
  const voiceId = typeof foundation.elevenLabsVoiceId === 'string' ? foundation.elevenLabsVoiceId : '';

  const ttsMode = hasVoiceId(sheet);
  setHidden(byId('voice-setup-mode'), ttsMode);
  setHidden(byId('voice-tts-mode'), !ttsMode);
  if (ttsMode) {
    const shortId = byId('voice-id-short');
    if (shortId) {
      shortId.textContent = shortVoiceId(voiceId);
      shortId.title = voiceId;
    }
  }

  const filename = recordingFilename(sheet);
  setHidden(byId('audio-empty-state'), filename !== null);
  setHidden(byId('audio-player'), filename === null);
  if (filename !== null) {
    const label = byId('audio-filename');
    if (label) {
      label.textContent = filename;
    }
    loadAudioFile(filename);
  }

  // A stored method the selector does not offer leaves it without a
  // selection, so it reads back as empty.
  const method = byId('voice-method');
  if (method) {
    method.value = foundation.method ?? '';
  }
  const voiceIdField = byId('voice-elevenlabs-id');
  if (voiceIdField) {
    voiceIdField.value = voiceId;
  }
  const snippet = byId('voice-prompt-snippet');
  if (snippet) {
    snippet.value = typeof sheet.promptSnippet === 'string' ? sheet.promptSnippet : '';
  }
  showVoiceRecordings(currentCharacter(), sheet);
}

export async function loadAudioFile(filename) {
  const character = state.currentItem;
  if (!character || !hasBridge() || !state.audioElement) {
    return;
  }
  try {
    const assetUrl = await invoke('get_audio_asset_url', { characterName: character.name, filename });
    state.audioElement.src = mediaSrc(assetUrl);
    resetAudioProgress();
  } catch (error) {
    console.warn('loadAudioFile:', errorText(error));
  }
}

export function toggleAudioPlayback() {
  const player = state.audioElement;
  if (!player) {
    return;
  }
  if (state.isPlaying) {
    player.pause();
  } else {
    player.play()?.catch?.((error) => console.warn('toggleAudioPlayback:', errorText(error)));
  }
  state.isPlaying = !state.isPlaying;
  updatePlayButton();
}

export function updatePlayButton() {
  const button = byId('audio-play-btn');
  if (button) {
    button.textContent = state.isPlaying ? '⏸' : '▶';
  }
}

function resetAudioProgress() {
  const slider = byId('audio-progress');
  if (slider) {
    slider.value = '0';
  }
  const label = byId('audio-duration');
  if (label) {
    label.textContent = clockText(0);
  }
}

function updateAudioProgress() {
  const player = state.audioElement;
  const slider = byId('audio-progress');
  if (player && slider) {
    slider.value = String(progressPercent(player.currentTime, player.duration));
  }
}

function updateAudioDuration() {
  const label = byId('audio-duration');
  if (label && state.audioElement) {
    label.textContent = clockText(state.audioElement.duration);
  }
}

function seekAudio(event) {
  const player = state.audioElement;
  const position = player ? seekPosition(event.target.value, player.duration) : null;
  if (position !== null) {
    player.currentTime = position;
  }
}

export function switchToVoiceSetupMode() {
  setHidden(byId('voice-setup-mode'), false);
  setHidden(byId('voice-tts-mode'), true);
}

export async function saveVoiceData() {
  const character = state.currentItem;
  if (!character || !hasBridge() || state.voiceSheetError !== null) {
    return;
  }
  const sheet = buildVoiceSheet(state.voiceData, {
    method: fieldValue('voice-method'),
    voiceId: fieldValue('voice-elevenlabs-id'),
    promptSnippet: fieldValue('voice-prompt-snippet'),
  });
  try {
    await invoke('save_voice_data', { characterName: character.name, data: sheet });
  } catch (error) {
    console.error('saveVoiceData:', errorText(error));
    alert(`${t('errorSaving')}: ${errorText(error)}`);
    return;
  }
  state.voiceData = sheet;
  renderVoiceData();
  showVoiceBadge(character.name, sheet);
  showToast(t('voiceSaved'));
}

export async function uploadFoundationVoice() {
  const character = state.currentItem;
  if (!character || !hasBridge() || state.voiceSheetError !== null) {
    return;
  }
  let storedName;
  try {
    const sourcePath = await pickFile(AUDIO_FILE_FILTER);
    if (!sourcePath) {
      return;
    }
    storedName = await invoke('copy_audio_to_voice_folder', {
      characterName: character.name,
      sourcePath,
      targetFilename: FOUNDATION_FILENAME,
    });
  } catch (error) {
    console.error('uploadFoundationVoice:', errorText(error));
    alert(`${t('errorUploading')}: ${errorText(error)}`);
    return;
  }
  state.voiceData = withUploadedRecording(state.voiceData, storedName);
  await saveVoiceData();
  renderVoiceData();
}

async function copyFieldValue(id, caller) {
  const value = fieldValue(id);
  if (!value) {
    return;
  }
  try {
    await navigator.clipboard.writeText(value);
  } catch (error) {
    // Not confirmed: the toast would claim a copy that did not happen.
    console.warn(`${caller}: the clipboard refused the text:`, errorText(error));
    return;
  }
  showToast(t('copied'));
}

export function copyVoiceId() {
  return copyFieldValue('voice-elevenlabs-id', 'copyVoiceId');
}

export function copyPromptSnippet() {
  return copyFieldValue('voice-prompt-snippet', 'copyPromptSnippet');
}

// The generator's modules load on first use, so they do not delay the
// library's first cards.
export async function openVoiceGenerator() {
  if (!state.voiceGenerator) {
    let VoiceDesignPromptGenerator;
    try {
      ({ VoiceDesignPromptGenerator } = await import('../lib/voice-generator/index.js'));
    } catch (error) {
      console.error('openVoiceGenerator: the generator could not be loaded', error);
      return;
    }
    state.voiceGenerator ??= new VoiceDesignPromptGenerator(VOICE_GENERATOR_CONTAINER_ID, {
      getLanguage: () => currentLanguage,
    });
    state.voiceGenerator.onApply((prompt) => {
      const snippet = byId('voice-prompt-snippet');
      if (snippet) {
        snippet.value = prompt;
      }
      byId(VOICE_GENERATOR_MODAL_ID)?.classList.remove('active');
    });
  }
  state.voiceGenerator.render();
  byId(VOICE_GENERATOR_MODAL_ID)?.classList.add('active');
}

export async function exportVoiceSheet() {
  const character = state.currentItem;
  if (!character || !hasBridge()) {
    return;
  }
  try {
    const path = await invoke('export_voice_sheet', { characterName: character.name });
    showToast(t('voiceExported'));
    await invoke('open_folder', { path });
  } catch (error) {
    console.error('exportVoiceSheet:', errorText(error));
    alert(`${t('errorExporting')}: ${errorText(error)}`);
  }
}
