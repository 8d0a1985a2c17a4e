// Turns a settings record into the English voice-design prompt.

import { findOption } from './voice-options.js';

function phraseOf(settingKey, value) {
  return findOption(settingKey, value)?.phrase ?? '';
}

function qualityWord(value) {
  const quality = findOption('qualities', value);
  return quality ? quality.en.toLowerCase() : String(value);
}

function capitalizeFirst(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// The article stays "a" before vowels ("of a adult", "with a American accent"):
// the prompts are fixed that way.
function firstSentence(config) {
  const parts = [
    `A ${phraseOf('warmth', config.warmth)}, ${phraseOf('pitch', config.pitch)} ${phraseOf('gender', config.gender)} voice`,
    `of a ${phraseOf('age', config.age)}`,
  ];
  const accent = config.accent === 'neutral' ? '' : phraseOf('accent', config.accent);
  if (accent) {
    const strength = phraseOf('accentStrength', config.accentStrength);
    parts.push(['with a', strength, accent, 'accent'].filter(Boolean).join(' '));
  }
  const tone = phraseOf('tone', config.tone);
  if (tone) {
    parts.push(`${tone} tone`);
  }
  return `${parts.join(' ')}. `;
}

function deliverySentence(config) {
  return `${capitalizeFirst(phraseOf('energy', config.energy))} with ${phraseOf('pace', config.pace)}. `;
}

// Deliberately not capitalised: the list reads as a run of descriptors.
function qualitiesSentence(config) {
  if (config.qualities.length === 0) {
    return '';
  }
  return `${config.qualities.map(qualityWord).join(', ')}. `;
}

export function generatePrompt(config) {
  return `${firstSentence(config)}${deliverySentence(config)}${qualitiesSentence(config)}Perfect audio quality.`;
}
