// Choosing the library root and loading the library through the scanner.
// Scans are neither queued nor locked: of two overlapping loads the one that
// answers last wins.

import { runAction } from '../actions.js';
import { BusyTracker } from '../shared/busy.js';
import { cardDensity, renderCards } from '../grid/cards.js';
import { DEMO_ROOT, createDemoLibrary } from './demo-library.js';
import { elements } from '../elements.js';
import { hasBridge, invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { firstScreenRequest } from './first-screen.js';
import { t } from '../i18n.js';
import { libraryKeyedByFolder } from './item-identity.js';
import { createLibraryPlaces, createReportedNames, mergeLibraryPart } from './library-parts.js';
import { closeAllModals } from '../dialogs/modals.js';
import { parseRoute } from '../navigation/route.js';
import { showMainApp } from '../navigation/screens.js';
import { createEmptyLibrary, ITEM_KINDS, state } from '../state.js';
import { showToast } from '../shared/toast.js';
import { findState } from '../find/visible-items.js';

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

// The root whose library state.data holds, once one was read from it: a later scan that fails
// keeps that library rather than put the demo in its place.
let loadedRoot = null;

export function useDummyData() {
  state.data = createDemoLibrary();
  state.rootFolder = DEMO_ROOT;
}

// Work that looks at the whole library spins the refresh button too.
export function trackScan(promise) {
  return scanActivity.track(promise);
}

// The parts after the first come this many items at a time: large enough that a library of
// 100,000 items needs few redraws, small enough that none holds the page up for long.
export const LIBRARY_PART_SIZE = 5000;

// The first question for the last known library: the first screen of the tab the address
// opens, or (for an item, a search or another order) the whole library.
function firstQuestion() {
  const route = parseRoute(globalThis.location?.hash);
  return firstScreenRequest({
    route,
    sort: findState.sort(route.tab),
    density: cardDensity.density(route.tab),
    width: globalThis.innerWidth,
    height: globalThis.innerHeight,
  });
}

// Start-up's first two questions, asked together the moment the page's script runs, before
// the page sets itself up: the library root, and the library the index last knew (its first
// screen when the address allows). Both answers then travel while the page gets ready,
// instead of one after the other once it is. Answers the same questions on every call, null
// without a host.
let opening = null;

export function askOpeningQuestions() {
  if (!hasBridge()) {
    return null;
  }
  if (opening === null) {
    const question = firstQuestion();
    performance.mark('figurarium:scan-asked');
    const root = invoke('get_root_folder');
    const known = invoke('library_snapshot', question ?? {});
    // Without a root the host refuses the second; start-up then never reads it.
    known.catch(() => {});
    opening = { root, question, known };
  }
  return opening;
}

// The last known library asked for at start, once: a later load asks afresh.
function takeOpeningSnapshot() {
  if (opening === null || opening.known === null) {
    return null;
  }
  const { question, known } = opening;
  opening = { ...opening, known: null };
  return { question, answer: known };
}

// The library as the index last knew it, at once, without a look at the folders; null when
// the index holds none (the first start, or no usable index). Answers the point of the
// index's history the picture stands for, which the reconciliation takes (live-library.js),
// and, when only the first screen came, the kinds whose items are still to come.
async function loadLastKnownLibrary() {
  try {
    let asked = takeOpeningSnapshot();
    if (asked === null) {
      const question = firstQuestion();
      performance.mark('figurarium:scan-asked');
      asked = { question, answer: invoke('library_snapshot', question ?? {}) };
    }
    const { question } = asked;
    const answer = await asked.answer;
    if (answer?.library && Number.isInteger(answer.since)) {
      loadedRoot = state.rootFolder;
      if (!question) {
        state.data = libraryKeyedByFolder(answer.library);
        return { since: answer.since, arriving: [] };
      }
      state.data = createEmptyLibrary();
      const places = createLibraryPlaces();
      mergeLibraryPart(state.data, answer.library, answer.places, places);
      state.libraryArriving = { counts: answer.counts ?? {}, places, reported: createReportedNames() };
      // The tab shown first, so that its cards are whole soonest.
      return { since: answer.since, arriving: [question.kind, ...ITEM_KINDS.filter((kind) => kind !== question.kind)] };
    }
  } catch (error) {
    console.error('loadData: the last known library could not be read, scanning', error);
  }
  return null;
}

async function askForPart(kind, next) {
  try {
    return await invoke('library_snapshot', { kind, next, limit: LIBRARY_PART_SIZE });
  } catch (error) {
    console.error('loadRestOfLibrary: a part of the library could not be read', error);
    return null;
  }
}

// Brings in the rest of the last known library after its first screen, kind by kind and part
// by part, handing each merged part to onPart (as applyLibraryChanges answers it) to be drawn.
// The next part is asked for as soon as one arrives, so the host reads it while the page
// merges and draws the last. Answers 'whole'; 'failed' when a part could not be read (the
// index went away meanwhile), and then only a scan can be trusted; or 'left' when another
// library was chosen meanwhile.
export async function loadRestOfLibrary(kinds, onPart) {
  const root = state.rootFolder;
  const { places, reported } = state.libraryArriving;
  const outcome = await trackScan((async () => {
    let kindAt = 0;
    let asking = kinds.length > 0 ? askForPart(kinds[0], 0) : null;
    while (asking !== null) {
      const kind = kinds[kindAt];
      const answer = await asking;
      if (state.rootFolder !== root) {
        return 'left';
      }
      if (!answer?.library || (answer.next !== null && !Number.isInteger(answer.next))) {
        return 'failed';
      }
      if (answer.next !== null) {
        asking = askForPart(kind, answer.next);
      } else {
        kindAt += 1;
        asking = kindAt < kinds.length ? askForPart(kinds[kindAt], 0) : null;
      }
      onPart(mergeLibraryPart(state.data, answer.library, answer.places, places, { base: answer.base, reported }));
    }
    return 'whole';
  })());
  state.libraryArriving = null;
  return outcome;
}

// With lastKnown, start-up takes the index's picture when there is one and answers its
// point in the index's history and the kinds still to come (see loadLastKnownLibrary); else,
// and always without lastKnown, the library is scanned. Answers null after a scan.
export async function loadData({ lastKnown = false } = {}) {
  if (!hasBridge()) {
    return null;
  }
  if (lastKnown) {
    const known = await loadLastKnownLibrary();
    if (known !== null) {
      performance.mark('figurarium:scan-answered');
      return known;
    }
  }
  try {
    // Marks for the benchmarks' trace of start-up (bench/window-vs-browser.mjs).
    performance.mark('figurarium:scan-asked');
    const root = state.rootFolder;
    const scanned = libraryKeyedByFolder(await scanActivity.track(invoke('scan_structure')));
    if (state.rootFolder !== root) {
      return null;
    }
    state.data = scanned;
    loadedRoot = root;
    performance.mark('figurarium:scan-answered');
  } catch (error) {
    if (state.rootFolder !== null && state.rootFolder === loadedRoot) {
      console.error('loadData: scan failed, keeping the library shown', error);
      showToast(t('libraryRescanFailed').replace('{reason}', () => errorText(error)));
      return null;
    }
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

// The welcome screen's choice: a failure is said; a cancelled choice leaves the screen as it was.
export async function chooseFirstFolder() {
  const outcome = await selectFolder();
  if (outcome?.failed) {
    showToast(t('folderChoiceFailed').replace('{reason}', () => outcome.failed));
  }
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
