// The settings dialog: the interface language, the library root with its
// open and change buttons, and the version with the manual update check.

import { provideAction } from '../actions.js';
import { currentLanguage } from '../i18n.js';
import { state } from '../state.js';
import { appVersion, showVersionStatus } from '../updates/update-check.js';
import { isNewerVersion } from '../updates/version-compare.js';

function byId(id) {
  return document.getElementById(id);
}

// Why the library folder stayed as it was, under the folder buttons; every
// opening starts without it.
export function showFolderChangeNote(text, isError = false) {
  const note = byId('folder-change-note');
  if (!note) {
    return;
  }
  note.textContent = text ?? '';
  note.classList.toggle('hidden', !text);
  note.classList.toggle('form-error', Boolean(text) && isError);
  note.classList.toggle('form-hint', Boolean(text) && !isError);
  note.setAttribute('role', isError ? 'alert' : 'status');
}

export function openSettings() {
  showFolderChangeNote(null);
  byId('settings-language-select').value = currentLanguage;
  byId('current-folder-path').textContent = state.rootFolder || '-';
  byId('settings-current-version').textContent = appVersion();
  if (state.latestVersion) {
    byId('settings-latest-version').textContent = state.latestVersion;
    showVersionStatus(isNewerVersion(state.latestVersion, appVersion()) ? 'updateAvailableShort' : 'upToDate');
  } else {
    byId('settings-latest-version').textContent = '-';
    showVersionStatus(null);
  }
  byId('settings-modal').classList.add('active');
}

// The dialog's controls are wired with the page's other controls.
export function setupSettingsDialog() {
  provideAction('openSettings', openSettings);
  provideAction('showFolderChangeNote', showFolderChangeNote);
}
