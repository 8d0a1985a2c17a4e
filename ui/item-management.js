// Renaming an item and moving it, or the image in the viewer, to the trash, with Undo in the
// toast.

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

// What the open trash dialog would move: {question, command, args, name, afterTrash}.
let pendingTrash = null;

function askToTrash(request) {
  pendingTrash = request;
  byId('trash-question').textContent = request.question;
  openModal(byId('trash-modal'));
}

function openTrash() {
  const target = openItem();
  if (!target) {
    return;
  }
  askToTrash({
    question: withName('trashItemQuestion', target.name),
    command: 'trash_item',
    args: { itemType: target.kind, name: target.name },
    name: target.name,
    afterTrash: () => {
      removeFromLibrary(state.data, target.kind, target.name);
      goBack();
      runAction('renderCards');
    },
    afterRestore: async () => {
      const item = await invoke('scan_item', { itemType: target.kind, name: target.name });
      applyLibraryChanges(state.data, { type: 'changed', items: [{ kind: target.kind, name: target.name, item }] });
      runAction('renderCards');
    },
  });
}

// The image shown in the viewer; the viewer closes so the question is in view. The
// galleries follow the disk by themselves.
async function openTrashForShownImage() {
  const assetUrl = state.lightbox.images[state.lightbox.currentIndex];
  if (assetUrl === undefined) {
    return;
  }
  let path;
  try {
    path = await invoke('get_file_path', { assetUrl });
  } catch (error) {
    alert(errorText(error));
    return;
  }
  runAction('closeLightbox');
  const name = path.split('/').pop();
  askToTrash({
    question: withName('trashFileQuestion', name),
    command: 'trash_file',
    args: { path },
    name,
    afterTrash: () => {},
    afterRestore: async () => {},
  });
}

async function restore(trashed, request) {
  try {
    await invoke('restore_from_trash', trashed);
    await request.afterRestore();
  } catch (error) {
    alert(errorText(error));
    return;
  }
  showToast(withName('restoredFromTrash', request.name));
}

async function confirmTrash() {
  const request = pendingTrash;
  pendingTrash = null;
  closeModal(byId('trash-modal'));
  if (!request) {
    return;
  }
  let trashed;
  try {
    trashed = await invoke(request.command, request.args);
  } catch (error) {
    alert(errorText(error));
    return;
  }
  request.afterTrash();
  showToast(withName('movedToTrash', request.name), {
    label: t('undo'),
    run: () => restore(trashed, request),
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
  byId('lightbox-trash')?.addEventListener('click', openTrashForShownImage);
}
