// Comparing names as the language sorts them ("Item 2" before "Item 10"),
// fast enough to sort ten thousand names while the user waits for a menu.
// Pure: no DOM, runs under node.
//
// Asking the collator costs about a microsecond per comparison. Most pairs of
// names are decided where they first differ by two plain letters or two
// numbers, a blank against a letter or digit, or where one name ends and the
// other goes on, and there the collator's answer is known without asking it:
// the same text before that point weighs the same, and letters of different
// base (or numbers of different value, or a blank against a letter) differ at
// the first level, which decides. Everything else goes to the collator. This
// holds for English and German, which sort a to z like the default order; a
// language with letters of its own (Danish "aa", Lithuanian "y") always asks
// the collator.

const LANGUAGES_WITH_PLAIN_LETTERS = new Set(['en', 'de', 'und']);

const BLANK = 32;

function isDigit(code) {
  return code >= 48 && code <= 57;
}

// Lower case of an ASCII letter, else -1.
function asciiLetter(code) {
  if (code >= 97 && code <= 122) {
    return code;
  }
  if (code >= 65 && code <= 90) {
    return code + 32;
  }
  return -1;
}

function runEnd(text, from) {
  let end = from;
  while (end < text.length && isDigit(text.charCodeAt(end))) {
    end += 1;
  }
  return end;
}

function firstNonZero(text, from, end) {
  let position = from;
  while (position < end && text.charCodeAt(position) === 48) {
    position += 1;
  }
  return position;
}

// The order of the numbers whose digits differ first at `index` (the text
// before it is the same in both), or 0 when they are equal in value: leading
// zeros then decide at a later level.
function compareNumbersAt(a, b, index) {
  let start = index;
  while (start > 0 && isDigit(a.charCodeAt(start - 1))) {
    start -= 1;
  }
  const endA = runEnd(a, index);
  const endB = runEnd(b, index);
  const fromA = firstNonZero(a, start, endA);
  const fromB = firstNonZero(b, start, endB);
  if (endA - fromA !== endB - fromB) {
    return endA - fromA - (endB - fromB);
  }
  for (let offset = 0; offset < endA - fromA; offset += 1) {
    const difference = a.charCodeAt(fromA + offset) - b.charCodeAt(fromB + offset);
    if (difference !== 0) {
      return difference;
    }
  }
  return 0;
}

// One name is the start of the other, which goes on at index: the longer comes later when
// it goes on with a letter or a blank, or with digits that make the number there larger.
function prefixDifference(a, b, index) {
  if (a.length === b.length) {
    return null;
  }
  const longer = a.length > b.length ? a : b;
  const next = longer.charCodeAt(index);
  let order = 0;
  if (asciiLetter(next) >= 0 || next === BLANK) {
    order = a === longer ? 1 : -1;
  } else if (isDigit(next)) {
    order = compareNumbersAt(a, b, index);
  }
  return order === 0 ? null : order;
}

// One name has a blank at index where the other has a letter or digit: the blank weighs less,
// unless a digit there goes on a number both names hold, which the numbers then decide.
function blankDifference(a, b, index) {
  const blankInA = a.charCodeAt(index) === BLANK;
  const other = blankInA ? b.charCodeAt(index) : a.charCodeAt(index);
  const inNumber = index > 0 && isDigit(a.charCodeAt(index - 1));
  if (asciiLetter(other) >= 0 || (isDigit(other) && !inNumber)) {
    return blankInA ? -1 : 1;
  }
  if (isDigit(other)) {
    const order = compareNumbersAt(a, b, index);
    return order === 0 ? null : order;
  }
  return null;
}

// Negative, zero or positive as `collator.compare(a, b)` would answer, or
// null when only the collator can tell.
export function plainDifference(a, b) {
  const length = Math.min(a.length, b.length);
  let index = 0;
  while (index < length && a.charCodeAt(index) === b.charCodeAt(index)) {
    index += 1;
  }
  if (index === length) {
    return prefixDifference(a, b, index);
  }
  const codeA = a.charCodeAt(index);
  const codeB = b.charCodeAt(index);
  const letterA = asciiLetter(codeA);
  const letterB = asciiLetter(codeB);
  if (letterA >= 0 && letterB >= 0) {
    return letterA === letterB ? null : letterA - letterB;
  }
  if (isDigit(codeA) && isDigit(codeB)) {
    const order = compareNumbersAt(a, b, index);
    return order === 0 ? null : order;
  }
  if (codeA === BLANK || codeB === BLANK) {
    return blankDifference(a, b, index);
  }
  return null;
}

// A compare function equal in sign to the collator's, given a numeric collator.
export function nameComparison(collator) {
  const language = collator.resolvedOptions().locale.split('-')[0];
  if (!LANGUAGES_WITH_PLAIN_LETTERS.has(language) || !collator.resolvedOptions().numeric) {
    return (a, b) => collator.compare(a, b);
  }
  return (a, b) => plainDifference(a, b) ?? collator.compare(a, b);
}
