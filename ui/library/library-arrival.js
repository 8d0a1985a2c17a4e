// What waits for the whole library while start-up still brings in its rest after the first
// cards (state.libraryArriving): work over every item, such as selecting all cards.

import { state } from '../state.js';

const waiting = [];

// Runs then at once, or once the library is whole.
export function whenLibraryWhole(then) {
  if (state.libraryArriving) {
    waiting.push(then);
  } else {
    then();
  }
}

export function runWaitingForWholeLibrary() {
  for (const then of waiting.splice(0)) {
    then();
  }
}
