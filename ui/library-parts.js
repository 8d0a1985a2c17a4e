// Merging a further part of the last known library into the one the page holds, while the
// first cards already show. Items are keyed by folder (item-identity.js): an item the page
// holds already (from the first part, or a change the disk reported meanwhile) is replaced
// in its place; the others join the end of their list. Pure: loads under node.

import { keyedByFolder } from './item-identity.js';
import { isItemKind } from './state.js';

// Answers what changed, as applyLibraryChanges (library-changes.js) does: the kinds whose
// lists changed and each change applied ({kind, name, item, previous}).
export function mergeLibraryPart(data, part) {
  const result = { kinds: new Set(), applied: [] };
  for (const [kind, incoming] of Object.entries(part ?? {})) {
    if (!isItemKind(kind) || !Array.isArray(incoming) || incoming.length === 0) {
      continue;
    }
    const items = data[kind] ?? (data[kind] = []);
    const positions = new Map(items.map((item, position) => [item?.name, position]));
    for (const record of incoming) {
      const item = keyedByFolder(record);
      if (!item || typeof item.name !== 'string') {
        continue;
      }
      const position = positions.get(item.name);
      const previous = position === undefined ? null : items[position];
      if (position === undefined) {
        positions.set(item.name, items.length);
        items.push(item);
      } else {
        items[position] = item;
      }
      result.applied.push({ kind, name: item.name, item, previous });
    }
    result.kinds.add(kind);
  }
  return result;
}
