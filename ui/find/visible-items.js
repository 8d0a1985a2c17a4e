// The items each tab shows: its search over its sort. This is the one list
// both the cards grid and the detail view's previous/next follow.
//
// The work is split by how often it happens: the search index is built once
// per library (a scan, or one of the page's own changes), each sort once per
// library and order, and a keystroke only tests the index and keeps the
// sorted items that matched, so it never sorts.

import { currentLanguage } from '../i18n.js';
import { createFindState } from './find-state.js';
import { itemsOfKind } from '../library/library-model.js';
import { generationFacts } from './generation-terms.js';
import { buildSearchIndex, imagePromptTexts, matchItems } from './search-index.js';
import { sortItems } from './sort-order.js';
import { pageStorage } from '../shared/page-storage.js';
import { ITEM_KINDS, state } from '../state.js';

export const findState = createFindState(pageStorage());

// The lists the index was built from: a scan or a new item replaces them.
let indexedLists = null;
let searchIndex = null;
// Counts the times the library was read afresh, so a view can tell that
// items it shows may have changed.
let libraryReadings = 0;
// Per kind: { list, language, byOrder } with the items in each order asked
// for so far, so going back to an order sorts nothing.
const sorted = new Map();
// Per kind: { sortedItems, query, index, imageTexts, items } of the last search.
const visible = new Map();

function currentLists() {
  return ITEM_KINDS.map((kind) => itemsOfKind(state.data, kind));
}

function indexForLibrary() {
  const lists = currentLists();
  if (!indexedLists || lists.some((list, position) => list !== indexedLists[position])) {
    searchIndex = buildSearchIndex(state.data);
    indexedLists = lists;
    libraryReadings += 1;
  }
  return searchIndex;
}

function sortedItems(kind) {
  const list = itemsOfKind(state.data, kind);
  const order = findState.sort(kind);
  let orders = sorted.get(kind);
  if (!orders || orders.list !== list || orders.language !== currentLanguage) {
    orders = { list, language: currentLanguage, byOrder: new Map() };
    sorted.set(kind, orders);
  }
  if (!orders.byOrder.has(order)) {
    orders.byOrder.set(order, sortItems(list, order, currentLanguage));
  }
  return orders.byOrder.get(order);
}

// The page changed an item in place (a renamed project, an edited prompt):
// the next search reads the library afresh.
export function forgetSearchIndex() {
  libraryReadings += 1;
  indexedLists = null;
  searchIndex = null;
  sorted.clear();
  visible.clear();
}

// The items of a kind as its tab shows them: in the sort chosen (by name
// until one is), only those holding every word of the tab's search.
export function visibleItems(kind) {
  const index = indexForLibrary();
  const all = sortedItems(kind);
  const query = findState.query(kind);
  const last = visible.get(kind);
  // Prompts and generation facts read from images since the last search may
  // add matches.
  const imageTexts = `${imagePromptTexts.version}:${generationFacts.version}`;
  if (
    last &&
    last.sortedItems === all &&
    last.query === query &&
    last.index === index &&
    (query.trim() === '' || last.imageTexts === imageTexts)
  ) {
    return last.items;
  }
  let items = all;
  if (query.trim() !== '') {
    const matched = matchItems(index[kind], query);
    // Matches come in library order: only another order needs them picked
    // out of the sorted list.
    if (findState.sort(kind) === 'library' || matched.length === all.length) {
      items = matched.length === all.length ? all : matched;
    } else {
      const matchedItems = new Set(matched);
      items = all.filter((item) => matchedItems.has(item));
    }
  }
  visible.set(kind, { sortedItems: all, query, index, imageTexts, items });
  return items;
}

// Changes whenever the items of the library may have changed.
export function libraryReading() {
  indexForLibrary();
  return libraryReadings;
}
