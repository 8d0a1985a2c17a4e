// The speech preview of the voice panel's TTS mode: one line of text spoken
// by the character's ElevenLabs voice, played in the page and downloadable.
// The request goes straight from the page to the service; the request itself
// and the message of a failed answer are built in speech-request.js.

import { runAction } from '../actions.js';
import { getElevenLabsApiKey } from '../dialogs/api-key-settings.js';
import { serviceSettings } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';
import {
  buildSpeechRequest, insertAudioTag, readTTSSettings, speechDownloadName, speechErrorMessage,
  speechInputProblem,
} from './speech-request.js';
import { state } from '../state.js';
import { utcDateStamp } from './voice-sheet.js';

// WebKit resolves a clicked download link's blob address after the click has
// returned; releasing it at once can fail the download there.
const DOWNLOAD_URL_LIFETIME_MS = 10000;

function byId(id) {
  return document.getElementById(id);
}

function setHidden(element, hidden) {
  element?.classList.toggle('hidden', hidden);
}

export function initTTSSettings() {
  for (const [sliderId, labelId] of [['tts-stability', 'stability-value'], ['tts-similarity', 'similarity-value']]) {
    const slider = byId(sliderId);
    slider?.addEventListener('input', () => {
      const label = byId(labelId);
      if (label) {
        label.textContent = `${slider.value}%`;
      }
    });
  }
  for (const button of document.querySelectorAll('.audio-tag-btn')) {
    button.addEventListener('click', () => insertTagIntoText(button.dataset.tag));
  }
}

function insertTagIntoText(tag) {
  const textarea = byId('tts-text-main');
  if (!textarea || !tag) {
    return;
  }
  const { value, cursor } = insertAudioTag(textarea.value, textarea.selectionStart, textarea.selectionEnd, tag);
  textarea.value = value;
  textarea.setSelectionRange(cursor, cursor);
  textarea.focus();
}

export function getTTSSettings() {
  return readTTSSettings({
    model: byId('tts-model')?.value,
    stability: byId('tts-stability')?.value,
    similarity: byId('tts-similarity')?.value,
  });
}

// The audio of a successful answer, or the message to show for a failed one.
async function requestSpeech(request) {
  let response;
  try {
    response = await fetch(request.url, request.init);
  } catch (error) {
    return { ok: false, message: errorText(error) };
  }
  try {
    if (!response.ok) {
      const bodyText = await response.text().catch(() => '');
      return { ok: false, message: speechErrorMessage(response.status, bodyText) };
    }
    return { ok: true, audio: await response.blob() };
  } catch (error) {
    return { ok: false, message: errorText(error) };
  }
}

export async function generateTTS() {
  let apiKey;
  try {
    apiKey = await getElevenLabsApiKey();
  } catch (problem) {
    showTTSError(problem, true);
    return;
  }
  const voiceId = byId('voice-elevenlabs-id')?.value ?? '';
  const text = (byId('tts-text-main')?.value ?? '').trim();
  const settings = getTTSSettings();

  const problem = speechInputProblem({ apiKey, voiceId, text });
  if (problem) {
    showTTSError(t(problem.key), problem.showSettingsLink);
    return;
  }

  const status = byId('tts-status');
  const result = byId('tts-result');
  setHidden(status, false);
  setHidden(result, true);
  setHidden(byId('tts-error'), true);

  const answer = await requestSpeech(buildSpeechRequest({
    apiHost: serviceSettings().elevenLabsApiHost, apiKey, voiceId, text, settings,
  }));
  if (!answer.ok) {
    console.error('generateTTS:', answer.message);
    setHidden(status, true);
    showTTSError(answer.message);
    return;
  }

  state.ttsAudioBlob = answer.audio;
  const player = byId('tts-audio');
  if (player) {
    player.src = URL.createObjectURL(answer.audio);
  }
  setHidden(status, true);
  setHidden(result, false);
}

export function showTTSError(message, showSettingsLink = false) {
  const paragraph = byId('tts-error');
  if (!paragraph) {
    return;
  }
  paragraph.textContent = message;
  if (showSettingsLink) {
    const link = document.createElement('a');
    link.href = '#';
    link.id = 'open-settings-link';
    link.className = 'error-link';
    link.textContent = t('openSettings');
    link.addEventListener('click', (event) => {
      event.preventDefault();
      runAction('openSettings');
    });
    paragraph.append(' ', link);
  }
  setHidden(paragraph, false);
}

export function downloadTTSAudio() {
  if (!state.ttsAudioBlob) {
    return;
  }
  const url = URL.createObjectURL(state.ttsAudioBlob);
  const link = document.createElement('a');
  link.href = url;
  link.download = speechDownloadName(state.currentItem?.name, utcDateStamp());
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
}
