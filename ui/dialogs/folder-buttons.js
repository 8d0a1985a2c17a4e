// Buttons that open library folders in the file manager.

import { provideAction } from '../actions.js';
import { hasBridge, invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';
import { categoryFolderPath, itemFolderPath, projectFolderPath } from '../library/library-paths.js';
import { state } from '../state.js';

// The root, category and project buttons fail quietly: the folder exists
// whenever the library does, and the header has no room for an error.
async function openQuietly(caller, path) {
  try {
    await invoke('open_folder', { path });
  } catch (error) {
    console.error(`${caller}:`, error);
  }
}

export async function openRootFolder() {
  if (!state.rootFolder || !hasBridge()) {
    return;
  }
  await openQuietly('openRootFolder', state.rootFolder);
}

export async function openCategoryFolder(category) {
  if (!state.rootFolder || !hasBridge()) {
    return;
  }
  const path = categoryFolderPath(state.rootFolder, category);
  if (path !== null) {
    await openQuietly('openCategoryFolder', path);
  }
}

export async function openProjectFolder() {
  if (!state.rootFolder || !hasBridge() || !state.currentItem) {
    return;
  }
  await openQuietly('openProjectFolder', projectFolderPath(state.rootFolder, state.currentItem.name));
}

export async function openFolder(folderType) {
  if (!state.currentItem || !hasBridge()) {
    console.log('openFolder: no item open or no native side');
    return;
  }
  const path = itemFolderPath(state.rootFolder, state.currentItem, folderType);
  if (path === null) {
    console.log(`openFolder: no folder for "${folderType}"`);
    return;
  }
  try {
    await invoke('open_folder', { path });
  } catch (error) {
    alert(`${t('errorOpeningFolder')}: ${errorText(error)}`);
  }
}

// The buttons are wired with the page's other controls.
export function setupFolderButtons() {
  provideAction('openRootFolder', openRootFolder);
  provideAction('openCategoryFolder', openCategoryFolder);
  provideAction('openProjectFolder', openProjectFolder);
  provideAction('openFolder', openFolder);
}
