// Keeps the shown library in step with the disk: the hosts report changed items, the page
// merges them into state.data at once and asks for the one redraw of a changed library
// ('libraryChanged', see library-redraw.js) before the next frame. News arriving faster than
// frames (a batch rewriting thousands of records, a folder copied in) is drawn together, so
// a large library redraws once a frame rather than once an item.

import { runAction } from '../actions.js';
import { invoke, onLibraryChanged } from '../bridge.js';
import { t } from '../i18n.js';
import { showToast } from '../shared/toast.js';
import { libraryKeyedByFolder } from './item-identity.js';
import { trackScan } from './library-loading.js';
import { renderCards } from '../grid/cards.js';
import { runWaitingForWholeLibrary } from './library-arrival.js';
import { applyLibraryChanges } from './library-changes.js';
import { noteReported } from './library-parts.js';
import { state } from '../state.js';

export async function rescanLibrary() {
  try {
    state.data = libraryKeyedByFolder(await invoke('scan_structure'));
  } catch (error) {
    console.error('rescanLibrary: scan failed', error);
    return;
  }
  runAction('libraryChanged', { kinds: new Set(['personen', 'orte', 'projekte']) });
}

function markConnected() {
  document.body.dataset.libraryWatch = 'connected';
}

let pendingRedraw = null;

function redrawBeforeNextFrame({ kinds, applied }) {
  if (pendingRedraw === null) {
    pendingRedraw = { kinds: new Set(), applied: [] };
    const draw = () => {
      const pending = pendingRedraw;
      pendingRedraw = null;
      runAction('libraryChanged', pending);
    };
    if (typeof requestAnimationFrame === 'function') {
      requestAnimationFrame(draw);
    } else {
      setTimeout(draw, 0);
    }
  }
  for (const kind of kinds) {
    pendingRedraw.kinds.add(kind);
  }
  pendingRedraw.applied.push(...applied);
}

// A part of the library start-up brings in after the first cards: drawn as a change is.
export function showArrivedPart({ kinds, applied }) {
  redrawBeforeNextFrame({ kinds, applied });
}

// The whole library is in: the counts and a search's line over all of it are true now, and
// what waited for it goes ahead (the cards' thumbnails and image prompts over the whole tab).
// The parts were drawn as they came, so the cards shown stay.
export function libraryArrived() {
  if (state.currentView === 'home' && !state.libraryLoading) {
    renderCards({ keepCards: true });
  }
  document.body.dataset.libraryWhole = 'true';
  performance.mark('figurarium:library-whole');
  runWaitingForWholeLibrary();
}

export function handleLibraryEvent(event) {
  if (event?.type === 'connected') {
    markConnected();
    if (event.resumed) {
      rescanLibrary();
    }
    return;
  }
  if (event?.type === 'watchLimit') {
    // The hosts' English text is for logs; the page says it in the language in force.
    showToast(t('libraryTooLargeToWatch'));
    return;
  }
  // Changes arriving before the first scan would be replaced by it anyway.
  if (!state.rootFolder) {
    return;
  }
  const { kinds, applied, needsFullScan } = applyLibraryChanges(state.data, event);
  if (needsFullScan) {
    rescanLibrary();
    return;
  }
  // The parts still to come hold the index's older picture of these items.
  if (state.libraryArriving?.reported) {
    noteReported(state.libraryArriving.reported, event.items);
  }
  redrawBeforeNextFrame({ kinds, applied });
}

// After start-up showed the library as the index last knew it: the native side compares the
// folders with the index and answers what changed since that picture, in the watcher's own
// message, so the cards change as they do for a change made while the page is open.
export async function reconcileWithDisk(since) {
  let event;
  try {
    event = await trackScan(invoke('reconcile_library', { since }));
  } catch (error) {
    console.error('reconcileWithDisk: comparing with the folders failed, scanning', error);
    rescanLibrary();
    return;
  }
  document.body.dataset.libraryReconciled = 'true';
  handleLibraryEvent(event);
}

export function startLiveLibrary() {
  return onLibraryChanged(handleLibraryEvent);
}
