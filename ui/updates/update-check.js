// The check for a newer release: once, automatically, shortly after start-up
// (silent on every failure), and on request from the settings dialog (which
// shows the outcome), with the dialog that announces a newer version.

import { provideAction } from '../actions.js';
import { openUrl, serviceSettings } from '../bridge.js';
import { t } from '../i18n.js';
import { getOS } from './platform.js';
import { state } from '../state.js';
import { isWebAddress, readUpdateAnswer, updateCheckAddress } from './update-request.js';
import { isNewerVersion } from './version-compare.js';

export function appVersion() {
  return serviceSettings().version;
}

// One GET without headers or body; a non-success status, an answer that is
// not JSON or one without a version all end as a thrown failure.
async function requestLatest() {
  const address = updateCheckAddress(serviceSettings().updateUrl, appVersion(), getOS());
  const response = await fetch(address);
  if (!response.ok) {
    throw new Error(`update check answered ${response.status}`);
  }
  const answer = readUpdateAnswer(await response.json());
  if (answer.error) {
    throw new Error(answer.error);
  }
  return answer;
}

export async function checkForUpdates() {
  try {
    const answer = await requestLatest();
    state.latestVersion = answer.version;
    if (isNewerVersion(answer.version, appVersion())) {
      showUpdateDialog(answer);
    }
  } catch (error) {
    console.log('checkForUpdates:', error);
  }
}

// The status beside the latest version: a green, a red and a dark gold that
// each read on white.
const STATUS_COLOURS = Object.freeze({
  updateAvailableShort: '#8a5a00',
  upToDate: '#1e7a34',
  checkFailed: '#a12a1f',
});

export function showVersionStatus(key) {
  const status = document.getElementById('settings-version-status');
  if (!status) {
    return;
  }
  status.textContent = key ? t(key) : '';
  status.style.color = key ? STATUS_COLOURS[key] : '';
}

export async function manualCheckForUpdates() {
  const button = document.getElementById('check-updates-btn');
  const latest = document.getElementById('settings-latest-version');
  button.textContent = t('checking');
  latest.textContent = '...';
  showVersionStatus(null);
  try {
    const answer = await requestLatest();
    state.latestVersion = answer.version;
    latest.textContent = answer.version;
    if (isNewerVersion(answer.version, appVersion())) {
      showVersionStatus('updateAvailableShort');
      showUpdateDialog(answer);
    } else {
      showVersionStatus('upToDate');
    }
  } catch (error) {
    console.log('manualCheckForUpdates:', error);
    latest.textContent = '-';
    showVersionStatus('checkFailed');
  } finally {
    button.textContent = t('checkForUpdates');
  }
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) {
    node.className = className;
  }
  if (text !== undefined) {
    node.textContent = text;
  }
  return node;
}

// Every finding adds its own dialog; nothing remembers a dismissed version.
export function showUpdateDialog(data) {
  const overlay = element('div', 'modal-overlay active');
  overlay.id = 'update-modal';
  const box = element('div', 'modal');
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', 'update-modal-title');

  const header = element('div', 'modal-header');
  const close = element('button', 'modal-close', '\u00D7');
  close.setAttribute('aria-label', t('close'));
  const title = element('h2', 'modal-title', t('updateAvailable'));
  title.id = 'update-modal-title';
  header.append(title, close);

  const body = element('div', 'modal-body');
  body.append(element('p', '', t('newVersionAvailable').replace('{version}', data.version)));
  const current = element('p', '', `${t('currentVersion')}: ${appVersion()}`);
  current.style.cssText = 'margin-top: 8px; color: var(--text-muted);';
  body.append(current);
  if (data.releaseNotes) {
    // Plain text from outside: never markup.
    const notes = element('p', 'update-release-notes', data.releaseNotes);
    notes.style.cssText =
      'margin-top: 12px; padding: 12px; background: #f5f5f5; border-radius: 8px; white-space: pre-wrap;';
    body.append(notes);
  }

  const footer = element('div', 'modal-footer');
  const later = element('button', 'btn btn-secondary', t('later'));
  const download = element('button', 'btn btn-primary', t('downloadUpdate'));
  download.id = 'download-update-btn';
  footer.append(later, download);

  box.append(header, body, footer);
  overlay.append(box);
  document.body.append(overlay);

  const remove = () => overlay.remove();
  close.addEventListener('click', remove);
  later.addEventListener('click', remove);
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) {
      remove();
    }
  });
  download.addEventListener('click', () => {
    if (isWebAddress(data.downloadUrl)) {
      openUrl(data.downloadUrl).catch((error) => console.log('download update:', error));
    } else {
      console.log('download update: not a web address, not opened:', data.downloadUrl);
    }
    remove();
  });
}

// Start-up runs the automatic check once; the settings dialog's button runs
// the manual one.
export function setupUpdateCheck() {
  provideAction('checkForUpdates', checkForUpdates);
  provideAction('manualCheckForUpdates', manualCheckForUpdates);
}
