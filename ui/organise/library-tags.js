// The tags a library uses, for the fields that offer them: each tag once (as
// folded text compares them), in the spelling met first, sorted for the
// language. Pure: no DOM, runs under node.

import { foldText } from '../shared/fold-text.js';

export function libraryTags(items, language) {
  const byFolded = new Map();
  for (const item of items) {
    for (const tag of Array.isArray(item?.tags) ? item.tags : []) {
      const folded = typeof tag === 'string' ? foldText(tag).trim() : '';
      if (folded !== '' && !byFolded.has(folded)) {
        byFolded.set(folded, tag);
      }
    }
  }
  const collator = new Intl.Collator(language, { sensitivity: 'base', numeric: true });
  return [...byFolded.values()].sort(collator.compare);
}

// How many items of a list carry each tag, by its first spelling: the filter row's counts.
export function tagCounts(items) {
  const counts = new Map();
  const spelling = new Map();
  for (const item of items) {
    const seen = new Set();
    for (const tag of Array.isArray(item?.tags) ? item.tags : []) {
      if (typeof tag !== 'string') {
        continue;
      }
      const folded = foldText(tag).trim();
      if (folded === '' || seen.has(folded)) {
        continue;
      }
      seen.add(folded);
      if (!spelling.has(folded)) {
        spelling.set(folded, tag);
      }
      counts.set(folded, (counts.get(folded) ?? 0) + 1);
    }
  }
  return [...counts].map(([folded, count]) => ({ tag: spelling.get(folded), count }));
}
