// Keeps the shown library in step with the disk: the hosts report changed items, the page
// merges them into state.data and redraws the cards and the open view in place, so the
// scroll position, the open view, dialogs and typed text all stay.

import { runAction } from './actions.js';
import { invoke, onLibraryChanged } from './bridge.js';
import { showToast } from './toast.js';
import { applyLibraryChanges, cardsChanged } from './library-changes.js';
import { findItemByName, itemsOfKind } from './library-model.js';
import { state } from './state.js';

function scrollPositions() {
  const scrollers = [document.scrollingElement, document.querySelector('main.main'), document.getElementById('cards-container')];
  return scrollers.filter(Boolean).map((element) => [element, element.scrollTop]);
}

// Cards drawn while another view hides them are drawn again when the cards show.
let cardsStale = false;

function drawCards() {
  const kept = scrollPositions();
  runAction('renderCards');
  for (const [element, top] of kept) {
    element.scrollTop = top;
  }
  cardsStale = false;
}

function redraw(kinds, applied = null) {
  const cardsMoved = applied === null || cardsChanged(applied, state.currentTab);
  if (kinds.has(state.currentTab) && cardsMoved) {
    if (state.currentView === 'home') {
      drawCards();
    } else {
      cardsStale = true;
    }
  }
  const open = state.currentItem;
  if (!open || kinds.size === 0) {
    return;
  }
  const current = findItemByName(itemsOfKind(state.data, open.type), open.name);
  if (!current) {
    return;
  }
  if (state.currentView === 'detail') {
    const strip = applied === null || cardsChanged(applied, open.type);
    runAction('refreshDetailView', current, open.type, { strip });
  } else if (state.currentView === 'project-detail') {
    runAction('refreshProjectView', current);
  }
}

function watchForCardsShown() {
  const home = document.getElementById('home-view');
  if (!home) {
    return;
  }
  new MutationObserver(() => {
    if (cardsStale && !home.classList.contains('hidden')) {
      drawCards();
    }
  }).observe(home, { attributes: true, attributeFilter: ['class'] });
}

async function rescanEverything() {
  try {
    state.data = await invoke('scan_structure');
  } catch (error) {
    console.error('rescanEverything: scan failed', error);
    return;
  }
  redraw(new Set(['personen', 'orte', 'projekte']));
}

function markConnected() {
  document.body.dataset.libraryWatch = 'connected';
}

export function handleLibraryEvent(event) {
  if (event?.type === 'connected') {
    markConnected();
    if (event.resumed) {
      rescanEverything();
    }
    return;
  }
  if (event?.type === 'watchLimit') {
    showToast(String(event.message ?? ''));
    return;
  }
  // Changes arriving before the first scan would be replaced by it anyway.
  if (!state.rootFolder) {
    return;
  }
  const { kinds, applied, needsFullScan } = applyLibraryChanges(state.data, event);
  if (needsFullScan) {
    rescanEverything();
    return;
  }
  redraw(kinds, applied);
}

export function startLiveLibrary() {
  watchForCardsShown();
  return onLibraryChanged(handleLibraryEvent);
}
