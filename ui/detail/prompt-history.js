// Editing an item's short prompt in a dialog, and the menu of the prompts it
// replaced, from which one can be restored. Both sit in the foundation
// section's edit mode; the markup has neither, so they are made here once.

import { hasBridge, invoke } from '../bridge.js';
import { focusOnOpen } from '../dialogs/dialog-focus.js';
import { errorText } from '../shared/error-text.js';
import { escapeAttribute, escapeHtml } from '../shared/escape.js';
import { historyTimeLabels } from './history-labels.js';
import { renderFoundationMode } from './foundation.js';
import { t } from '../i18n.js';
import { findItemByName, itemsOfKind } from '../library/library-model.js';
import { closeAllModals } from '../dialogs/modals.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';
import { offerUndo } from '../undo/undo.js';
import { forgetSearchIndex } from '../find/visible-items.js';

function byId(id) {
  return document.getElementById(id);
}

function editPromptModalMarkup() {
  return `
    <div class="modal" role="dialog" aria-modal="true" aria-labelledby="edit-prompt-modal-title">
      <div class="modal-header">
        <h2 id="edit-prompt-modal-title" class="modal-title" data-i18n="editPromptTitle">${escapeHtml(t('editPromptTitle'))}</h2>
        <button class="modal-close" data-i18n-aria-label="close" aria-label="${escapeAttribute(t('close'))}">&times;</button>
      </div>
      <div class="modal-body">
        <div class="form-group">
          <label class="form-label" for="edit-prompt-text" data-i18n="shortPrompt">${escapeHtml(t('shortPrompt'))}</label>
          <textarea id="edit-prompt-text" class="form-input form-textarea"
            data-i18n-placeholder="shortPromptPlaceholder"
            placeholder="${escapeAttribute(t('shortPromptPlaceholder'))}"
            aria-describedby="edit-prompt-modal-message"></textarea>
          <p id="edit-prompt-modal-message" class="form-message" aria-live="assertive"></p>
        </div>
      </div>
      <div class="modal-footer">
        <button class="btn btn-secondary modal-cancel" data-i18n="cancel">${escapeHtml(t('cancel'))}</button>
        <button id="save-prompt-btn" class="btn btn-primary" data-i18n="save">${escapeHtml(t('save'))}</button>
      </div>
    </div>`;
}

function historyDropdownMarkup() {
  return `
    <button type="button" id="history-btn" class="btn btn-secondary btn-small"
      aria-expanded="false" aria-controls="history-menu"
    data-i18n-title="promptHistory" title="${escapeAttribute(t('promptHistory'))}"><span aria-hidden="true">🕘</span> <span data-i18n="promptHistory">${escapeHtml(t('promptHistory'))}</span></button>
    <div id="history-menu" class="history-menu hidden" role="region" aria-labelledby="history-menu-title">
      <div id="history-menu-title" class="history-menu-title" data-i18n="promptHistory">${escapeHtml(t('promptHistory'))}</div>
      <div id="history-list" class="history-list"></div>
      <p id="history-empty" class="history-empty hidden" data-i18n="noHistory">${escapeHtml(t('noHistory'))}</p>
    </div>`;
}

// The dialog goes with the other dialogs, below the image viewer.
function createEditPromptModal() {
  const overlay = document.createElement('div');
  overlay.id = 'edit-prompt-modal';
  overlay.className = 'modal-overlay';
  overlay.innerHTML = editPromptModalMarkup();
  document.body.insertBefore(overlay, byId('lightbox'));
  for (const button of overlay.querySelectorAll('.modal-close, .modal-cancel')) {
    button.addEventListener('click', closeAllModals);
  }
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) {
      closeAllModals();
    }
  });
}

function createHistoryDropdown() {
  const row = document.querySelector('#foundation-edit-mode .prompt-actions-inline');
  if (!row) {
    return false;
  }
  const dropdown = document.createElement('div');
  dropdown.id = 'history-dropdown';
  dropdown.className = 'history-dropdown';
  dropdown.innerHTML = historyDropdownMarkup();
  row.appendChild(dropdown);
  return true;
}

function recordOf(item) {
  return findItemByName(itemsOfKind(state.data, item.type), item.name);
}

function showPrompt(prompt) {
  const display = byId('foundation-prompt-display');
  if (display) {
    display.textContent = prompt !== '' ? prompt : t('noPrompt');
  }
}

// A refused save shows inside the dialog, which stays open with the text.
function showEditMessage(message) {
  const line = byId('edit-prompt-modal-message');
  if (line) {
    line.textContent = message;
  }
  const text = byId('edit-prompt-text');
  if (message === '') {
    text?.removeAttribute('aria-invalid');
  } else {
    text?.setAttribute('aria-invalid', 'true');
  }
}

export function openEditPromptModal() {
  const item = state.currentItem;
  if (!item) {
    return;
  }
  const text = byId('edit-prompt-text');
  text.value = item.shortPrompt ?? '';
  showEditMessage('');
  byId('edit-prompt-modal').classList.add('active');
  focusOnOpen(text);
}

