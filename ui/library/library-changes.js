// Merging what the native side reports as changed on disk into the library the page holds.
// Each change names an item by kind and folder name and carries its record as the scan gives
// it, or null when the folder is gone. Items keep their place in their list, so nothing the
// user looks at moves; new ones join at the end.

import { keyedByFolder, memberNames, withRecordNamed } from './item-identity.js';
import { imageCount } from '../find/sort-order.js';
import { isItemKind } from '../state.js';

// The page keys items by folder (item-identity.js), as the change does: a record whose
// name is another item's never stands for it.
function indexOfItem(items, change) {
  return items.findIndex((item) => item?.name === change.name);
}

// Applies event.items to data in place. Answers what moved: the kinds whose lists changed,
// the changes applied (each {kind, name, item, previous}), and whether only a full scan
// can be trusted (the event says so, or it was not understood).
export function applyLibraryChanges(data, event) {
  const result = { kinds: new Set(), applied: [], needsFullScan: false };
  if (!event || event.type !== 'changed' || !Array.isArray(event.items)) {
    result.needsFullScan = true;
    return result;
  }
  result.needsFullScan = event.everything === true;
  for (const change of event.items) {
    if (!change || !isItemKind(change.kind) || typeof change.name !== 'string') {
      continue;
    }
    const items = data[change.kind] ?? (data[change.kind] = []);
    const index = indexOfItem(items, change);
    const previous = index >= 0 ? items[index] : null;
    const item = change.item && typeof change.item === 'object' ? keyedByFolder(change.item) : null;
    if (item) {
      if (index >= 0) {
        items[index] = item;
      } else {
        items.push(item);
      }
    } else if (index >= 0) {
      items.splice(index, 1);
    } else {
      continue;
    }
    result.kinds.add(change.kind);
    result.applied.push({ kind: change.kind, name: change.name, item, previous });
  }
  return result;
}

function sameList(a, b) {
  const left = Array.isArray(a) ? a : [];
  const right = Array.isArray(b) ? b : [];
  return left.length === right.length && left.every((entry, index) => entry === right[index]);
}

// Whether one changed item looks different on its card: it came, went, or changed its name,
// hero, prompt, tags, rating or number of images; a project's card also shows its first shot, else a member's hero.
function cardOfItemChanged(kind, item, previous) {
  if (!item || !previous || item.name !== previous.name || item.recordName !== previous.recordName
    || item.heroImage !== previous.heroImage
    || item.shortPrompt !== previous.shortPrompt) {
    return true;
  }
  // The card shows the rating and the number of images, and a search by tag or rating may
  // now take the card or leave it.
  if (item.rating !== previous.rating || !sameList(item.tags, previous.tags) || imageCount(item) !== imageCount(previous)) {
    return true;
  }
  return kind === 'projekte' && (item.shots?.[0] !== previous.shots?.[0]
    || !sameList(item.personen, previous.personen) || !sameList(item.orte, previous.orte));
}

// Whether the applied changes alter what the cards of one tab show. A shot replaced by
// another leaves a character's card as it was. The project cards show members' heroes, so a
// character's or location's card change may alter them too.
export function cardsChanged(applied, tab) {
  return applied.some(({ kind, item, previous }) => (kind === tab
    ? cardOfItemChanged(kind, item, previous)
    : tab === 'projekte' && memberPictureChanged(item, previous)));
}

// What a project card shows of its members: their heroes, by name.
function memberPictureChanged(item, previous) {
  return !item || !previous || item.name !== previous.name || item.heroImage !== previous.heroImage;
}

// After a rename the page follows at once, before the disk's own news arrives: the item
// takes its new name, which its folder and its record now share, and the projects that
// listed it under either of its names list the new one. "Use the folder's name" is the
// same with the folder's own name as the new one.
export function renameInLibrary(data, kind, name, newName) {
  const items = data[kind] ?? [];
  const index = items.findIndex((entry) => entry?.name === name);
  // The record's old name is left to an item whose folder carries it.
  const before = index >= 0
    ? memberNames(items[index]).filter((member, position) => position === 0 || !items.some((entry) => entry?.name === member))
    : [name];
  if (index >= 0) {
    items[index] = withRecordNamed(items[index], newName);
  }
  if (kind === 'personen' || kind === 'orte') {
    for (const project of data.projekte ?? []) {
      const members = project?.[kind];
      if (Array.isArray(members) && members.some((member) => before.includes(member))) {
        project[kind] = [...new Set(members.map((member) => (before.includes(member) ? newName : member)))];
      }
    }
  }
  return index >= 0 ? items[index] : null;
}

export function removeFromLibrary(data, kind, name) {
  const items = data[kind] ?? [];
  const index = items.findIndex((entry) => entry?.name === name);
  if (index >= 0) {
    items.splice(index, 1);
  }
}
