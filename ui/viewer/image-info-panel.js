// The image viewer's information panel: the generation data found inside the
// shown image (read natively through read_generation_data), each value with a
// copy button, "use as short prompt" for the item the viewer was opened from,
// and the image's pixel and file size. Toggled with its button and the "i" key;
// it stays open from image to image until toggled off.

import { runAction } from '../actions.js';
import { hasBridge, invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { escapeAttribute, escapeHtml } from '../shared/escape.js';
import { imageInfoModel } from './generation-info.js';
import { currentLanguage, t } from '../i18n.js';
import { replaceShortPromptUndoably } from '../detail/prompt-history.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';

// Items whose record carries a short prompt; projects have none.
const PROMPT_ITEM_TYPES = ['personen', 'orte'];

const panel = {
  open: false,
  request: 0,
  answer: null,
  error: null,
  loading: false,
  copyValues: [],
};

function panelElement() {
  return document.getElementById('lightbox-info');
}

function shownPixels() {
  const image = document.getElementById('lightbox-image');
  return image && image.complete ? { width: image.naturalWidth, height: image.naturalHeight } : null;
}

function canUseAsShortPrompt() {
  return hasBridge() && PROMPT_ITEM_TYPES.includes(state.currentItem?.type);
}

function label(key) {
  return `<span data-i18n="${key}">${escapeHtml(t(key))}</span>`;
}

function copyButton(value) {
  const index = panel.copyValues.push(value) - 1;
  return `<button type="button" class="info-copy" data-copy-index="${index}" data-i18n-title="copy"
    title="${escapeAttribute(t('copy'))}">&#x1F4CB;</button>`;
}

// A link listing everything that shares the value, in the tab the viewer was
// opened from.
function moreLink(entry) {
  if (!entry.term || !hasBridge()) {
    return '';
  }
  return `<button type="button" class="info-more" data-term="${escapeAttribute(entry.term)}">${label(entry.moreKey)}</button>`;
}

function row(labelMarkup, value, { copy = true, long = false, more = '' } = {}) {
  return `
    <div class="info-row${long ? ' info-row-long' : ''}">
      <div class="info-label">${labelMarkup}${copy ? copyButton(value) : ''}</div>
      <div class="info-value">${escapeHtml(value)}</div>${more}
    </div>`;
}

function fieldRowsMarkup(rows) {
  return rows
    .map((entry) => row(label(entry.labelKey), entry.value, { long: entry.field.endsWith('rompt'), more: moreLink(entry) }))
    .join('');
}

const ITEM_TABS = ['personen', 'orte', 'projekte'];

// The tab of the item the viewer was opened from: its detail view's kind, or
// the cards' tab.
function itemTab() {
  const type = state.currentItem?.type;
  return state.currentView !== 'home' && ITEM_TABS.includes(type) ? type : state.currentTab;
}

function generationMarkup(model) {
  if (panel.loading) {
    return `<p class="info-note">${label('generationDataLoading')}</p>`;
  }
  if (panel.error !== null) {
    return `<p class="info-note info-error">${label('generationDataError')}: ${escapeHtml(panel.error)}</p>`;
  }
  if (!model.hasGeneration) {
    return `<p class="info-note">${label('noGenerationData')}</p>`;
  }
  const parts = [];
  if (model.prompt !== null && canUseAsShortPrompt()) {
    parts.push(`<button type="button" id="info-use-prompt" class="btn btn-primary btn-small">${label('useAsShortPrompt')}</button>`);
  }
  parts.push(fieldRowsMarkup(model.rows));
  if (model.settings.length > 0) {
    parts.push(`<h4 class="info-heading">${label('generationOtherSettings')}</h4>`);
    parts.push(model.settings.map((entry) => row(`<span>${escapeHtml(entry.label)}</span>`, entry.value)).join(''));
  }
  for (const sampler of model.otherSamplers) {
    parts.push(`<h4 class="info-heading">${label('generationSamplerNode')} ${escapeHtml(sampler.nodeId)}</h4>`);
    parts.push(fieldRowsMarkup(sampler.rows));
  }
  if (model.raw.length > 0) {
    parts.push(`<h4 class="info-heading">${label('generationRawText')}</h4>`);
    parts.push(model.raw.map((entry) => row(`<span>${escapeHtml(entry.label)}</span>`, entry.value, { long: true })).join(''));
  }
  return parts.join('');
}

function render() {
  const element = panelElement();
  if (!element) {
    return;
  }
  element.classList.toggle('hidden', !panel.open);
  document.getElementById('lightbox')?.classList.toggle('info-open', panel.open);
  if (!panel.open) {
    return;
  }
  const model = imageInfoModel(panel.answer, shownPixels(), currentLanguage);
  panel.copyValues = [];
  const sizes = [
    model.pixelSize !== null ? row(label('imagePixelSize'), model.pixelSize, { copy: false }) : '',
    model.fileSize !== null ? row(label('imageFileSize'), model.fileSize, { copy: false }) : '',
  ].join('');
  element.innerHTML = `
    <h3 class="info-title">${label('imageInfo')}</h3>
    <div class="info-sizes">${sizes}</div>
    <div class="info-generation">${generationMarkup(model)}</div>`;
  for (const button of element.querySelectorAll('.info-more')) {
    button.addEventListener('click', () => runAction('searchLibraryFor', itemTab(), button.dataset.term));
  }
  for (const button of element.querySelectorAll('.info-copy')) {
    button.addEventListener('click', () => copyValue(panel.copyValues[Number(button.dataset.copyIndex)]));
  }
  element.querySelector('#info-use-prompt')?.addEventListener('click', () => useAsShortPrompt(model.prompt));
}

// The toast does not wait for the clipboard: a refused write is only logged.
function copyValue(value) {
  navigator.clipboard?.writeText(value).catch((error) => console.error('copyValue: the clipboard refused:', error));
  showToast(t('copied'));
}

function useAsShortPrompt(prompt) {
  replaceShortPromptUndoably(prompt, t('shortPromptReplaced'));
}

// Reads the shown image's data again; an answer arriving after the viewer moved
// on to another image is dropped.
export async function refreshImageInfo() {
  if (!panel.open) {
    return;
  }
  const assetUrl = state.lightbox.images[state.lightbox.currentIndex];
  const request = ++panel.request;
  panel.answer = null;
  panel.error = null;
  panel.loading = hasBridge() && assetUrl !== undefined;
  render();
  if (!panel.loading) {
    return;
  }
  let answer = null;
  let error = null;
  try {
    const path = await invoke('get_file_path', { assetUrl });
    answer = await invoke('read_generation_data', { path });
  } catch (failure) {
    error = errorText(failure);
    console.error('refreshImageInfo:', failure);
  }
  if (request !== panel.request) {
    return;
  }
  panel.loading = false;
  panel.answer = answer;
  panel.error = error;
  render();
}

export function toggleImageInfo() {
  panel.open = !panel.open;
  if (panel.open) {
    refreshImageInfo();
  } else {
    panel.request += 1;
    render();
  }
}

export function setupImageInfoPanel() {
  document.getElementById('lightbox-info-btn')?.addEventListener('click', toggleImageInfo);
  // The pixel size is known once the shown image has loaded.
  document.getElementById('lightbox-image')?.addEventListener('load', () => {
    if (panel.open) {
      render();
    }
  });
}
