// The text-to-speech request and the reading of its answer, without the DOM
// or the network, so the exact wire format can be checked under node.

export const DEFAULT_MODEL = 'eleven_multilingual_v2';
export const DEFAULT_STABILITY = 50;
export const DEFAULT_SIMILARITY = 75;

function sliderValue(raw, fallback) {
  const value = Number.parseInt(raw, 10);
  return Number.isNaN(value) ? fallback : value;
}

// Raw control values in (undefined for a missing control), the settings the
// request is built from out. The panel has no style or speaker boost
// controls, so those two are fixed.
export function readTTSSettings({ model, stability, similarity } = {}) {
  return {
    model: model ? model : DEFAULT_MODEL,
    stability: sliderValue(stability, DEFAULT_STABILITY) / 100,
    similarity: sliderValue(similarity, DEFAULT_SIMILARITY) / 100,
    style: 0,
    speakerBoost: true,
  };
}

// The first reason not to send, as a translation key, or null. Checked
// before anything is shown as running.
export function speechInputProblem({ apiKey, voiceId, text }) {
  if (!apiKey) {
    return { key: 'noApiKey', showSettingsLink: true };
  }
  if (!voiceId) {
    return { key: 'noVoiceId', showSettingsLink: false };
  }
  if (!text) {
    return { key: 'noText', showSettingsLink: false };
  }
  return null;
}

export function speechUrl(apiHost, voiceId) {
  const host = String(apiHost).replace(/\/+$/, '');
  return `${host}/v1/text-to-speech/${encodeURIComponent(voiceId)}`;
}

// `text` is expected already trimmed. The body's key order is part of the
// wire format, so it is written out literally.
export function buildSpeechRequest({ apiHost, apiKey, voiceId, text, settings }) {
  const body = {
    text,
    model_id: settings.model,
    voice_settings: {
      stability: settings.stability,
      similarity_boost: settings.similarity,
      style: settings.style,
      use_speaker_boost: settings.speakerBoost,
    },
  };
  return {
    url: speechUrl(apiHost, voiceId),
    init: {
      method: 'POST',
      headers: {
        Accept: 'audio/mpeg',
        'Content-Type': 'application/json',
        'xi-api-key': apiKey,
      },
      body: JSON.stringify(body),
    },
  };
}

function parseJsonOrEmpty(bodyText) {
  try {
    return JSON.parse(bodyText);
  } catch {
    return {};
  }
}

// What the user reads for an answer that is not a success: the service's own
// `detail.message` when it sends one, else the bare status.
export function speechErrorMessage(status, bodyText) {
  const body = parseJsonOrEmpty(bodyText);
  const detail = body !== null && typeof body === 'object' ? body.detail : null;
  const message = detail !== null && typeof detail === 'object' ? detail.message : null;
  if (typeof message === 'string' && message !== '') {
    return message;
  }
  return `API Error: ${status}`;
}

export function speechDownloadName(itemName, utcDate) {
  return `${itemName || 'voice'}-${utcDate}.mp3`;
}

// An audio tag replaces the selection (or goes in at the cursor), followed by
// one space; the cursor lands just after that space.
export function insertAudioTag(value, selectionStart, selectionEnd, tag) {
  const start = Math.min(selectionStart, selectionEnd);
  const end = Math.max(selectionStart, selectionEnd);
  const inserted = `${tag} `;
  return {
    value: value.slice(0, start) + inserted + value.slice(end),
    cursor: start + inserted.length,
  };
}
