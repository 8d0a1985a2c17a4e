// Changing the selected cards at once: project membership, tags, rating, the
// Trash. One command per item (one per project for its members), a few at a
// time, progress in the dialog; what could not be done is named there, and
// the rest is one change in the undo history.

import { runAction } from '../actions.js';
import { invoke } from '../bridge.js';
import { batchFailureText, runBatch } from './batch-run.js';
import { clearCardSelection, selectAllCards } from '../grid/cards.js';
import { currentSelection, onSelectionChanged, selectionChanged } from './card-selection.js';
import { focusOnOpen } from '../dialogs/dialog-focus.js';
import { errorText } from '../shared/error-text.js';
import { formatCount } from '../find/find-state.js';
import { currentLanguage, t } from '../i18n.js';
import { whenLibraryWhole } from '../library/library-arrival.js';
import { applyLibraryChanges, removeFromLibrary } from '../library/library-changes.js';
import { libraryTags } from './library-tags.js';
import { itemsOfKind } from '../library/library-model.js';
import { closeModal, openModal } from '../dialogs/modals.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';
import { offerUndo } from '../undo/undo.js';
import { visibleItems } from '../find/visible-items.js';

const byId = (id) => document.getElementById(id);

// Per action: the dialog's title, question and field, and the confirm button's label.
const ACTIONS = Object.freeze({
  addToProject: { title: 'batchAddToProject', question: 'batchAddToProjectQuestion', field: 'batch-project', confirm: 'batchApply' },
  removeFromProject: { title: 'batchRemoveFromProject', question: 'batchRemoveFromProjectQuestion', field: 'batch-project', confirm: 'batchApply' },
  addTag: { title: 'batchAddTag', question: 'batchAddTagQuestion', field: 'batch-tag', confirm: 'batchApply' },
  removeTag: { title: 'batchRemoveTag', question: 'batchRemoveTagQuestion', field: 'batch-tag', confirm: 'batchApply' },
  rate: { title: 'batchRate', question: 'batchRateQuestion', field: 'batch-rating', confirm: 'batchApply' },
  trash: { title: 'moveToTrash', question: 'batchTrashQuestion', field: null, confirm: 'moveToTrash' },
});

const FIELDS = Object.freeze(['batch-project', 'batch-tag', 'batch-rating']);

// What the open dialog would change: { action, kind, names }.
let pending = null;
let running = false;

function count(number) {
  return formatCount(number, currentLanguage);
}

function withCount(key, number) {
  return t(number === 1 && t(`${key}One`) !== `${key}One` ? `${key}One` : key).replace('{count}', count(number));
}

function label(key) {
  return t(key).replace(/…$/u, '');
}

// The selected names of the shown tab, in the order its cards show.
function selectedNames() {
  return currentSelection().inOrder(visibleItems(state.currentTab).map((item) => item.name));
}

function itemsByName(kind) {
  return new Map(itemsOfKind(state.data, kind).map((item) => [item.name, item]));
}

function projectNames(filter = () => true) {
  const collator = new Intl.Collator(currentLanguage, { numeric: true, sensitivity: 'base' });
  return itemsOfKind(state.data, 'projekte')
    .filter(filter)
    .map((project) => project.name)
    .sort(collator.compare);
}

function allItems() {
  return ['personen', 'orte', 'projekte'].flatMap((kind) => itemsOfKind(state.data, kind));
}

function fillOptions(select, options) {
  select.replaceChildren(
    ...options.map(({ value, text }) => {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = text;
      return option;
    }),
  );
}

function showMessage(text) {
  byId('batch-message').textContent = text;
}

function fillField(action, kind, names) {
  const selected = new Set(names);
  if (action === 'addToProject') {
    const projects = projectNames();
    fillOptions(byId('batch-project'), projects.map((name) => ({ value: name, text: name })));
    return projects.length > 0 ? '' : t('batchNoProject');
  }
  if (action === 'removeFromProject') {
    const projects = projectNames((project) => (project?.[kind] ?? []).some((member) => selected.has(member)));
    fillOptions(byId('batch-project'), projects.map((name) => ({ value: name, text: name })));
    return projects.length > 0 ? '' : t('batchNoProjects');
  }
  if (action === 'addTag' || action === 'removeTag') {
    const byName = itemsByName(kind);
    const tags = libraryTags(action === 'addTag' ? allItems() : names.map((name) => byName.get(name)), currentLanguage);
    byId('batch-tag').value = '';
    byId('batch-tag-choices').replaceChildren(
      ...tags.map((tag) => Object.assign(document.createElement('option'), { value: tag })),
    );
    return '';
  }
  if (action === 'rate') {
    fillOptions(byId('batch-rating'), [
      { value: '0', text: t('noRating') },
      ...[1, 2, 3, 4, 5].map((stars) => ({ value: String(stars), text: `${'★'.repeat(stars)} ${t('ratingStars').replace('{count}', String(stars))}` })),
    ]);
    byId('batch-rating').value = '5';
  }
  return '';
}

