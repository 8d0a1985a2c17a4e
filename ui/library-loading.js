// Choosing the library root and loading the library through the scanner.
// Scans are neither queued nor locked: of two overlapping loads the one that
// answers last wins.

import { runAction } from './actions.js';
import { BusyTracker } from './busy.js';
import { renderCards } from './cards.js';
import { DEMO_ROOT, createDemoLibrary } from './demo-library.js';
import { elements } from './elements.js';
import { hasBridge, invoke } from './bridge.js';
import { errorText } from './error-text.js';
import { t } from './i18n.js';
import { libraryKeyedByFolder } from './item-identity.js';
import { closeAllModals } from './modals.js';
import { showMainApp } from './screens.js';
import { state } from './state.js';
import { showToast } from './toast.js';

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

export async function loadData() {
  if (!hasBridge()) {
    return;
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
