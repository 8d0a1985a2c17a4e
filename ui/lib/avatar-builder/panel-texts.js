// The generator panel's own texts in both languages. The panel is
// self-contained: none of these live in the page's translation tables.

export const COPY_CONFIRMATION_MS = 2000;

const TEXTS = Object.freeze({
  en: Object.freeze({
    tabFace: 'Face',
    tabBody: 'Body',
    tabFantasy: 'Fantasy',
    tabStyle: 'Style',
    previewNote: 'Preview is approximate - prompt is more detailed',
    randomize: 'Randomize',
    customLabel: 'Custom Description (added to prompt):',
    customPlaceholder: "Add any additional details... e.g., 'mysterious smile, battle scars on arms, holding a sword'",
    promptHeading: 'Generated Prompt',
    negativeLabel: 'Negative Prompt:',
    copy: 'Copy',
    copied: '✓ Copied!',
    apply: 'Apply to Character',
    bodyNote: 'Body options only appear in prompt for Medium Shot or Full Body camera angles.',
    fantasyNote: 'Fantasy features include: elf ears, horns, wings, tails, scales, glowing eyes, and more!',
    fantasyTip: 'Combine with fantasy skin colors (blue, green, purple) in the Face tab.',
    previewUnavailable: 'Preview unavailable: the avatar service cannot be reached. The prompt still works.',
    previewAlt: 'Avatar Preview',
  }),
  de: Object.freeze({
    tabFace: 'Gesicht',
    tabBody: 'Körper',
    tabFantasy: 'Fantasy',
    tabStyle: 'Stil',
    previewNote: 'Vorschau ist ungefähr - Prompt ist detaillierter',
    randomize: 'Zufällig',
    customLabel: 'Eigene Beschreibung (zum Prompt hinzugefügt):',
    customPlaceholder: 'Zusätzliche Details... z.B. "geheimnisvolles Lächeln, Kampfnarben an Armen"',
    promptHeading: 'Generierter Prompt',
    negativeLabel: 'Negativer Prompt:',
    copy: 'Kopieren',
    copied: '✓ Kopiert!',
    apply: 'Auf Person anwenden',
    bodyNote: 'Körper-Optionen erscheinen nur bei Halbkörper oder Ganzkörper.',
    fantasyNote: 'Fantasy-Merkmale: Elfenohren, Hörner, Flügel, Schwänze, Schuppen, leuchtende Augen und mehr!',
    fantasyTip: 'Kombiniere mit Fantasy-Hautfarben (blau, grün, lila) im Reiter „Gesicht“.',
    previewUnavailable: 'Keine Vorschau: Der Avatar-Dienst ist nicht erreichbar. Der Prompt funktioniert trotzdem.',
    previewAlt: 'Avatar-Vorschau',
  }),
});

// Exactly "de" selects German; anything else, unset included, English.
export function panelLanguage(language) {
  return language === 'de' ? 'de' : 'en';
}

export function panelText(language, key) {
  return TEXTS[panelLanguage(language)][key];
}

// Button labels carry their icon in front of the translated word.
export function copyLabel(language) {
  return `📋 ${panelText(language, 'copy')}`;
}

export function randomizeLabel(language) {
  return `🎲 ${panelText(language, 'randomize')}`;
}

export function applyLabel(language) {
  return `✓ ${panelText(language, 'apply')}`;
}
