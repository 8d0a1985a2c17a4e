// The dialogs that create characters, locations and projects and edit a
// project, and opening an item's profile text. Every dialog closes through
// closeAllModals (modals.js), wired with the page's other controls.
//
// The page validates only what it can see (an empty name, a name already in
// its own list) and then leaves the rest to the native side: it patches its
// lists at once rather than waiting for a rescan. When the native side refuses
// (a name that is no folder name, a rename onto an existing project), the page
// says so and keeps the dialog open instead of showing an item that is not on
// disk. Refusals and validation show inside the dialog, below its name
// field, where a screen reader announces them too.

import { provideAction, runAction } from '../actions.js';
import { hasBridge, invoke } from '../bridge.js';
import { focusOnOpen } from './dialog-focus.js';
import { errorText } from '../shared/error-text.js';
import { currentLanguage, t } from '../i18n.js';
import { memberNames } from '../library/item-identity.js';
import { findItemByName, findMember } from '../library/library-model.js';
import { profileFilePath } from '../library/library-paths.js';
import { closeAllModals } from './modals.js';
import { NameChooser } from './name-chooser.js';
import { showProjectDetailView } from '../detail/project-view.js';
import { sortItems } from '../find/sort-order.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';
import { dismissUndoNotices } from '../undo/undo-notice.js';
import { forgetSearchIndex } from '../find/visible-items.js';

function byId(id) {
  return document.getElementById(id);
}

function showModal(id) {
  byId(id)?.classList.add('active');
}

// Each dialog has one message line below its name field; an empty line is
// collapsed.
function showDialogMessage(modalId, text, fieldId) {
  const line = byId(`${modalId}-message`);
  if (line) {
    line.textContent = text;
  }
  byId(fieldId)?.setAttribute('aria-invalid', 'true');
  byId(fieldId)?.focus();
}

export function clearDialogMessage(modalId) {
  const line = byId(`${modalId}-message`);
  if (line) {
    line.textContent = '';
  }
  for (const field of byId(modalId)?.querySelectorAll('[aria-invalid]') ?? []) {
    field.removeAttribute('aria-invalid');
  }
}

function openItemModal(modalId, nameId, promptId) {
  clearDialogMessage(modalId);
  dismissUndoNotices(byId(modalId));
  showModal(modalId);
  byId(nameId).value = '';
  byId(promptId).value = '';
  focusOnOpen(byId(nameId));
}

export function openNewModal() {
  if (state.currentTab === 'personen') {
    openItemModal('person-modal', 'person-name', 'person-prompt');
  } else if (state.currentTab === 'orte') {
    openItemModal('location-modal', 'location-name', 'location-prompt');
  } else if (state.currentTab === 'projekte') {
    openProjectModal(null);
  }
}

// The project dialog's two lists of names, made on first use.
let choosers = null;

function projectChoosers() {
  if (!choosers) {
    choosers = {
      persons: new NameChooser(byId('project-persons-checkboxes'), byId('project-persons-filter')),
      locations: new NameChooser(byId('project-locations-checkboxes'), byId('project-locations-filter')),
    };
  }
  return choosers;
}

export function openProjectModal(existingProject) {
  state.editingProject = existingProject ?? null;
  clearDialogMessage('project-modal');
  const editing = state.editingProject !== null;
  byId('project-modal-title').textContent = t(editing ? 'editProjectTitle' : 'newProjectTitle');
  byId('create-project-btn').textContent = t(editing ? 'save' : 'create');
  byId('project-name').value = editing ? state.editingProject.name : '';

  const names = (items) => sortItems(items, 'name', currentLanguage).map((item) => item.name);
  // A member listed under the name its record still carries (its folder renamed by hand)
  // is ticked under its folder's, so saving keeps it.
  const members = (items, listed) => (listed ?? []).map((name) => findMember(items, name)?.name ?? name);
  const { persons, locations } = projectChoosers();
  persons.open(names(state.data.personen),
    editing ? members(state.data.personen, state.editingProject.personen) : [], t('noCharacters'));
  locations.open(names(state.data.orte),
    editing ? members(state.data.orte, state.editingProject.orte) : [], t('noLocations'));

  showModal('project-modal');
  if (!editing) {
    focusOnOpen(byId('project-name'));
  }
}

