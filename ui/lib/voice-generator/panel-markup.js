// Markup of the voice design panel, built as one string from the settings and
// the language. Pure: the panel class puts it into the page and binds events.

import { escapeHtml } from './escape-html.js';
import { ARCHETYPES, CUSTOM_ARCHETYPE, VOICE_OPTIONS } from './voice-options.js';
import {
  ACCENT_SELECTS, ELEVENLABS_SIGNUP_URL, GRID_SELECTS, copyLabel, panelLanguage, panelText,
} from './panel-texts.js';

export const PROMPT_TEXTAREA_ID = 'generated-voice-prompt';
export const COPY_BUTTON_ID = 'voice-gen-copy-btn';
export const APPLY_BUTTON_ID = 'voice-gen-apply-btn';
export const ELEVENLABS_LINK_ID = 'elevenlabs-link-btn';

// Two vertical bars, drawn in the text colour.
const ELEVENLABS_ICON = '<svg width="20" height="20" viewBox="0 0 20 20" fill="currentColor" aria-hidden="true">'
  + '<rect x="5" y="2" width="3" height="16"/><rect x="12" y="2" width="3" height="16"/></svg>';

function renderArchetypeButton(archetype, config, lang) {
  const active = archetype.key === config.archetype ? ' active' : '';
  return `<button type="button" class="archetype-btn${active}" data-archetype="${escapeHtml(archetype.key)}"`
    + ` aria-pressed="${active ? 'true' : 'false'}">`
    + `<span class="archetype-icon" aria-hidden="true">${escapeHtml(archetype.icon)}</span>`
    + `<span class="archetype-label">${escapeHtml(archetype[lang])}</span></button>`;
}

function renderArchetypeSection(config, lang) {
  const buttons = ARCHETYPES.map((archetype) => renderArchetypeButton(archetype, config, lang)).join('');
  return '<div class="archetype-section">'
    + `<h3 class="form-label form-label-large">🎭 ${escapeHtml(panelText(lang, 'archetypeHeading'))}</h3>`
    + `<div class="archetype-grid">${buttons}</div></div>`;
}

export function renderSelect(settingKey, labelEn, labelDe, config, language) {
  const lang = panelLanguage(language);
  const selectId = `voice-gen-${settingKey}`;
  const list = Object.hasOwn(VOICE_OPTIONS, settingKey) ? VOICE_OPTIONS[settingKey] : [];
  const options = list.map((entry) => {
    const selected = entry.value === config[settingKey] ? ' selected' : '';
    return `<option value="${escapeHtml(entry.value)}"${selected}>${escapeHtml(entry[lang])}</option>`;
  }).join('');
  return '<div class="form-group">'
    + `<label class="form-label" for="${escapeHtml(selectId)}">${escapeHtml(lang === 'de' ? labelDe : labelEn)}</label>`
    + `<select id="${escapeHtml(selectId)}" class="form-input" data-key="${escapeHtml(settingKey)}">${options}</select>`
    + '</div>';
}

function renderSelects(selects, config, lang) {
  return selects.map((select) => renderSelect(select.key, select.en, select.de, config, lang)).join('');
}

function renderQualityPill(quality, config, lang) {
  const ticked = config.qualities.includes(quality.value);
  return `<label class="checkbox-pill${ticked ? ' active' : ''}">`
    + `<input type="checkbox" value="${escapeHtml(quality.value)}"${ticked ? ' checked' : ''}>`
    + `<span>${escapeHtml(quality[lang])}</span></label>`;
}

function renderSettingsSection(config, lang) {
  const open = config.archetype === CUSTOM_ARCHETYPE ? ' open' : '';
  const pills = VOICE_OPTIONS.qualities.map((quality) => renderQualityPill(quality, config, lang)).join('');
  return `<details class="settings-details"${open}>`
    + `<summary class="settings-summary">⚙️ ${escapeHtml(panelText(lang, 'settingsSummary'))} `
    + `<span class="settings-hint">${escapeHtml(panelText(lang, 'settingsHint'))}</span></summary>`
    + `<div class="generator-grid">${renderSelects(GRID_SELECTS, config, lang)}</div>`
    + `<div class="accent-row">${renderSelects(ACCENT_SELECTS, config, lang)}</div>`
    + '<div class="qualities-section">'
    + `<h4 class="form-label">${escapeHtml(panelText(lang, 'qualitiesHeading'))}</h4>`
    + `<div class="qualities-checkboxes">${pills}</div></div>`
    + '</details>';
}

function renderPromptSection(prompt, lang) {
  return '<div class="generated-prompt-section">'
    + `<label class="form-label" for="${PROMPT_TEXTAREA_ID}">${escapeHtml(panelText(lang, 'promptHeading'))}</label>`
    + `<textarea id="${PROMPT_TEXTAREA_ID}" class="form-input form-textarea generated-prompt" readonly>`
    + `${escapeHtml(prompt)}</textarea></div>`;
}

function renderActions(lang) {
  return '<div class="generator-actions">'
    + `<button type="button" id="${COPY_BUTTON_ID}" class="btn btn-secondary">${escapeHtml(copyLabel(lang))}</button>`
    + `<button type="button" id="${APPLY_BUTTON_ID}" class="btn btn-primary">✓ ${escapeHtml(panelText(lang, 'apply'))}</button>`
    + '</div>';
}

// noopener/noreferrer: the sign-up page gets no handle back to this page.
function renderElevenLabsLink(url, lang) {
  return '<div class="elevenlabs-link">'
    + `<a id="${ELEVENLABS_LINK_ID}" class="btn btn-elevenlabs" href="${escapeHtml(url)}" target="_blank" rel="noopener noreferrer">`
    + `${ELEVENLABS_ICON}<span>${escapeHtml(panelText(lang, 'elevenLabsLink'))}</span>`
    + '<span class="external-icon">↗</span></a>'
    + `<p class="elevenlabs-hint">${escapeHtml(panelText(lang, 'elevenLabsHint'))}</p></div>`;
}

export function renderPanelMarkup(config, { language, prompt, elevenLabsUrl = ELEVENLABS_SIGNUP_URL }) {
  const lang = panelLanguage(language);
  return '<div class="voice-generator">'
    + renderArchetypeSection(config, lang)
    + '<div class="generator-divider"></div>'
    + renderSettingsSection(config, lang)
    + renderPromptSection(prompt, lang)
    + renderActions(lang)
    + renderElevenLabsLink(elevenLabsUrl, lang)
    + '</div>';
}
