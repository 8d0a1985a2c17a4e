// The note over the cards of a library that holds nothing at all: a folder
// chosen as the library that is not laid out as one (a plain folder of images,
// say) would otherwise show only an empty grid, with no word of what the app
// looks for in it.

import { t } from '../i18n.js';
import { itemsOfKind } from '../library/library-model.js';
import { state } from '../state.js';

const KINDS = Object.freeze(['personen', 'orte', 'projekte']);

// Whether the scanned library has no character, location or project. Pure.
export function isEmptyLibrary(data) {
  return KINDS.every((kind) => itemsOfKind(data, kind).length === 0);
}

// The note's three lines, in the current language, naming the chosen folder.
export function emptyLibraryTexts(folder, translate) {
  return {
    title: translate('libraryEmptyTitle'),
    layout: translate('libraryEmptyLayout').replace('{folder}', folder ?? ''),
    next: translate('libraryEmptyNext'),
  };
}

export function showEmptyLibraryNote() {
  const note = document.getElementById('library-empty-note');
  if (!note) {
    return;
  }
  // While the rest of the library comes in, the counts of the whole say whether it is empty.
  const arriving = state.libraryArriving;
  const empty = !state.libraryLoading && (arriving
    ? KINDS.every((kind) => !(arriving.counts?.[kind] > 0))
    : isEmptyLibrary(state.data));
  note.classList.toggle('hidden', !empty);
  if (!empty) {
    return;
  }
  const texts = emptyLibraryTexts(state.rootFolder, t);
  note.querySelector('.library-empty-title').textContent = texts.title;
  note.querySelector('.library-empty-layout').textContent = texts.layout;
  note.querySelector('.library-empty-next').textContent = texts.next;
}
