// The order in which the items of a kind are shown: the cards follow it, and
// the detail view steps through it to the previous or next item. Only
// itemsInViewOrder knows where that order comes from.

import { visibleItems } from '../find/visible-items.js';

// The tab's search over its sort, as the cards show them.
export function itemsInViewOrder(kind) {
  return visibleItems(kind);
}

// The item `step` places before (-1) or after (+1) the named one, or null at
// either end (no wrap-around, as in the image viewer) and when the named item
// is not in the order (a search no longer shows it). Pure.
export function adjacentItem(items, name, step) {
  const list = Array.isArray(items) ? items : [];
  const index = list.findIndex((item) => item?.name === name);
  if (index < 0) {
    return null;
  }
  return list[index + step] ?? null;
}
