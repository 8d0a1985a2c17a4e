// The selection of cards each tab holds (see selection.js), and the news that
// it changed: the grid marks its cards, the selection bar counts them.

import { createSelections } from './selection.js';
import { ITEM_KINDS, state } from '../state.js';

const selections = createSelections(ITEM_KINDS);
const listeners = new Set();

export function selectionOf(kind) {
  return selections[kind] ?? null;
}

export function currentSelection() {
  return selectionOf(state.currentTab) ?? selections.personen;
}

export function onSelectionChanged(listener) {
  listeners.add(listener);
}

export function selectionChanged() {
  for (const listener of listeners) {
    listener(currentSelection());
  }
}