export function openBatch(action) {
  const kind = state.currentTab;
  const names = selectedNames();
  const choice = ACTIONS[action];
  if (!choice || names.length === 0 || running) {
    return;
  }
  pending = { action, kind, names };
  byId('batch-modal-title').textContent = label(choice.title);
  byId('batch-question').textContent = withCount(choice.question, names.length);
  for (const id of FIELDS) {
    byId(id).classList.toggle('hidden', id !== choice.field);
  }
  byId('batch-progress').textContent = '';
  const confirm = byId('batch-confirm-btn');
  confirm.textContent = t(choice.confirm);
  const problem = fillField(action, kind, names);
  showMessage(problem);
  confirm.disabled = problem !== '';
  confirm.classList.remove('hidden');
  openModal(byId('batch-modal'));
  focusOnOpen(choice.field ? byId(choice.field) : confirm);
}

// Progress in the dialog, at most once a frame.
function progressLine() {
  let scheduled = false;
  let latest = [0, 0];
  return (done, total) => {
    latest = [done, total];
    if (!scheduled) {
      scheduled = true;
      requestAnimationFrame(() => {
        scheduled = false;
        byId('batch-progress').textContent = t('batchProgress')
          .replace('{done}', count(latest[0]))
          .replace('{total}', count(latest[1]));
      });
    }
  };
}

function failuresOf(failed, nameOf = (entry) => entry.item) {
  return failed.map((entry) => ({ name: nameOf(entry), message: errorText(entry.error) }));
}

function redraw(kinds) {
  runAction('libraryChanged', { kinds: new Set(kinds) });
}

function setTags(item, tags) {
  if (!item) {
    return;
  }
  if (tags.length > 0) {
    item.tags = tags;
  } else {
    delete item.tags;
  }
}

function setRating(item, rating) {
  if (!item) {
    return;
  }
  if (rating > 0) {
    item.rating = rating;
  } else {
    delete item.rating;
  }
}

// Writes back the values each item had, unless it changed on disk since; answers the problem.
async function writeBack(kind, changes, command, valueKey, apply) {
  const { succeeded, failed } = await runBatch(changes, (change) =>
    invoke(command, { itemType: kind, name: change.name, [valueKey]: change.before, expected: change.after }),
  );
  const byName = itemsByName(kind);
  for (const { item: change } of succeeded) {
    apply(byName.get(change.name), change.before);
  }
  redraw([kind]);
  return batchFailureText(failuresOf(failed, (entry) => entry.item.name), changes.length, t);
}

async function changeLabels(kind, names, { command, args, apply, undoCommand, valueKey, message }, onProgress) {
  const { succeeded, failed } = await runBatch(names, (name) => invoke(command, { itemType: kind, name, ...args }), { onProgress });
  const byName = itemsByName(kind);
  const changes = [];
  for (const { item: name, result } of succeeded) {
    apply(byName.get(name), result.after);
    if (JSON.stringify(result.before) !== JSON.stringify(result.after)) {
      changes.push({ name, before: result.before, after: result.after });
    }
  }
  redraw([kind]);
  const done = {
    failures: batchFailureText(failuresOf(failed), names.length, t),
    message: message(succeeded.length),
  };
  if (changes.length > 0) {
    done.undo = { label: done.message, undo: () => writeBack(kind, changes, undoCommand, valueKey, apply) };
  }
  return done;
}

function applyMembers(project, kind, added, removed) {
  if (!project) {
    return;
  }
  const gone = new Set(removed);
  project[kind] = [...(project[kind] ?? []).filter((member) => !gone.has(member)), ...added];
}

async function changeMembers(kind, names, projectName, adding) {
  const call = (add, remove) => invoke('change_project_members', { project: projectName, itemType: kind, add, remove });
  const result = await call(adding ? names : [], adding ? [] : names);
  const projectNamed = () => itemsOfKind(state.data, 'projekte').find((project) => project.name === projectName);
  applyMembers(projectNamed(), kind, result.added, result.removed);
  redraw(['projekte', kind]);
  const changed = adding ? result.added.length : result.removed.length;
  const message = t(adding ? 'batchAddedToProject' : 'batchRemovedFromProject')
    .replace('{count}', count(changed))
    .replace('{project}', projectName);
  const done = {
    failures: batchFailureText(result.failures.map(({ name, error }) => ({ name, message: error })), names.length, t),
    message,
  };
  if (result.added.length + result.removed.length > 0) {
    done.undo = {
      label: message,
      undo: async () => {
        const back = await call(result.removed, result.added);
        applyMembers(projectNamed(), kind, back.added, back.removed);
        redraw(['projekte', kind]);
        return batchFailureText(back.failures.map(({ name, error }) => ({ name, message: error })), changed, t);
      },
    };
  }
  return done;
}

async function restoreAll(kind, trashed) {
  const restored = await runBatch(trashed, ({ result }) => invoke('restore_from_trash', result));
  const names = restored.succeeded.map(({ item }) => item.item);
  const scanned = await runBatch(names, (name) => invoke('scan_item', { itemType: kind, name }));
  const { kinds, applied } = applyLibraryChanges(state.data, {
    type: 'changed',
    items: scanned.succeeded.map(({ item: name, result }) => ({ kind, name, item: result })),
  });
  runAction('libraryChanged', { kinds, applied });
  return batchFailureText(failuresOf(restored.failed, (entry) => entry.item.item), trashed.length, t);
}

