// Renaming an item and moving it to the trash from its detail view, with Undo in the toast.

import { runAction } from './actions.js';
import { invoke } from './bridge.js';
import { errorText } from './error-text.js';
import { t } from './i18n.js';
import { applyLibraryChanges, removeFromLibrary, renameInLibrary } from './library-changes.js';
import { closeModal, openModal } from './modals.js';
import { state } from './state.js';
import { showToast } from './toast.js';
import { goBack } from './views.js';

const byId = (id) => document.getElementById(id);

function withName(key, name) {
  return t(key).replace('{name}', name);
}

function openItem() {
  const item = state.currentItem;
  return item && typeof item.name === 'string' ? { kind: item.type, name: item.name } : null;
}

function showItem(kind, name) {
  const item = (state.data[kind] ?? []).find((entry) => entry?.name === name);
  if (!item) {
    return;
  }
  if (kind === 'projekte') {
    runAction('refreshProjectView', item);
  } else {
    runAction('refreshDetailView', item, kind);
  }
}

function openRename() {
  const target = openItem();
  if (!target) {
    return;
  }
  const input = byId('rename-name');
  input.value = target.name;
  openModal(byId('rename-modal'));
  input.focus();
  input.select();
}

async function confirmRename() {
  const target = openItem();
  const newName = byId('rename-name').value.trim();
  if (!target || newName === '' || newName === target.name) {
    closeModal(byId('rename-modal'));
    return;
  }
  try {
    await invoke('rename_item', { itemType: target.kind, name: target.name, newName });
  } catch (error) {
    // The dialog stays open with the typed name, so it can be corrected.
    alert(errorText(error));
    return;
  }
  closeModal(byId('rename-modal'));
  renameInLibrary(state.data, target.kind, target.name, newName);
  runAction('renderCards');
  showItem(target.kind, newName);
}

function openTrash() {
  const target = openItem();
  if (!target) {
    return;
  }
  byId('trash-question').textContent = withName('trashItemQuestion', target.name);
  openModal(byId('trash-modal'));
}

async function restore(trashed, kind, name) {
  try {
    await invoke('restore_from_trash', trashed);
    const item = await invoke('scan_item', { itemType: kind, name });
    applyLibraryChanges(state.data, { type: 'changed', items: [{ kind, name, item }] });
  } catch (error) {
    alert(errorText(error));
    return;
  }
  runAction('renderCards');
  showToast(withName('restoredFromTrash', name));
}

async function confirmTrash() {
  const target = openItem();
  closeModal(byId('trash-modal'));
  if (!target) {
    return;
  }
  let trashed;
  try {
    trashed = await invoke('trash_item', { itemType: target.kind, name: target.name });
  } catch (error) {
    alert(errorText(error));
    return;
  }
  removeFromLibrary(state.data, target.kind, target.name);
  goBack();
  runAction('renderCards');
  showToast(withName('movedToTrash', target.name), {
    label: t('undo'),
    run: () => restore(trashed, target.kind, target.name),
  });
}

export function setupItemManagement() {
  for (const id of ['rename-item-btn', 'rename-project-btn']) {
    byId(id)?.addEventListener('click', openRename);
  }
  for (const id of ['trash-item-btn', 'trash-project-btn']) {
    byId(id)?.addEventListener('click', openTrash);
  }
  byId('rename-confirm-btn')?.addEventListener('click', confirmRename);
  byId('rename-name')?.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      confirmRename();
    }
  });
  byId('trash-confirm-btn')?.addEventListener('click', confirmTrash);
}
