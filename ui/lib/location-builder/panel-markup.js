// Markup of the location prompt builder, built as one string from the choices
// and the language. Pure: the panel class puts it into the page.

import { escapeHtml } from '../voice-generator/escape-html.js';
import { LOCATION_ASPECTS } from './location-options.js';

export const CUSTOM_TEXT_ID = 'lpg-custom-text';
export const PROMPT_TEXT_ID = 'lpg-prompt-text';
export const APPLY_BUTTON_ID = 'lpg-apply-btn';

const TEXTS = Object.freeze({
  en: Object.freeze({
    customLabel: 'Own details (added to the prompt):',
    customPlaceholder: 'e.g. "cracked marble floor, ivy on the walls"',
    promptHeading: 'Generated Prompt',
    apply: 'Apply to Location',
  }),
  de: Object.freeze({
    customLabel: 'Eigene Details (zum Prompt hinzugefügt):',
    customPlaceholder: 'z. B. „rissiger Marmorboden, Efeu an den Wänden“',
    promptHeading: 'Erzeugter Prompt',
    apply: 'Auf Ort anwenden',
  }),
});

// Exactly "de" selects German; anything else English.
export function locationPanelLanguage(language) {
  return language === 'de' ? 'de' : 'en';
}

export function locationPanelText(language, key) {
  return TEXTS[locationPanelLanguage(language)][key];
}

function selectId(aspectKey) {
  return `lpg-${aspectKey}`;
}

function renderAspect(aspect, chosen, lang) {
  const options = aspect.options
    .map((entry) => `<option value="${escapeHtml(entry.value)}"${entry.value === chosen ? ' selected' : ''}>`
      + `${escapeHtml(entry[lang])}</option>`)
    .join('');
  return '<div class="form-group">'
    + `<label class="form-label" for="${selectId(aspect.key)}">${escapeHtml(aspect[lang])}</label>`
    + `<select id="${selectId(aspect.key)}" class="form-input" data-aspect="${escapeHtml(aspect.key)}">${options}</select>`
    + '</div>';
}

export function renderLocationPanel(choices, customDescription, language) {
  const lang = locationPanelLanguage(language);
  return '<div class="location-generator">'
    + `<div class="generator-grid">${LOCATION_ASPECTS.map((aspect) => renderAspect(aspect, choices[aspect.key], lang)).join('')}</div>`
    + '<div class="form-group">'
    + `<label class="form-label" for="${CUSTOM_TEXT_ID}">${escapeHtml(locationPanelText(lang, 'customLabel'))}</label>`
    + `<textarea id="${CUSTOM_TEXT_ID}" class="form-input form-textarea" rows="2"`
    + ` placeholder="${escapeHtml(locationPanelText(lang, 'customPlaceholder'))}">${escapeHtml(customDescription)}</textarea>`
    + '</div>'
    + '<div class="form-group">'
    + `<label class="form-label" for="${PROMPT_TEXT_ID}">${escapeHtml(locationPanelText(lang, 'promptHeading'))}</label>`
    + `<textarea id="${PROMPT_TEXT_ID}" class="form-input form-textarea generated-prompt" readonly></textarea>`
    + '</div>'
    + '<div class="generator-actions">'
    + `<button type="button" id="${APPLY_BUTTON_ID}" class="btn btn-primary">✓ ${escapeHtml(locationPanelText(lang, 'apply'))}</button>`
    + '</div></div>';
}
