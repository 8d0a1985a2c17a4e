// The user's ElevenLabs key and its field in the settings dialog. The key
// lives only in the platform's credential store, reached through the bridge;
// it is never put in page storage and never written to the console.

import { deleteApiKey, getApiKey, setApiKey } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';

const HIDDEN_LABEL = '👁';
const SHOWN_LABEL = '🙈';

function byId(id) {
  return document.getElementById(id);
}

// What the user reads when the credential store fails: the host's reason and
// what to do about it.
export function credentialStoreProblem(key, error) {
  return `${t(key)}: ${errorText(error)}\n${t('keyringHint')}`;
}

// Empty when none is stored. A store that cannot be reached rejects with the
// text to show: "no key" would send the user to enter a key they already gave.
export async function getElevenLabsApiKey() {
  try {
    return (await getApiKey()) ?? '';
  } catch (error) {
    console.warn('getElevenLabsApiKey: the credential store is unavailable:', errorText(error));
    throw credentialStoreProblem('apiKeyUnreadable', error);
  }
}

// An empty key removes the entry: an absent entry is what "no key" means.
// Resolves with whether the store took the change; a failure is shown.
export async function setElevenLabsApiKey(key) {
  try {
    if (key === '') {
      await deleteApiKey();
    } else {
      await setApiKey(key);
    }
    showApiKeyProblem(null);
    return true;
  } catch (error) {
    console.error('setElevenLabsApiKey: the key was not stored:', errorText(error));
    showApiKeyProblem('apiKeyNotSaved', error);
    alert(credentialStoreProblem('apiKeyNotSaved', error));
    return false;
  }
}

function translatedSpan(key) {
  const span = document.createElement('span');
  span.dataset.i18n = key;
  span.textContent = t(key);
  return span;
}

// A key that could not be stored: what happened and what to do, in spans the
// language switch rewrites; the host's own (English) reason is in the title.
function showApiKeyProblem(key, error = null) {
  const paragraph = byId('api-key-error');
  if (!paragraph) {
    return;
  }
  byId('api-key-note')?.classList.add('hidden');
  paragraph.replaceChildren(...(key ? [translatedSpan(key), '\n', translatedSpan('keyringHint')] : []));
  paragraph.title = error === null ? '' : errorText(error);
  paragraph.classList.toggle('hidden', key === null);
}

// A store that cannot be read while nobody asked to store anything is no
// error yet: a quiet note says where keys would go.
function showKeyringNote() {
  byId('api-key-note')?.classList.remove('hidden');
}

export function initApiKeySettings() {
  const field = byId('elevenlabs-api-key');
  const toggle = byId('toggle-api-key-btn');
  if (field) {
    getElevenLabsApiKey().then(
      (key) => {
        field.value = key;
      },
      () => showKeyringNote(),
    );
    field.addEventListener('change', () => setElevenLabsApiKey(field.value));
  }
  toggle?.addEventListener('click', () => {
    if (!field) {
      return;
    }
    const show = field.type === 'password';
    field.type = show ? 'text' : 'password';
    toggle.textContent = show ? SHOWN_LABEL : HIDDEN_LABEL;
  });
}