// Runs the command when there is a native side; a refusal is shown in the
// dialog and reported back, so the dialog stays open with what was typed.
async function saveOnDisk(command, args, modalId, fieldId) {
  if (!hasBridge()) {
    return true;
  }
  try {
    await invoke(command, args);
    return true;
  } catch (error) {
    console.error(`${command}:`, error);
    showDialogMessage(modalId, `${t('errorSaving')}: ${errorText(error)}`, fieldId);
    return false;
  }
}

// Characters and locations are made the same way; only the dialog, the list
// and the command differ.
async function createItem({ modalId, nameId, promptId, list, existsKey, command }) {
  const name = byId(nameId).value.trim();
  const shortPrompt = byId(promptId).value.trim();
  clearDialogMessage(modalId);
  if (name === '') {
    showDialogMessage(modalId, t('enterName'), nameId);
    return;
  }
  const items = state.data[list] ?? [];
  if (items.some((item) => memberNames(item).includes(name))) {
    showDialogMessage(modalId, t(existsKey), nameId);
    return;
  }
  if (!(await saveOnDisk(command, { name, shortPrompt }, modalId, nameId))) {
    return;
  }
  closeAllModals();
  showCreated(list, { name, shortPrompt, heroImage: null, angles: [], shots: [] });
}

// A new item may land anywhere in a long grid: it opens at once, and a toast
// says it was made. The hosts' news of the new folder may have brought its
// record while the command ran; then that one is shown, never a second card.
function showCreated(list, record) {
  const current = state.data[list] ?? [];
  const item = findItemByName(current, record.name) ?? record;
  if (item === record) {
    state.data[list] = [...current, record];
  }
  runAction('libraryChanged', { kinds: new Set([list]) });
  if (list === 'projekte') {
    showProjectDetailView(item);
  } else {
    runAction('showDetailView', item, list);
  }
  showToast(t('itemCreated').replace('{name}', item.name));
}

export function createPerson() {
  return createItem({
    modalId: 'person-modal',
    nameId: 'person-name',
    promptId: 'person-prompt',
    list: 'personen',
    existsKey: 'characterExists',
    command: 'create_person',
  });
}

export function createLocation() {
  return createItem({
    modalId: 'location-modal',
    nameId: 'location-name',
    promptId: 'location-prompt',
    list: 'orte',
    existsKey: 'locationExists',
    command: 'create_location',
  });
}

async function saveEditedProject(name, personen, orte) {
  const oldName = state.editingProject.name;
  const project = (state.data.projekte ?? []).find((candidate) => candidate.name === oldName);
  if (!project) {
    return;
  }
  if (!(await saveOnDisk('update_project', { oldName, name, personen, orte }, 'project-modal', 'project-name'))) {
    return;
  }
  // The record now carries the name its folder has.
  project.name = name;
  delete project.recordName;
  project.personen = personen;
  project.orte = orte;
  forgetSearchIndex();
  state.editingProject = null;
  closeAllModals();
  showProjectDetailView(project);
}

export async function createProject() {
  const name = byId('project-name').value.trim();
  clearDialogMessage('project-modal');
  if (name === '') {
    showDialogMessage('project-modal', t('enterTitle'), 'project-name');
    return;
  }
  const { persons, locations } = projectChoosers();
  const personen = persons.tickedNames();
  const orte = locations.tickedNames();
  if (state.editingProject) {
    await saveEditedProject(name, personen, orte);
    return;
  }
  const projects = state.data.projekte ?? [];
  if (projects.some((project) => memberNames(project).includes(name))) {
    showDialogMessage('project-modal', t('projectExists'), 'project-name');
    return;
  }
  if (!(await saveOnDisk('create_project', { name, personen, orte }, 'project-modal', 'project-name'))) {
    return;
  }
  closeAllModals();
  showCreated('projekte', { name, personen, orte, shots: [], videos: [] });
}

export async function openProfile() {
  const item = state.currentItem;
  if (!item || !hasBridge()) {
    return;
  }
  try {
    await invoke('open_profile', { path: profileFilePath(state.rootFolder, item), name: item.name });
  } catch (error) {
    alert(`${t('errorOpeningProfile')}: ${errorText(error)}`);
  }
}

// The dialogs' controls are wired with the page's other controls; they reach
// this module by these action names.
export function setupItemDialogs() {
  provideAction('openNewModal', openNewModal);
  provideAction('openProjectModal', openProjectModal);
  provideAction('createPerson', createPerson);
  provideAction('createLocation', createLocation);
  provideAction('createProject', createProject);
  provideAction('openProfile', openProfile);
}
