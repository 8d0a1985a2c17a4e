// Searching and sorting the cards: the field filters as the user types, the
// menu reorders, and both are kept per tab (see visible-items.js).

import { provideAction, runAction } from '../actions.js';
import { renderCards, setCardDensity } from '../grid/cards.js';
import { isSearchShortcut } from './search-shortcut.js';
import { state } from '../state.js';
import { scrollCardsToTop } from '../navigation/views.js';
import { findState } from './visible-items.js';

const byId = (id) => document.getElementById(id);

function searchField() {
  return byId('library-search');
}

// A new search starts at the first of its matches.
function search(text) {
  findState.setQuery(state.currentTab, text);
  scrollCardsToTop();
  renderCards({ keepCards: true });
  runAction('noteView');
}

function clearSearch() {
  const field = searchField();
  if (field) {
    field.value = '';
  }
  search('');
  field?.focus();
}

function isTypingTarget(element) {
  if (!element || element === document.body) {
    return false;
  }
  const tag = element.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || element.isContentEditable;
}

function dialogOpen() {
  return state.lightbox.images.length > 0 || document.querySelector('.modal-overlay.active') !== null;
}

function onShortcut(event) {
  const cardsShown = state.currentView === 'home' && !byId('library-toolbar')?.classList.contains('hidden');
  const context = { cardsShown, dialogOpen: dialogOpen(), typing: isTypingTarget(document.activeElement) };
  if (!event.defaultPrevented && isSearchShortcut(event, context)) {
    event.preventDefault();
    searchField()?.focus();
    searchField()?.select();
  }
}

export function setupLibrarySearch() {
  const field = searchField();
  field?.addEventListener('input', () => search(field.value));
  field?.addEventListener('keydown', (event) => {
    // Escape empties the field; the page-wide Escape (closing dialogs) has nothing to close here.
    if (event.key === 'Escape' && field.value !== '') {
      event.preventDefault();
      event.stopPropagation();
      clearSearch();
    }
  });
  byId('library-search-clear')?.addEventListener('click', () => clearSearch());
  const sort = byId('library-sort');
  sort?.addEventListener('change', () => {
    findState.setSort(state.currentTab, sort.value);
    scrollCardsToTop();
    renderCards();
  });
  byId('library-new-btn')?.addEventListener('click', () => runAction('openNewModal'));
  for (const button of document.querySelectorAll('[data-density]')) {
    button.addEventListener('click', () => setCardDensity(button.dataset.density));
  }
  const helpButton = byId('library-search-help-btn');
  helpButton?.addEventListener('click', () => {
    const help = byId('library-search-help');
    const open = help.classList.toggle('hidden') === false;
    helpButton.setAttribute('aria-expanded', String(open));
  });
  document.addEventListener('keydown', onShortcut);
  // The image viewer's links list everything sharing one value: the viewer
  // closes and the tab shows its cards found by that term.
  provideAction('searchLibraryFor', (tab, query) => {
    runAction('closeLightbox');
    findState.setQuery(tab, query);
    runAction('switchTab', tab);
    scrollCardsToTop();
    renderCards({ keepCards: true });
  });
  // Prompts read from images may add matches to the search being shown.
  provideAction('refreshSearchResults', () => {
    if (state.currentView === 'home') {
      renderCards({ keepCards: true });
    }
  });
}
