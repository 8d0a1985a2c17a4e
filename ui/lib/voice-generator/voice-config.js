// The settings record of the voice design panel and the ways it changes.
// Every change returns a new record, so a record handed to a caller (or a
// preset) is never altered afterwards.

import { ARCHETYPE_PRESETS, CUSTOM_ARCHETYPE, SELECT_SETTING_KEYS } from './voice-options.js';

export function createStartConfig() {
  return {
    archetype: CUSTOM_ARCHETYPE,
    gender: 'female',
    age: 'young_adult',
    pitch: 'mid',
    pace: 'medium',
    warmth: 'warm',
    energy: 'calm',
    accent: 'neutral',
    accentStrength: 'neutral',
    tone: 'clear',
    qualities: ['clear'],
  };
}

// An archetype without a preset (`custom`) only becomes the current archetype;
// all other settings stay as they are.
export function applyArchetype(config, archetypeKey) {
  const next = { ...config, qualities: [...config.qualities], archetype: archetypeKey };
  if (!Object.hasOwn(ARCHETYPE_PRESETS, archetypeKey)) {
    return next;
  }
  const preset = ARCHETYPE_PRESETS[archetypeKey];
  return { ...next, ...preset, qualities: [...preset.qualities] };
}

// Any manual change leaves the preset behind.
export function changeSetting(config, settingKey, value) {
  if (!SELECT_SETTING_KEYS.includes(settingKey)) {
    return config;
  }
  return { ...config, qualities: [...config.qualities], [settingKey]: value, archetype: CUSTOM_ARCHETYPE };
}

// Ticking appends at the end, so the prompt lists qualities in the order the
// user added them.
export function setQuality(config, quality, ticked) {
  let qualities = config.qualities.filter((entry) => entry !== quality);
  if (ticked) {
    qualities = config.qualities.includes(quality) ? [...config.qualities] : [...config.qualities, quality];
  }
  return { ...config, qualities, archetype: CUSTOM_ARCHETYPE };
}
