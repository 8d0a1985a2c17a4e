// What each search term means: one handler per key, (item, term, context) →
// whether the item matches. context holds
//   kind      the tab's kind ("personen", "orte", "projekte")
//   index     the kind's search index (search-index.js), with per position
//             `tags` (folded) and `related` (folded project names of a
//             character or location, folded member names of a project)
//   position  the item's place in index.items
//   folded    the term's value folded (lower case, no accents)
//   number    the value read as a number (NaN when it is none)
// A term whose key has no handler is searched as a free word. Pure: no DOM,
// runs under node.

import { imageCount } from './sort-order.js';

// "no-voice", "ohne-stimme": the value after the prefix, negated.
const NEGATING_PREFIXES = Object.freeze(['no-', 'kein-', 'keine-', 'keinen-', 'ohne-', 'without-']);

const listLength = (list) => (Array.isArray(list) ? list.length : 0);

// What `has:` asks about, in English and German, each a test of the item.
const MEDIA_TESTS = Object.freeze({
  voice: (item) => listLength(item?.voiceFiles) > 0,
  hero: (item) => typeof item?.heroImage === 'string' && item.heroImage !== '',
  foundation: (item) => typeof item?.heroImage === 'string' && item.heroImage !== '',
  angles: (item) => listLength(item?.angles) > 0,
  shots: (item) => listLength(item?.shots) > 0,
  videos: (item) => listLength(item?.videos) > 0,
  images: (item) => imageCount(item) > 0,
  tags: (item) => listLength(item?.tags) > 0,
  rating: (item) => ratingOf(item) > 0,
  members: (item) => listLength(item?.personen) + listLength(item?.orte) > 0,
});

const MEDIA_ALIASES = Object.freeze({
  recording: 'voice',
  recordings: 'voice',
  stimme: 'voice',
  aufnahme: 'voice',
  hauptbild: 'hero',
  basis: 'foundation',
  blickwinkel: 'angles',
  aufnahmen: 'shots',
  bilder: 'images',
  schlagworte: 'tags',
  bewertung: 'rating',
  mitglieder: 'members',
  image: 'images',
  tag: 'tags',
  video: 'videos',
  angle: 'angles',
  shot: 'shots',
  member: 'members',
});

export function ratingOf(item) {
  const rating = item?.rating;
  return Number.isInteger(rating) && rating >= 0 && rating <= 5 ? rating : 0;
}

function compareNumber(actual, op, expected) {
  if (Number.isNaN(expected)) {
    return false;
  }
  switch (op) {
    case '>':
      return actual > expected;
    case '>=':
      return actual >= expected;
    case '<':
      return actual < expected;
    case '<=':
      return actual <= expected;
    default:
      return actual === expected;
  }
}

function mediaTest(folded) {
  for (const prefix of NEGATING_PREFIXES) {
    if (folded.startsWith(prefix)) {
      const test = mediaTest(folded.slice(prefix.length));
      return test && ((item) => !test(item));
    }
  }
  const name = MEDIA_ALIASES[folded] ?? folded;
  return Object.hasOwn(MEDIA_TESTS, name) ? MEDIA_TESTS[name] : null;
}

export const searchTermHandlers = {
  tag: (item, term, context) => context.index.tags[context.position].includes(context.folded),
  rating: (item, term, context) => compareNumber(ratingOf(item), term.op, context.number),
  in: (item, term, context) => context.index.related[context.position].includes(context.folded),
  has: (item, term, context) => {
    context.mediaTest ??= mediaTest(context.folded) ?? (() => false);
    return context.mediaTest(item);
  },
  images: (item, term, context) => compareNumber(imageCount(item), term.op, context.number),
};

// The keys the field's help lists, and the filter row writes.
export const SEARCH_TERM_KEYS = Object.freeze(Object.keys(searchTermHandlers));
