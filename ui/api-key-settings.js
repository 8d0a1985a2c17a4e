// The user's ElevenLabs key and its field in the settings dialog. The key
// lives only in the platform's credential store, reached through the bridge;
// it is never put in page storage and never written to the console.

import { deleteApiKey, getApiKey, setApiKey } from './bridge.js';
import { errorText } from './error-text.js';

const HIDDEN_LABEL = '👁';
const SHOWN_LABEL = '🙈';

function byId(id) {
  return document.getElementById(id);
}

// Empty when none is stored or the store cannot be reached.
export async function getElevenLabsApiKey() {
  try {
    return (await getApiKey()) ?? '';
  } catch (error) {
    console.warn('getElevenLabsApiKey: the credential store is unavailable:', errorText(error));
    return '';
  }
}

// An empty key removes the entry: an absent entry is what "no key" means.
export async function setElevenLabsApiKey(key) {
  try {
    if (key === '') {
      await deleteApiKey();
    } else {
      await setApiKey(key);
    }
  } catch (error) {
    console.error('setElevenLabsApiKey: the key was not stored:', errorText(error));
  }
}

export function initApiKeySettings() {
  const field = byId('elevenlabs-api-key');
  const toggle = byId('toggle-api-key-btn');
  if (field) {
    getElevenLabsApiKey().then((key) => {
      field.value = key;
    });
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
