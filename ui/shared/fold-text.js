// Text folded for search: lower case, accents dropped, so a query matches
// however either side wrote its letters. Pure: no DOM, runs under node.

// Letters that carry their difference in the letter itself, not in a
// combining mark, so NFD alone would keep them apart from their plain form.
const LETTER_FOLDS = Object.freeze({
  ß: 'ss',
  æ: 'ae',
  œ: 'oe',
  ø: 'o',
  ł: 'l',
  đ: 'd',
  ð: 'd',
  þ: 'th',
  ı: 'i',
});
const FOLDED_LETTERS = new RegExp(`[${Object.keys(LETTER_FOLDS).join('')}]`, 'gu');
const COMBINING_MARKS = /\p{M}/gu;
const NON_ASCII_RUN = /[^\x00-\x7f]+/g;

// Library texts are mostly ASCII with a few accented letters, and the same
// few runs of other characters come back again and again: each run is folded
// once. Normalising whole texts instead made the index of a large library
// many times slower to build.
const foldedRuns = new Map();
const FOLDED_RUNS_KEPT = 50000;

function foldRun(run) {
  let folded = foldedRuns.get(run);
  if (folded === undefined) {
    folded = run
      .normalize('NFD')
      .replace(COMBINING_MARKS, '')
      .replace(FOLDED_LETTERS, (letter) => LETTER_FOLDS[letter]);
    if (foldedRuns.size >= FOLDED_RUNS_KEPT) {
      foldedRuns.clear();
    }
    foldedRuns.set(run, folded);
  }
  return folded;
}

// "Éclair", "eclair" and "ECLAIR" fold alike, "Straße" like "strasse".
export function foldText(text) {
  if (text === null || text === undefined) {
    return '';
  }
  return String(text).toLowerCase().replace(NON_ASCII_RUN, foldRun);
}

