// The items each tab shows: its search over its sort. This is the one list
// both the cards grid and the detail view's previous/next follow.
//
// The work is split by how often it happens: the search index is built ahead
// once start-up has the library (prepareSearchIndex) or else when a search
// first needs it after the library changed, each sort once per library
// and order, and a keystroke only tests the index and keeps the sorted items
// that matched, so it never sorts. Changes that bring new item objects (the
// disk's news, the parts of a large library arriving) are taken in: the sorts
// merge the newcomers in, and the index folds only the items it has not seen.

import { currentLanguage } from '../i18n.js';
import { createFindState } from './find-state.js';
import { itemsOfKind } from '../library/library-model.js';
import { generationFacts } from './generation-terms.js';
import { buildSearchIndex, imagePromptTexts, matchItems } from './search-index.js';
import { sortItems, sortItemsAfterChanges } from './sort-order.js';
import { pageStorage } from '../shared/page-storage.js';
import { ITEM_KINDS, state } from '../state.js';

export const findState = createFindState(pageStorage());

// The lists last seen: a scan or a new item replaces them.
let seenLists = null;
let searchIndex = null;
// Each item's folded texts, kept while items are only replaced by new objects.
let foldedItems = new WeakMap();
// Counts the times the library was read afresh, so a view can tell that
// items it shows may have changed.
let libraryReadings = 0;
// Per kind: { list, language, byOrder, behind } with the items in each order
// asked for so far, so going back to an order sorts nothing; `behind` holds the
// orders that must still take in changes to the list.
const sorted = new Map();
// Per kind: { sortedItems, query, index, imageTexts, items } of the last search.
const visible = new Map();

function currentLists() {
  return ITEM_KINDS.map((kind) => itemsOfKind(state.data, kind));
}

// A list replaced whole (a scan) is read afresh: its items may be the old
// objects changed in place.
function noticeNewLists() {
  const lists = currentLists();
  if (!seenLists || lists.some((list, position) => list !== seenLists[position])) {
    seenLists = lists;
    searchIndex = null;
    foldedItems = new WeakMap();
    libraryReadings += 1;
  }
}

function indexForLibrary() {
  noticeNewLists();
  if (searchIndex === null) {
    searchIndex = buildSearchIndex(state.data, { folded: foldedItems });
  }
  return searchIndex;
}

// Built ahead, in a moment the page is idle, the index spares the session's first keystroke
// its building, so that keystroke is as quick as the next. Only up to this many items: past
// it the building would hold the page for a second or more at a moment the user did not
// choose, perhaps while they scroll; there the first keystroke builds it, a wait that at
// least follows from what the user did.
export const PREPARED_INDEX_ITEMS = 10000;

export function prepareSearchIndex() {
  const count = currentLists().reduce((sum, list) => sum + list.length, 0);
  if (count <= PREPARED_INDEX_ITEMS) {
    indexForLibrary();
  }
}

function sortedItems(kind) {
  const list = itemsOfKind(state.data, kind);
  const order = findState.sort(kind);
  let orders = sorted.get(kind);
  if (!orders || orders.list !== list || orders.language !== currentLanguage) {
    orders = { list, language: currentLanguage, byOrder: new Map(), behind: new Set() };
    sorted.set(kind, orders);
  }
  if (orders.behind.has(order) && orders.byOrder.has(order)) {
    orders.byOrder.set(order, sortItemsAfterChanges(orders.byOrder.get(order), list, order, currentLanguage));
  } else if (!orders.byOrder.has(order)) {
    orders.byOrder.set(order, sortItems(list, order, currentLanguage));
  }
  orders.behind.delete(order);
  return orders.byOrder.get(order);
}

// The page changed an item in place (a renamed project, an edited prompt):
// the next search reads the library afresh.
export function forgetSearchIndex() {
  libraryReadings += 1;
  seenLists = null;
  searchIndex = null;
  foldedItems = new WeakMap();
  sorted.clear();
  visible.clear();
}

// The lists of these kinds changed only by items added, removed or replaced
// by new objects, none changed in place (applyLibraryChanges, mergeLibraryPart):
// the sorts take in the newcomers and the index folds only those.
export function followLibraryChanges(kinds) {
  libraryReadings += 1;
  searchIndex = null;
  for (const kind of kinds) {
    const orders = sorted.get(kind);
    if (orders) {
      for (const order of orders.byOrder.keys()) {
        orders.behind.add(order);
      }
    }
  }
  // Projects show in the search texts of their members, and members in theirs: every tab's
  // search is run again.
  visible.clear();
}

// The items of a kind as its tab shows them: in the sort chosen (by name
// until one is), only those holding every word of the tab's search.
export function visibleItems(kind) {
  noticeNewLists();
  const all = sortedItems(kind);
  const query = findState.query(kind);
  const searching = query.trim() !== '';
  const index = searching ? indexForLibrary() : null;
  const last = visible.get(kind);
  // Prompts and generation facts read from images since the last search may
  // add matches.
  const imageTexts = `${imagePromptTexts.version}:${generationFacts.version}`;
  if (
    last &&
    last.sortedItems === all &&
    last.query === query &&
    last.index === index &&
    (!searching || last.imageTexts === imageTexts)
  ) {
    return last.items;
  }
  let items = all;
  if (searching) {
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
  noticeNewLists();
  return libraryReadings;
}
