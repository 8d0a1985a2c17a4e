// Choosing the library root and loading the library through the scanner.
// Scans are neither queued nor locked: of two overlapping loads the one that
// answers last wins.

import { runAction } from '../actions.js';
import { BusyTracker } from '../shared/busy.js';
import { renderCards } from '../grid/cards.js';
import { DEMO_ROOT, createDemoLibrary } from './demo-library.js';
import { elements } from '../elements.js';
import { hasBridge, invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';
import { libraryKeyedByFolder } from './item-identity.js';
import { closeAllModals } from '../dialogs/modals.js';
import { showMainApp } from '../navigation/screens.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';

// A large library takes a while to scan: the refresh button spins meanwhile,
// and the page stays usable.
const scanActivity = new BusyTracker((busy) => showScanBusy(busy));

function showScanBusy(busy) {
  elements.refreshBtn?.classList.toggle('is-busy', busy);
  document.querySelector('main.main')?.setAttribute('aria-busy', busy ? 'true' : 'false');
}

// The page's markup shows the loading text and the busy sign from the first
// paint; they stay until start-up knows what to show.
export function finishLibraryLoading() {
  state.libraryLoading = false;
  document.getElementById('library-loading')?.classList.add('hidden');
  showScanBusy(scanActivity.shown);
}

export function useDummyData() {
  state.data = createDemoLibrary();
  state.rootFolder = DEMO_ROOT;
}

// Work that looks at the whole library spins the refresh button too.
export function trackScan(promise) {
  return scanActivity.track(promise);
}

// The library as the index last knew it, at once, without a look at the folders; null when
// the index holds none (the first start, or no usable index). Answers the point of the
// index's history the picture stands for, which the reconciliation takes (live-library.js).
async function loadLastKnownLibrary() {
  try {
    const answer = await invoke('library_snapshot');
    if (answer?.library && Number.isInteger(answer.since)) {
      state.data = libraryKeyedByFolder(answer.library);
      return answer.since;
    }
  } catch (error) {
    console.error('loadData: the last known library could not be read, scanning', error);
  }
  return null;
}

// With lastKnown, start-up takes the index's picture when there is one and answers its
// point in the index's history (see loadLastKnownLibrary); else, and always without
// lastKnown, the library is scanned. Answers null after a scan.
export async function loadData({ lastKnown = false } = {}) {
  if (!hasBridge()) {
    return null;
  }
  if (lastKnown) {
    performance.mark('figurarium:scan-asked');
    const since = await loadLastKnownLibrary();
    if (since !== null) {
      performance.mark('figurarium:scan-answered');
      return since;
    }
  }
  try {
    // Marks for the benchmarks' trace of start-up (bench/window-vs-browser.mjs).
    performance.mark('figurarium:scan-asked');
    state.data = libraryKeyedByFolder(await scanActivity.track(invoke('scan_structure')));
    performance.mark('figurarium:scan-answered');
  } catch (error) {
    console.error('loadData: scan failed, showing the demo library', error);
    useDummyData();
  }
  return null;
}

export async function refreshData() {
  await loadData();
  renderCards();
}

// What choosing a folder came to: { path } when one was chosen and the
// library shown from it, { cancelled: true }, or { failed: text }; nothing in
// the demo, which has no folders to choose.
export async function selectFolder() {
  if (!hasBridge()) {
    alert(t('demoMode'));
    useDummyData();
    showMainApp();
    return null;
  }
  let path;
  try {
    path = await invoke('select_root_folder');
  } catch (error) {
    console.error('selectFolder: choosing a folder failed', error);
    return { failed: errorText(error) };
  }
  if (!path) {
    return { cancelled: true };
  }
  state.rootFolder = path;
  await loadData();
  showMainApp();
  return { path };
}

// A new library closes the settings and shows itself with a toast; a
// cancelled or failed choice brings the settings back, saying why nothing
// changed.
export async function changeFolder() {
  closeAllModals();
  const outcome = await selectFolder();
  if (outcome?.path) {
    showToast(t('libraryFolderChanged').replace('{folder}', () => outcome.path));
    return;
  }
  if (state.rootFolder) {
    runAction('openSettings');
    if (outcome?.failed) {
      runAction('showFolderChangeNote', t('folderChangeFailed').replace('{reason}', () => outcome.failed), true);
    } else if (outcome?.cancelled) {
      runAction('showFolderChangeNote', t('folderNotChanged'), false);
    }
  }
}
