// The controls above the cards, shown as the current tab's search and sort
// have them: the field, its clear button and match count, the sort menu, the
// "New …" button, the line when nothing matches, and the counts on the tabs.

import { currentLanguage, t } from '../i18n.js';
import { showFilterRow } from './filter-row.js';
import { formatCount, matchCountText, noMatchText } from './find-state.js';
import { itemsOfKind, newItemLabelKey } from '../library/library-model.js';
import { state } from '../state.js';
import { findState, visibleItems } from './visible-items.js';

const byId = (id) => document.getElementById(id);

// Only a text that differs is written: a written text is laid out and painted again, and
// these are rewritten on every keystroke.
function setText(element, text) {
  if (element.textContent !== text) {
    element.textContent = text;
  }
}

// While the rest of the library comes in, the tabs count the whole as the index knows it.
function itemCount(kind) {
  const whole = state.libraryArriving?.counts?.[kind];
  return Number.isInteger(whole) ? whole : itemsOfKind(state.data, kind).length;
}

function showTabCounts() {
  for (const count of document.querySelectorAll('.nav-tab-count[data-count-of]')) {
    setText(count, state.libraryLoading ? '' : formatCount(itemCount(count.dataset.countOf), currentLanguage));
  }
}

export function showFindControls() {
  const tab = state.currentTab;
  const shownCount = visibleItems(tab).length;
  const query = findState.query(tab);
  const searching = query.trim() !== '';
  byId('library-toolbar')?.classList.toggle('hidden', state.libraryLoading);
  const field = byId('library-search');
  // Only a tab switch changes the field from here; while typing it already holds the query.
  if (field && field.value !== query) {
    field.value = query;
  }
  byId('library-search-clear')?.classList.toggle('hidden', query === '');
  const count = byId('library-search-count');
  if (count) {
    // A search before the whole library is in says so: more matches may come.
    setText(count, state.libraryArriving && searching
      ? t('searchCountLoading').replace('{shown}', formatCount(shownCount, currentLanguage))
      : matchCountText(shownCount, itemsOfKind(state.data, tab).length, query, currentLanguage, t));
  }
  const sort = byId('library-sort');
  if (sort && sort.value !== findState.sort(tab)) {
    sort.value = findState.sort(tab);
  }
  const newButton = byId('library-new-btn');
  if (newButton) {
    setText(newButton, t(newItemLabelKey(tab)));
  }
  const noMatch = byId('library-no-match');
  if (noMatch) {
    const nothing = searching && shownCount === 0 && !state.libraryArriving;
    setText(noMatch, nothing ? noMatchText(tab, query, t) : '');
    noMatch.classList.toggle('hidden', !nothing);
  }
  showTabCounts();
  showFilterRow();
}
