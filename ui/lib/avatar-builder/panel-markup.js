// Markup of the generator panel, built as one string from the description of
// panel-state.js. Every text and value is escaped; the prompt paragraphs and
// the preview address are filled in afterwards through the DOM.

import { escapeHtml } from '../voice-generator/escape-html.js';
import {
  applyLabel, copyLabel, panelText, randomizeLabel,
} from './panel-texts.js';

export const PREVIEW_IMAGE_ID = 'cpg-avatar-preview';
export const RANDOMIZE_BUTTON_ID = 'cpg-randomize-btn';
export const CUSTOM_TEXT_ID = 'cpg-custom-text';
export const COPY_BUTTON_ID = 'cpg-copy-btn';
export const APPLY_BUTTON_ID = 'cpg-apply-btn';
export const PROMPT_TEXT_ID = 'cpg-prompt-text';
export const NEGATIVE_PROMPT_TEXT_ID = 'cpg-negative-prompt-text';
export const PREVIEW_UNAVAILABLE_ID = 'cpg-preview-unavailable';

export function tabPageId(tabName) {
  return `cpg-${tabName}-controls`;
}

export function tabButtonId(tabName) {
  return `cpg-${tabName}-tab`;
}

export function renderSelect(control) {
  const disabled = !control.enabled;
  const classes = ['cpg-select'];
  if (control.isColor) {
    classes.push('cpg-color-select');
  }
  if (disabled) {
    classes.push('cpg-disabled');
  }
  const options = control.options.map((option) => `<option value="${escapeHtml(option.value)}"`
    + `${option.selected ? ' selected' : ''}>${escapeHtml(option.text)}</option>`).join('');
  // The visible label sits beside the switch, so the list carries its own name.
  const name = control.label ? ` aria-label="${escapeHtml(control.label)}"` : '';
  return `<select class="${classes.join(' ')}" data-field="${escapeHtml(control.field)}"`
    + ` data-style="${control.isStyle ? 'true' : 'false'}"${disabled ? ' disabled' : ''}${name}>${options}</select>`;
}

function renderSwatch(swatch) {
  const fill = swatch.fill === null ? '' : ` style="background-color: ${escapeHtml(swatch.fill)}"`;
  return `<span class="cpg-color-preview"${fill}></span>`;
}

export function renderControlWithCheckbox(control) {
  const select = renderSelect(control);
  const content = control.isColor
    ? `<div class="cpg-color-select-wrapper">${control.swatch ? renderSwatch(control.swatch) : ''}${select}</div>`
    : select;
  return '<div class="cpg-control-group">'
    + '<div class="cpg-control-header"><label class="cpg-checkbox-label">'
    + `<input type="checkbox" class="cpg-field-toggle" data-field="${escapeHtml(control.field)}"`
    + `${control.enabled ? ' checked' : ''}>`
    + `<span class="cpg-label">${escapeHtml(control.label)}</span></label></div>`
    + `<div class="cpg-control-content${control.enabled ? '' : ' cpg-disabled'}">${content}</div>`
    + '</div>';
}

function renderSection(section) {
  return '<div class="cpg-control-section">'
    + `<h4 class="cpg-section-title">${escapeHtml(section.title)}</h4>`
    + section.controls.map(renderControlWithCheckbox).join('')
    + '</div>';
}

function renderNotes(notes) {
  if (notes.length === 0) {
    return '';
  }
  return `<div class="cpg-info-box">${notes.map((note) => `<p>${escapeHtml(note)}</p>`).join('')}</div>`;
}

function renderTabPage(tab) {
  return `<div class="cpg-tab-content${tab.active ? ' active' : ''}" id="${escapeHtml(tabPageId(tab.name))}"`
    + ` role="tabpanel" aria-labelledby="${escapeHtml(tabButtonId(tab.name))}">`
    + tab.sections.map(renderSection).join('')
    + renderNotes(tab.notes)
    + '</div>';
}

function renderTabButton(tab) {
  return `<button type="button" class="cpg-tab${tab.active ? ' active' : ''}" id="${escapeHtml(tabButtonId(tab.name))}"`
    + ` role="tab" aria-selected="${tab.active ? 'true' : 'false'}" aria-controls="${escapeHtml(tabPageId(tab.name))}"`
    + ` data-tab="${escapeHtml(tab.name)}">`
    + `${escapeHtml(tab.label)}</button>`;
}

function renderPreviewSection(lang) {
  return '<div class="cpg-preview-section">'
    + `<div class="cpg-preview-container"><img id="${PREVIEW_IMAGE_ID}" class="cpg-avatar-image"`
    + ` alt="${escapeHtml(panelText(lang, 'previewAlt'))}">`
    + `<p id="${PREVIEW_UNAVAILABLE_ID}" class="cpg-preview-unavailable" hidden>`
    + `${escapeHtml(panelText(lang, 'previewUnavailable'))}</p></div>`
    + `<p class="cpg-preview-note">${escapeHtml(panelText(lang, 'previewNote'))}</p>`
    + `<button type="button" id="${RANDOMIZE_BUTTON_ID}" class="btn btn-secondary cpg-randomize-btn">`
    + `${escapeHtml(randomizeLabel(lang))}</button>`
    + '</div>';
}

function renderControlsSection(tabs) {
  return '<div class="cpg-controls-section">'
    + `<div class="cpg-tabs" role="tablist">${tabs.map(renderTabButton).join('')}</div>`
    + tabs.map(renderTabPage).join('')
    + '</div>';
}

function renderCustomSection(customDescription, lang) {
  return '<div class="cpg-custom-section">'
    + `<label class="cpg-label" for="${CUSTOM_TEXT_ID}">${escapeHtml(panelText(lang, 'customLabel'))}</label>`
    + `<textarea id="${CUSTOM_TEXT_ID}" class="cpg-textarea" rows="2"`
    + ` placeholder="${escapeHtml(panelText(lang, 'customPlaceholder'))}">${escapeHtml(customDescription)}</textarea>`
    + '</div>';
}

function renderPromptSection(lang) {
  return '<div class="cpg-prompt-section">'
    + '<div class="cpg-prompt-header">'
    + `<h4>${escapeHtml(panelText(lang, 'promptHeading'))}</h4>`
    + '<div class="cpg-prompt-actions">'
    + `<button type="button" id="${COPY_BUTTON_ID}" class="btn btn-secondary">${escapeHtml(copyLabel(lang))}</button>`
    + `<button type="button" id="${APPLY_BUTTON_ID}" class="btn btn-primary">${escapeHtml(applyLabel(lang))}</button>`
    + '</div></div>'
    + `<div class="cpg-prompt-box"><p id="${PROMPT_TEXT_ID}" class="cpg-prompt-text"></p></div>`
    + '<div class="cpg-negative-prompt">'
    + `<span class="cpg-label-small">${escapeHtml(panelText(lang, 'negativeLabel'))}</span>`
    + `<p id="${NEGATIVE_PROMPT_TEXT_ID}" class="cpg-prompt-text-small"></p>`
    + '</div></div>';
}

// The whole panel for a description made by describePanel.
export function renderPanel(view) {
  return '<div class="cpg-layout">'
    + renderPreviewSection(view.language)
    + renderControlsSection(view.tabs)
    + '</div>'
    + renderCustomSection(view.customDescription, view.language)
    + renderPromptSection(view.language);
}