export async function savePromptEdit() {
  const item = state.currentItem;
  if (!item || !hasBridge()) {
    return;
  }
  const shortPrompt = byId('edit-prompt-text').value.trim();
  try {
    await invoke('update_prompt', { itemType: item.type, itemName: item.name, shortPrompt });
  } catch (error) {
    showEditMessage(`${t('errorSaving')}: ${errorText(error)}`);
    return;
  }
  item.shortPrompt = shortPrompt;
  const record = recordOf(item);
  if (record) {
    record.shortPrompt = shortPrompt;
  }
  forgetSearchIndex();
  showPrompt(shortPrompt);
  renderFoundationMode(item);
  closeAllModals();
}

function isMenuOpen() {
  return !byId('history-menu').classList.contains('hidden');
}

function closeHistoryMenu() {
  byId('history-menu')?.classList.add('hidden');
  byId('history-btn')?.setAttribute('aria-expanded', 'false');
}

function renderHistory(entries) {
  const list = byId('history-list');
  const empty = byId('history-empty');
  if (entries.length === 0) {
    list.innerHTML = '';
    list.classList.add('hidden');
    empty.classList.remove('hidden');
    return;
  }
  const times = historyTimeLabels(entries);
  list.innerHTML = entries
    .map(
      (entry, index) => `
        <button type="button" class="history-item" data-index="${index}">
          <span class="history-item-date">${escapeHtml(times[index])}</span>
          <span class="history-item-text">${escapeHtml(entry.prompt)}</span>
        </button>`,
    )
    .join('');
  list.classList.remove('hidden');
  empty.classList.add('hidden');
  for (const element of list.querySelectorAll('.history-item')) {
    element.addEventListener('click', () => restorePrompt(entries[Number(element.dataset.index)].prompt));
  }
}

async function openHistoryMenu() {
  const item = state.currentItem;
  let entries = [];
  if (item && hasBridge()) {
    try {
      entries = await invoke('get_prompt_history', { itemType: item.type, itemName: item.name });
    } catch (error) {
      console.error('get_prompt_history:', error);
    }
  }
  renderHistory(Array.isArray(entries) ? entries : []);
  byId('history-menu').classList.remove('hidden');
  byId('history-btn').setAttribute('aria-expanded', 'true');
}

function isShown(item) {
  const shown = state.currentItem;
  return state.currentView === 'detail' && shown?.type === item.type && shown?.name === item.name;
}

// Stores `prompt` as the item's short prompt; answers the problem's text, or ''.
async function writeShortPrompt(item, prompt) {
  if (!hasBridge()) {
    return t('demoMode');
  }
  try {
    await invoke('update_prompt', { itemType: item.type, itemName: item.name, shortPrompt: prompt });
  } catch (error) {
    console.error('writeShortPrompt:', error);
    return `${t('errorSaving')}: ${errorText(error)}`;
  }
  item.shortPrompt = prompt;
  const record = recordOf(item);
  if (record) {
    record.shortPrompt = prompt;
  }
  forgetSearchIndex();
  return '';
}

// The given text becomes the prompt in force; the one it replaces moves into
// the history on the native side, so nothing is lost either way. Should the
// save fail, the display goes back to the prompt that is still on disk and the
// answer is false. Restoring from the menu and the image viewer's "use as
// short prompt" both come here.
export async function replaceShortPrompt(prompt) {
  const item = state.currentItem;
  if (!item) {
    return false;
  }
  const previous = item.shortPrompt ?? '';
  showPrompt(prompt);
  if (!hasBridge()) {
    return false;
  }
  const problem = await writeShortPrompt(item, prompt);
  if (problem) {
    if (state.currentItem === item) {
      showPrompt(previous);
    }
    alert(problem);
    return false;
  }
  return true;
}

// The same, with the toast `message` offering Undo (also Ctrl+Z later), which
// puts the replaced prompt back on the same item, wherever the user is by then.
export async function replaceShortPromptUndoably(prompt, message) {
  const item = state.currentItem;
  const previous = item?.shortPrompt ?? '';
  if (!(await replaceShortPrompt(prompt))) {
    return false;
  }
  if (previous === prompt) {
    showToast(message);
    return true;
  }
  offerUndo(message, {
    label: message,
    undo: async () => {
      const problem = await writeShortPrompt(item, previous);
      if (!problem && isShown(item)) {
        state.currentItem.shortPrompt = previous;
        showPrompt(previous);
        renderFoundationMode(state.currentItem);
      }
      return problem;
    },
  });
  return true;
}

export async function restorePrompt(prompt) {
  closeHistoryMenu();
  if (await replaceShortPrompt(prompt)) {
    showToast(t('restored'));
  }
}

export function setupPromptHistory() {
  createEditPromptModal();
  byId('save-prompt-btn').addEventListener('click', savePromptEdit);
  byId('edit-prompt-foundation-btn')?.addEventListener('click', openEditPromptModal);

  if (!createHistoryDropdown()) {
    return;
  }
  byId('history-btn').addEventListener('click', (event) => {
    event.stopPropagation();
    if (isMenuOpen()) {
      closeHistoryMenu();
    } else {
      openHistoryMenu();
    }
  });
  document.addEventListener('click', (event) => {
    if (isMenuOpen() && !byId('history-dropdown').contains(event.target)) {
      closeHistoryMenu();
    }
  });
}
