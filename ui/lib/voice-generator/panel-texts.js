// The panel's own texts. They are not part of the page's translation tables:
// the panel is self-contained. The prompt it builds is always English.

export const ELEVENLABS_SIGNUP_URL = 'https://elevenlabs.io/app/sign-up';

export const COPY_CONFIRMATION_MS = 2000;

export const PANEL_TEXTS = Object.freeze({
  en: Object.freeze({
    archetypeHeading: 'Character Archetype',
    settingsSummary: 'Detailed Settings',
    settingsHint: '(open to customize)',
    qualitiesHeading: 'Special Qualities',
    promptHeading: 'Generated ElevenLabs Prompt',
    copy: 'Copy',
    copied: '✓ Copied!',
    apply: 'Apply to Voice Sheet',
    elevenLabsLink: 'Create Voice on ElevenLabs',
    elevenLabsHint: 'Copy the prompt and create your voice',
  }),
  de: Object.freeze({
    archetypeHeading: 'Charakter-Archetyp',
    settingsSummary: 'Detaillierte Einstellungen',
    settingsHint: '(zum Anpassen öffnen)',
    qualitiesHeading: 'Spezielle Qualitäten',
    promptHeading: 'Generierter ElevenLabs Prompt',
    copy: 'Kopieren',
    copied: '✓ Kopiert!',
    apply: 'Übernehmen',
    elevenLabsLink: 'Stimme bei ElevenLabs erstellen',
    elevenLabsHint: 'Kopiere den Prompt und erstelle deine Stimme',
  }),
});

// Drop-downs of the settings block: the grid first, then the accent row.
export const GRID_SELECTS = Object.freeze([
  Object.freeze({ key: 'gender', en: 'Gender', de: 'Geschlecht' }),
  Object.freeze({ key: 'age', en: 'Age', de: 'Alter' }),
  Object.freeze({ key: 'pitch', en: 'Pitch', de: 'Tonhöhe' }),
  Object.freeze({ key: 'pace', en: 'Pace', de: 'Tempo' }),
  Object.freeze({ key: 'warmth', en: 'Warmth', de: 'Wärme' }),
  Object.freeze({ key: 'energy', en: 'Energy', de: 'Energie' }),
  Object.freeze({ key: 'tone', en: 'Tone', de: 'Klangfarbe' }),
]);

export const ACCENT_SELECTS = Object.freeze([
  Object.freeze({ key: 'accent', en: 'Accent', de: 'Akzent' }),
  Object.freeze({ key: 'accentStrength', en: 'Strength', de: 'Stärke' }),
]);

// Only exactly "de" selects German; anything else, or nothing, is English.
export function panelLanguage(lang) {
  return lang === 'de' ? 'de' : 'en';
}

export function panelText(lang, key) {
  return PANEL_TEXTS[panelLanguage(lang)][key];
}

export function copyLabel(lang) {
  return `📋 ${panelText(lang, 'copy')}`;
}
