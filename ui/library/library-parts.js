// Merging a further part of the last known library into the one the page holds, while the
// first cards already show. Items are keyed by folder (item-identity.js). Each part says
// where its items stand in the index's order (their places), and the lists keep that order,
// the order the whole library came in before, which the "library" sort shows: an item the
// page holds already (from the first part, or a change the disk reported meanwhile) is
// replaced, the others join, and a list is put in order by place when they came out of it;
// items the disk reported meanwhile, which have no place yet, stay at its end. Pure: loads
// under node.

import { keyedByFolder } from './item-identity.js';
import { ITEM_KINDS } from '../state.js';

// Where each item of each kind stands in the index's order, as parts say it.
export function createLibraryPlaces() {
  return Object.fromEntries(ITEM_KINDS.map((kind) => [kind, new Map()]));
}

function inPlaceOrder(items, placeOf) {
  const placed = (item) => placeOf.get(item?.name) ?? Infinity;
  for (let index = 1; index < items.length; index += 1) {
    if (placed(items[index - 1]) > placed(items[index])) {
      return false;
    }
  }
  return true;
}

// Merges part (a structure) into data; places lists where its items stand, in the order the
// structure holds them (its kinds in the page's order). Answers what changed, as
// applyLibraryChanges (library-changes.js) does: the kinds whose lists changed, and each
// item added or replaced by a different record ({kind, name, item, previous}).
export function mergeLibraryPart(data, part, places = [], known = createLibraryPlaces()) {
  const result = { kinds: new Set(), applied: [] };
  let offset = 0;
  for (const kind of ITEM_KINDS) {
    const incoming = Array.isArray(part?.[kind]) ? part[kind] : [];
    const placeOf = known[kind];
    const items = data[kind] ?? (data[kind] = []);
    const positions = new Map(items.map((item, position) => [item?.name, position]));
    incoming.forEach((record, index) => {
      const item = keyedByFolder(record);
      if (!item || typeof item !== 'object' || typeof item.name !== 'string') {
        return;
      }
      if (Number.isFinite(places[offset + index])) {
        placeOf.set(item.name, places[offset + index]);
      }
      const position = positions.get(item.name);
      const previous = position === undefined ? null : items[position];
      if (previous && JSON.stringify(previous) === JSON.stringify(item)) {
        return;
      }
      if (position === undefined) {
        positions.set(item.name, items.length);
        items.push(item);
      } else {
        items[position] = item;
      }
      result.kinds.add(kind);
      result.applied.push({ kind, name: item.name, item, previous });
    });
    offset += incoming.length;
    if (incoming.length > 0 && !inPlaceOrder(items, placeOf)) {
      // Array sorting is stable: items without a place keep their order at the end.
      items.sort((a, b) => (placeOf.get(a?.name) ?? Infinity) - (placeOf.get(b?.name) ?? Infinity) || 0);
      result.kinds.add(kind);
    }
  }
  return result;
}
