// Merging a further part of the last known library into the one the page holds, while the
// first cards already show. Items are keyed by folder (item-identity.js). Each part says
// where its items stand in the index's order (their places), and the lists keep that order,
// the order the whole library came in before, which the "library" sort shows: an item the
// page holds already (from the first part, or a change the disk reported meanwhile) is
// replaced where it stands, the others join at their place; items the disk reported
// meanwhile, which have no place yet, stay at its end. Pure: loads under node.
//
// The disk has the last word: an item it reported while the parts came (changed, new or
// gone) keeps what it reported, and a part's older record of it only tells its place.
//
// A part costs one pass over its kind's list, however large the library: the items held
// keep their order among themselves and the newcomers are merged in between, so the sorted
// lists can take in the newcomers instead of sorting the whole list again
// (sortItemsAfterChanges in find/sort-order.js).

import { keyedByFolder } from './item-identity.js';
import { withWholeMediaUrls } from './part-urls.js';
import { mergeSorted } from '../shared/merge-sorted.js';
import { ITEM_KINDS } from '../state.js';

// Where each item of each kind stands in the index's order, as parts say it.
export function createLibraryPlaces() {
  return Object.fromEntries(ITEM_KINDS.map((kind) => [kind, new Map()]));
}

// The items of each kind the disk reported while the parts came, by folder name.
export function createReportedNames() {
  return Object.fromEntries(ITEM_KINDS.map((kind) => [kind, new Set()]));
}

// Notes the items of a change event from the disk ({kind, name, item}, item null when
// gone), those the page did not hold yet too.
export function noteReported(reported, changes) {
  for (const change of Array.isArray(changes) ? changes : []) {
    if (typeof change?.name === 'string') {
      reported[change.kind]?.add(change.name);
    }
  }
}

// Whether the list holds its placed items first, in place order, then only unplaced ones.
function placedThenUnplaced(items, placeOf) {
  let last = -Infinity;
  for (const item of items) {
    const place = placeOf.get(item?.name) ?? Infinity;
    if (place < last) {
      return false;
    }
    last = place;
  }
  return true;
}

// The list with newcomers (in place order) merged in among its placed items; its unplaced
// items stay at the end. The list must hold placed items in order, then unplaced ones.
function mergedByPlace(items, newcomers, placeOf) {
  return mergeSorted(items, newcomers, (newcomer, item) => placeOf.get(newcomer.name) < (placeOf.get(item?.name) ?? Infinity));
}

function sameRecord(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Merges one kind's records of a part into items (in place).
function mergeKind(kind, items, incoming, places, placeOf, { base, reported }, result) {
  const positions = new Map(items.map((item, position) => [item?.name, position]));
  const newcomers = [];
  // An item held without a place (the disk reported it before its part came), or at another
  // place, must move.
  let moved = false;
  incoming.forEach((record, index) => {
    const item = keyedByFolder(withWholeMediaUrls(record, base));
    if (!item || typeof item !== 'object' || typeof item.name !== 'string') {
      return;
    }
    const position = positions.get(item.name);
    if (Number.isFinite(places[index])) {
      moved ||= position >= 0 && placeOf.get(item.name) !== places[index];
      placeOf.set(item.name, places[index]);
    }
    const previous = position === undefined ? null : items[position];
    if (reported?.has(item.name) || (previous && sameRecord(previous, item))) {
      return;
    }
    if (position === undefined) {
      // A part naming an item twice keeps its last record.
      positions.set(item.name, -1 - newcomers.length);
      newcomers.push(item);
    } else if (position < 0) {
      newcomers[-1 - position] = item;
    } else {
      items[position] = item;
    }
    result.kinds.add(kind);
    result.applied.push({ kind, name: item.name, item, previous: position >= 0 ? previous : null });
  });
  if (newcomers.length === 0 && !moved) {
    return;
  }
  // Array sorting is stable: newcomers without a place keep their order after the others.
  const byPlace = (a, b) => (placeOf.get(a?.name) ?? Infinity) - (placeOf.get(b?.name) ?? Infinity) || 0;
  newcomers.sort(byPlace);
  let merged;
  if (!moved && placedThenUnplaced(items, placeOf)) {
    merged = mergedByPlace(items, newcomers, placeOf);
  } else {
    merged = [...items, ...newcomers].sort(byPlace);
  }
  // Written back into the same list, element by element: a spread of a large list would
  // overflow the call's arguments.
  merged.forEach((item, position) => {
    items[position] = item;
  });
  items.length = merged.length;
  result.kinds.add(kind);
}

// Merges part (a structure) into data; places lists where its items stand, in the order the
// structure holds them (its kinds in the page's order). Answers what changed, as
// applyLibraryChanges (library-changes.js) does: the kinds whose lists changed, and each
// item added or replaced by a different record ({kind, name, item, previous}). base: the
// URL the part's media URLs are below (part-urls.js), when it names one; reported: the
// names the disk reported meanwhile (createReportedNames).
export function mergeLibraryPart(data, part, places = [], known = createLibraryPlaces(), { base = '', reported = null } = {}) {
  const result = { kinds: new Set(), applied: [] };
  let offset = 0;
  for (const kind of ITEM_KINDS) {
    const incoming = Array.isArray(part?.[kind]) ? part[kind] : [];
    if (incoming.length > 0) {
      const items = data[kind] ?? (data[kind] = []);
      mergeKind(kind, items, incoming, places.slice(offset, offset + incoming.length), known[kind], { base, reported: reported?.[kind] }, result);
    }
    offset += incoming.length;
  }
  return result;
}
