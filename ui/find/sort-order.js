// The orders the cards can be shown in. Each returns a new list and keeps the
// library order among items it ranks alike. Pure: no DOM, runs under node.

import { shownName } from '../library/item-identity.js';
import { foundationImages, listOrEmpty } from '../library/library-model.js';
import { nameComparison } from '../shared/name-compare.js';
import { mergeSorted } from '../shared/merge-sorted.js';

export const SORT_ORDERS = Object.freeze(['library', 'name', 'newest', 'images']);
export const DEFAULT_SORT_ORDER = 'name';

export function isSortOrder(order) {
  return SORT_ORDERS.includes(order);
}

const collators = new Map();

// "Item 2" before "Item 10", and letters compared as the language sorts them.
// A locale the runtime does not know falls back to its default one.
function nameCollator(locale) {
  const key = String(locale ?? '');
  if (!collators.has(key)) {
    let collator;
    try {
      collator = new Intl.Collator(key || undefined, { numeric: true });
    } catch {
      collator = new Intl.Collator(undefined, { numeric: true });
    }
    collators.set(key, collator);
  }
  return collators.get(key);
}

// Making a collator takes tens of milliseconds (the language's collation data is loaded):
// start-up makes the one the cards will be sorted with while it waits for the library,
// rather than once the library has come.
export function prepareNameOrder(locale) {
  nameCollator(locale);
}

// The name the card shows (item-identity.js).
function nameOf(item) {
  const name = shownName(item);
  return typeof name === 'string' ? name : '';
}

// Milliseconds since the epoch of the item's last change on disk, as the scan
// reports it; an item without one counts as the oldest.
function modifiedOf(item) {
  return Number.isFinite(item?.modified) ? item.modified : -Infinity;
}

// Every picture the item shows: its foundation images, angles and shots
// (a project has only shots).
export function imageCount(item) {
  return foundationImages(item).length + listOrEmpty(item?.angles).length + listOrEmpty(item?.shots).length;
}

function comparatorFor(order, locale) {
  switch (order) {
    case 'name': {
      const compare = nameComparison(nameCollator(locale));
      return (a, b) => compare(nameOf(a), nameOf(b));
    }
    case 'newest':
      return (a, b) => {
        const difference = modifiedOf(b) - modifiedOf(a);
        return Number.isNaN(difference) ? 0 : difference;
      };
    case 'images':
      return (a, b) => imageCount(b) - imageCount(a);
    default:
      return null;
  }
}

// The items in the given order; library order (and any unknown order) is the
// order they came in. Array sorting is stable, so ties keep library order.
export function sortItems(items, order, locale) {
  const list = Array.isArray(items) ? [...items] : [];
  const compare = comparatorFor(order, locale);
  return compare ? list.sort(compare) : list;
}

// The items of list in the given order, from sorted (the same order over an earlier state of
// list), when list changed only by items added, removed or replaced by new objects: no item
// kept was changed in place, and the kept items keep their order among themselves. The
// newcomers are sorted and merged in, so a large list taking in a few thousand items costs a
// pass over it rather than a whole sort. The answer is the one sortItems gives (ties in list
// order); were the kept items found out of their list order, the list is sorted whole.
export function sortItemsAfterChanges(sorted, items, order, locale) {
  const list = Array.isArray(items) ? items : [];
  const compare = comparatorFor(order, locale);
  if (!compare) {
    return [...list];
  }
  const position = new Map(list.map((item, index) => [item, index]));
  const kept = sorted.filter((item) => position.has(item));
  const keptItems = new Set(kept);
  const newcomers = list.filter((item) => !keptItems.has(item)).sort(compare);
  const before = (a, b) => compare(a, b) || position.get(a) - position.get(b);
  for (let index = 1; index < kept.length; index += 1) {
    if (before(kept[index - 1], kept[index]) > 0) {
      return sortItems(list, order, locale);
    }
  }
  return mergeSorted(kept, newcomers, (newcomer, item) => before(newcomer, item) < 0);
}
