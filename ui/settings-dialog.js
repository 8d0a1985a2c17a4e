// The settings dialog: the interface language, the library root with its
// open and change buttons, and the version with the manual update check.

import { provideAction } from './actions.js';
import { currentLanguage } from './i18n.js';
import { state } from './state.js';
import { appVersion, showVersionStatus } from './update-check.js';
import { isNewerVersion } from './version-compare.js';

function byId(id) {
  return document.getElementById(id);
}

export function openSettings() {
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
}
