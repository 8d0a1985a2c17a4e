// Comparing two images: "Compare" in the image viewer marks the shown image,
// and pressed again on another image opens both side by side with their
// generation settings in one table, the rows where they differ marked.

import { runAction } from '../actions.js';
import { assetSrc, hasBridge, invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { escapeAttribute, escapeHtml } from '../shared/escape.js';
import { fileNameFromAssetUrl } from '../library/library-paths.js';
import { compareRecords } from './generation-compare.js';
import { t } from '../i18n.js';
import { openModal } from '../dialogs/modals.js';
import { state } from '../state.js';

let marked = null;
let request = 0;

const byId = (id) => document.getElementById(id);

function shownImage() {
  return state.lightbox.images[state.lightbox.currentIndex];
}

function fileName(url) {
  return fileNameFromAssetUrl(url) || String(url).split('/').pop();
}

// The viewer's button says what it will do on the shown image.
export function showCompareButton() {
  const button = byId('lightbox-compare-btn');
  if (!button) {
    return;
  }
  const waiting = marked !== null && marked !== shownImage();
  const key = waiting ? 'comparePickSecond' : 'compareImages';
  button.dataset.i18n = key;
  button.textContent = t(key);
  button.classList.toggle('active', marked !== null);
  button.classList.toggle('hidden', !hasBridge());
}

async function readRecord(assetUrl) {
  const path = await invoke('get_file_path', { assetUrl });
  const answer = await invoke('read_generation_data', { path });
  return answer?.generation ?? null;
}

function cell(value) {
  return value === null ? '<td class="compare-missing">–</td>' : `<td>${escapeHtml(value)}</td>`;
}

function tableMarkup(rows) {
  const body = rows
    .map((row) => {
      const label = row.labelKey
        ? `<span data-i18n="${row.labelKey}">${escapeHtml(t(row.labelKey))}</span>`
        : `<span>${escapeHtml(row.label)}</span>`;
      const mark = row.differs
        ? `<span class="compare-mark" data-i18n="compareDiffers">${escapeHtml(t('compareDiffers'))}</span>`
        : '';
      return `<tr class="${row.differs ? 'compare-differs' : 'compare-same'}" data-key="${escapeAttribute(row.key)}">
        <th scope="row">${label}${mark}</th>${cell(row.left)}${cell(row.right)}</tr>`;
    })
    .join('');
  return `<table class="compare-table"><thead><tr>
      <th scope="col" data-i18n="compareSetting">${escapeHtml(t('compareSetting'))}</th><th scope="col">A</th><th scope="col">B</th>
    </tr></thead><tbody>${body}</tbody></table>`;
}

function imagesMarkup(left, right) {
  const figure = (url, letter) => `
    <figure class="compare-image">
      <img src="${escapeAttribute(assetSrc(url))}" alt="${escapeAttribute(fileName(url))}">
      <figcaption>${letter}: ${escapeHtml(fileName(url))}</figcaption>
    </figure>`;
  return `<div class="compare-images">${figure(left, 'A')}${figure(right, 'B')}</div>`;
}

// Both images and their settings; the data is read for both at once.
export async function openCompare(left, right) {
  const body = byId('compare-body');
  const overlay = byId('compare-modal');
  if (!body || !overlay) {
    return;
  }
  const current = ++request;
  runAction('closeLightbox');
  body.innerHTML = `${imagesMarkup(left, right)}<p class="info-note" data-i18n="generationDataLoading">${escapeHtml(t('generationDataLoading'))}</p>`;
  openModal(overlay);
  let table;
  try {
    const [a, b] = await Promise.all([readRecord(left), readRecord(right)]);
    table = a === null && b === null
      ? `<p class="info-note" data-i18n="noGenerationData">${escapeHtml(t('noGenerationData'))}</p>`
      : tableMarkup(compareRecords(a, b));
  } catch (failure) {
    console.error('openCompare:', failure);
    table = `<p class="info-note info-error">${escapeHtml(t('generationDataError'))}: ${escapeHtml(errorText(failure))}</p>`;
  }
  if (current === request) {
    body.innerHTML = `${imagesMarkup(left, right)}${table}`;
  }
}

// First press marks the shown image; on another image the next opens both.
export function compareShownImage() {
  const url = shownImage();
  if (url === undefined) {
    return;
  }
  if (marked === null || marked === url) {
    marked = url;
    showCompareButton();
    return;
  }
  const left = marked;
  marked = null;
  openCompare(left, url);
}

export function setupImageCompare() {
  byId('lightbox-compare-btn')?.addEventListener('click', compareShownImage);
}
