// Renaming an item and moving it, or the image in the viewer, to the trash, with Undo in the
// toast.

import { runAction } from '../actions.js';
import { invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';
import { folderDiffers, shownName, withRecordNamed } from './item-identity.js';
import { applyLibraryChanges, removeFromLibrary, renameInLibrary } from './library-changes.js';
import { closeModal, openModal } from '../dialogs/modals.js';
import { state } from '../state.js';
import { offerUndo } from '../undo/undo.js';
import { rewriteViewAddress } from '../navigation/view-history.js';
import { goBack } from '../navigation/views.js';

const byId = (id) => document.getElementById(id);

function withName(key, name) {
  return t(key).replace('{name}', name);
}

function openItem() {
  const item = state.currentItem;
  return item && typeof item.name === 'string' ? { kind: item.type, name: item.name } : null;
}

function showRenameMessage(text) {
  byId('rename-modal-message').textContent = text;
  const input = byId('rename-name');
  if (text) {
    input.setAttribute('aria-invalid', 'true');
    input.focus();
  } else {
    input.removeAttribute('aria-invalid');
  }
}

function openRename() {
  const target = openItem();
  if (!target) {
    return;
  }
  const input = byId('rename-name');
  input.value = shownName(state.currentItem);
  showRenameMessage('');
  openModal(byId('rename-modal'));
  input.focus();
  input.select();
}

async function folderMoved(kind, name, newName) {
  try {
    const [before, after] = await Promise.all([
      invoke('scan_item', { itemType: kind, name }),
      invoke('scan_item', { itemType: kind, name: newName }),
    ]);
    return before === null && after !== null;
  } catch {
    return false;
  }
}

async function confirmRename() {
  const target = openItem();
  const newName = byId('rename-name').value.trim();
  if (target && newName === target.name && folderDiffers(state.currentItem)) {
    // The folder's own name typed in: the record takes it, as "Use the folder's name" does.
    closeModal(byId('rename-modal'));
    await useFolderName();
    return;
  }
  if (!target || newName === '' || newName === target.name) {
    closeModal(byId('rename-modal'));
    return;
  }
  try {
    await invoke('rename_item', { itemType: target.kind, name: target.name, newName });
  } catch (error) {
    if (!(await folderMoved(target.kind, target.name, newName))) {
      // Nothing changed: the dialog stays open with the typed name, so it can be corrected.
      showRenameMessage(errorText(error));
      return;
    }
    // The folder has its new name but some record could not follow: the message names
    // them, and the page follows the folder.
    alert(errorText(error));
  }
  closeModal(byId('rename-modal'));
  followRename(target.kind, target.name, newName);
  const message = t('renamed').replace('{name}', target.name).replace('{newName}', newName);
  offerUndo(message, { label: message, undo: () => renameBack(target.kind, newName, target.name) });
}

// The page follows the rename at once; the open view's address takes the new name, also
// when an undo renames the item back.
function followRename(kind, name, newName) {
  renameInLibrary(state.data, kind, name, newName);
  if (state.currentItem?.type === kind && state.currentItem.name === name) {
    state.currentItem = withRecordNamed(state.currentItem, newName);
  }
  rewriteViewAddress();
  runAction('libraryChanged', { kinds: changedByRename(kind) });
}

// Undo of a rename: the same command the other way; refused as any rename is (the old
// name taken meanwhile), with nothing changed.
async function renameBack(kind, name, oldName) {
  try {
    await invoke('rename_item', { itemType: kind, name, newName: oldName });
  } catch (error) {
    if (!(await folderMoved(kind, name, oldName))) {
      return errorText(error);
    }
    followRename(kind, name, oldName);
    return errorText(error);
  }
  followRename(kind, name, oldName);
  return '';
}

// An item whose folder was renamed outside the application: its record takes the folder's
// name, and so do the projects that listed it under the old one.
async function useFolderName() {
  const target = openItem();
  if (!target) {
    return;
  }
  try {
    await invoke('use_folder_name', { itemType: target.kind, name: target.name });
  } catch (error) {
    alert(errorText(error));
    return;
  }
  followRename(target.kind, target.name, target.name);
}

// A character or location renamed is renamed in the projects that list it as well.
function changedByRename(kind) {
  return new Set(kind === 'projekte' ? ['projekte'] : [kind, 'projekte']);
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
    question: withName('trashItemQuestion', shownName(state.currentItem)),
    command: 'trash_item',
    args: { itemType: target.kind, name: target.name },
    name: target.name,
    afterTrash: () => {
      removeFromLibrary(state.data, target.kind, target.name);
      goBack();
      runAction('libraryChanged', { kinds: new Set([target.kind]) });
    },
    afterRestore: async () => {
      const item = await invoke('scan_item', { itemType: target.kind, name: target.name });
      const { kinds, applied } = applyLibraryChanges(state.data, {
        type: 'changed',
        items: [{ kind: target.kind, name: target.name, item }],
      });
      runAction('libraryChanged', { kinds, applied });
    },
  });
}

// A file the page knows by its asset URL (an image, a recording); afterChange runs once it
// went to the Trash and again once Undo brought it back.
export async function askToTrashAsset(assetUrl, afterChange = () => {}) {
  let path;
  try {
    path = await invoke('get_file_path', { assetUrl });
  } catch (error) {
    alert(errorText(error));
    return;
  }
  const name = path.split('/').pop();
  askToTrash({
    question: withName('trashFileQuestion', name),
    command: 'trash_file',
    args: { path },
    name,
    afterTrash: afterChange,
    afterRestore: async () => afterChange(),
  });
}

// The image shown in the viewer; the viewer closes so the question is in view. The
// galleries follow the disk by themselves.
function openTrashForShownImage() {
  const assetUrl = state.lightbox.images[state.lightbox.currentIndex];
  if (assetUrl === undefined) {
    return;
  }
  runAction('closeLightbox');
  askToTrashAsset(assetUrl);
}

async function restore(trashed, request) {
  try {
    await invoke('restore_from_trash', trashed);
    await request.afterRestore();
  } catch (error) {
    return errorText(error);
  }
  return '';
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
  const message = withName('movedToTrash', request.name);
  offerUndo(message, {
    label: message,
    undo: () => restore(trashed, request),
    undoneMessage: withName('restoredFromTrash', request.name),
  });
}

export function setupItemManagement() {
  for (const id of ['rename-item-btn', 'rename-project-btn']) {
    byId(id)?.addEventListener('click', openRename);
  }
  for (const id of ['trash-item-btn', 'trash-project-btn']) {
    byId(id)?.addEventListener('click', openTrash);
  }
  for (const id of ['use-folder-name-btn', 'use-project-folder-name-btn']) {
    byId(id)?.addEventListener('click', useFolderName);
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