async function trashItems(kind, names, onProgress) {
  const { succeeded, failed } = await runBatch(names, (name) => invoke('trash_item', { itemType: kind, name }), { onProgress });
  for (const { item: name } of succeeded) {
    removeFromLibrary(state.data, kind, name);
  }
  redraw([kind]);
  const message = t('batchTrashed').replace('{count}', count(succeeded.length));
  const done = { failures: batchFailureText(failuresOf(failed), names.length, t), message };
  if (succeeded.length > 0) {
    done.undo = { label: message, undo: () => restoreAll(kind, succeeded) };
  }
  return done;
}

function runBatchAction(request, onProgress) {
  const { action, kind, names } = request;
  switch (action) {
    case 'addToProject':
    case 'removeFromProject':
      return changeMembers(kind, names, byId('batch-project').value, action === 'addToProject');
    case 'addTag':
    case 'removeTag': {
      const tag = byId('batch-tag').value.trim();
      const adding = action === 'addTag';
      return changeLabels(kind, names, {
        command: 'change_item_tags',
        args: adding ? { add: [tag], remove: [] } : { add: [], remove: [tag] },
        apply: setTags,
        undoCommand: 'set_item_tags',
        valueKey: 'tags',
        message: (changed) => t(adding ? 'batchTagAdded' : 'batchTagRemoved').replace('{tag}', tag).replace('{count}', count(changed)),
      }, onProgress);
    }
    case 'rate':
      return changeLabels(kind, names, {
        command: 'set_item_rating',
        args: { rating: Number(byId('batch-rating').value) },
        apply: setRating,
        undoCommand: 'set_item_rating',
        valueKey: 'rating',
        message: (changed) => t('batchRated').replace('{count}', count(changed)),
      }, onProgress);
    default:
      return trashItems(kind, names, onProgress);
  }
}

async function confirmBatch() {
  const request = pending;
  if (!request || running) {
    return;
  }
  if ((request.action === 'addTag' || request.action === 'removeTag') && byId('batch-tag').value.trim() === '') {
    showMessage(t('batchTagMissing'));
    byId('batch-tag').focus();
    return;
  }
  running = true;
  const confirm = byId('batch-confirm-btn');
  confirm.disabled = true;
  showMessage('');
  let done;
  try {
    done = await runBatchAction(request, progressLine());
  } catch (error) {
    // The one call of a membership change failed as a whole: nothing changed.
    showMessage(errorText(error));
    confirm.disabled = false;
    return;
  } finally {
    running = false;
  }
  pending = null;
  if (request.action === 'trash') {
    currentSelection().clear();
  }
  selectionChanged();
  if (done.undo) {
    offerUndo(done.message, done.undo);
  } else {
    showToast(done.message);
  }
  if (done.failures) {
    // The dialog stays to name what could not be changed.
    showMessage(done.failures);
    confirm.classList.add('hidden');
    byId('batch-progress').textContent = '';
  } else {
    closeModal(byId('batch-modal'));
  }
}

function updateBar(selection) {
  const bar = byId('selection-bar');
  if (!bar) {
    return;
  }
  bar.classList.toggle('hidden', selection.size === 0);
  byId('selection-count').textContent = t('selectedCount').replace('{count}', count(selection.size));
  const projects = state.currentTab === 'projekte';
  for (const button of bar.querySelectorAll('[data-batch="addToProject"], [data-batch="removeFromProject"]')) {
    button.classList.toggle('hidden', projects);
  }
}

export function setupBatchActions() {
  const bar = byId('selection-bar');
  bar?.addEventListener('click', (event) => {
    const button = event.target.closest('[data-batch]');
    if (button) {
      openBatch(button.dataset.batch);
    }
  });
  byId('selection-clear')?.addEventListener('click', () => {
    currentSelection().clear();
    selectionChanged();
  });
  byId('batch-confirm-btn')?.addEventListener('click', confirmBatch);
  byId('batch-tag')?.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      confirmBatch();
    }
  });
  onSelectionChanged(updateBar);
  document.addEventListener('keydown', onSelectionShortcut);
}

function isTypingTarget(element) {
  const tag = element?.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || element?.isContentEditable === true;
}

// Ctrl+A (Cmd+A) selects every card the search shows, Escape lets go of them, while the
// cards are shown and nothing is typed into or open above them.
function onSelectionShortcut(event) {
  const cardsShown = state.currentView === 'home' && !state.libraryLoading && !byId('library-toolbar')?.classList.contains('hidden');
  if (event.defaultPrevented || !cardsShown || isTypingTarget(document.activeElement)
    || document.querySelector('.modal-overlay.active, .lightbox.active') !== null) {
    return;
  }
  if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'a') {
    event.preventDefault();
    // Every card means every one of the library: while it still comes in, the selection waits.
    whenLibraryWhole(() => selectAllCards());
  } else if (event.key === 'Escape' && clearCardSelection()) {
    event.preventDefault();
    event.stopPropagation();
  }
}
