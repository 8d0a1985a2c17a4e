// The one redraw after the library in state.data changed, whoever changed it: the disk (the
// hosts' news), a rename or a move to the trash. Everything that shows the library and must
// follow it is brought up to date here, in place: the cards through their windowed grid, the
// open detail or project view. The scroll position, the focused card, the open view, dialogs
// and anything typed stay as they were.

import { renderCards } from '../grid/cards.js';
import { refreshDetailView } from '../detail/detail-view.js';
import { showFindControls } from '../find/find-controls.js';
import { cardsChanged } from './library-changes.js';
import { findItemByName, itemsOfKind } from './library-model.js';
import { refreshProjectView } from '../detail/project-view.js';
import { state } from '../state.js';
import { followLibraryChanges, forgetSearchIndex } from '../find/visible-items.js';
import { readChangedImagePrompts } from '../find/image-prompts.js';

function scrollPositions() {
  const scrollers = [document.scrollingElement, document.querySelector('main.main')];
  return scrollers.filter(Boolean).map((element) => [element, element.scrollTop]);
}

// The grid keeps its length when the number of cards stays, and so its place; a list that
// got shorter may pull the place up, which the browser would do the same way.
function drawCards() {
  const kept = scrollPositions();
  renderCards();
  for (const [element, top] of kept) {
    element.scrollTop = top;
  }
}

// kinds: the kinds whose lists changed; applied: the changes as applyLibraryChanges (or
// mergeLibraryPart) answers them, each record replaced by a new object, or null when
// anything may have changed (a full scan, a rename, an item changed in place).
export function redrawChangedLibrary({ kinds, applied = null }) {
  if (kinds.size > 0 && applied !== null) {
    // The search and the sorts take in the new records only.
    followLibraryChanges(kinds);
  } else if (kinds.size > 0) {
    // Records changed in place: the search and the sorts read them afresh.
    forgetSearchIndex();
  }
  if (kinds.has(state.currentTab) && (applied === null || cardsChanged(applied, state.currentTab))) {
    drawCards();
  } else if (kinds.size > 0 && state.currentView === 'home' && !state.libraryLoading) {
    // Another tab's count may have changed.
    showFindControls();
  }
  // The prompts inside the images of changed items, for search (after the cards: a new
  // library is handed over by drawing them).
  if (kinds.size > 0) {
    readChangedImagePrompts();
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
    refreshDetailView(current, open.type, { strip });
  } else if (state.currentView === 'project-detail') {
    refreshProjectView(current);
  }
}
