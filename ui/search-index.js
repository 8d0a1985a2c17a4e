// Finding items as the user types. The text of every item is folded once,
// when the library arrives, so a keystroke only runs substring tests over
// ready strings, also for ten thousand items. Pure: no DOM, runs under node.

import { itemsOfKind } from './library-model.js';

const KINDS = Object.freeze(['personen', 'orte', 'projekte']);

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

// Lower case, accents dropped: "Éclair", "eclair" and "ECLAIR" fold alike,
// "Straße" like "strasse".
export function foldText(text) {
  if (text === null || text === undefined) {
    return '';
  }
  return String(text).toLowerCase().replace(NON_ASCII_RUN, foldRun);
}

function queryTerms(query) {
  return foldText(query).split(/\s+/u).filter((term) => term !== '');
}

function namesOf(list) {
  return Array.isArray(list) ? list.filter((name) => typeof name === 'string') : [];
}

// Project names by member name, for one member list ("personen" or "orte");
// membership is the exact name, as the detail view counts it.
function projectsByMember(projects, memberKey) {
  const byMember = new Map();
  for (const project of projects) {
    for (const member of new Set(namesOf(project?.[memberKey]))) {
      const names = byMember.get(member) ?? [];
      names.push(project.name);
      byMember.set(member, names);
    }
  }
  return byMember;
}

// Fields are joined with a line break: terms hold no white space, so a term
// never matches across the end of one field and the start of the next.
function haystack(fields) {
  return foldText(fields.filter((field) => field !== null && field !== undefined).join('\n'));
}

function kindIndex(items, related) {
  return Object.freeze({
    items,
    haystacks: items.map((item) => haystack([item?.name, item?.shortPrompt, ...related(item)])),
  });
}

// Per kind, the items in their given order and beside each its folded text:
// name and short prompt, plus the names of the projects a character or
// location belongs to, or a project's members.
export function buildSearchIndex(data) {
  const projects = itemsOfKind(data, 'projekte');
  const projectsOf = {
    personen: projectsByMember(projects, 'personen'),
    orte: projectsByMember(projects, 'orte'),
  };
  const index = {};
  for (const kind of KINDS) {
    const related =
      kind === 'projekte'
        ? (project) => [...namesOf(project?.personen), ...namesOf(project?.orte)]
        : (item) => projectsOf[kind].get(item?.name) ?? [];
    index[kind] = kindIndex(itemsOfKind(data, kind), related);
  }
  return Object.freeze(index);
}

// The items of one kind's index that hold every word of the query, in the
// index's order; an empty query keeps them all.
export function matchItems(kindIndex, query) {
  const items = kindIndex?.items ?? [];
  const terms = queryTerms(query);
  if (terms.length === 0) {
    return [...items];
  }
  const found = [];
  for (let position = 0; position < items.length; position += 1) {
    const text = kindIndex.haystacks[position];
    if (terms.every((term) => text.includes(term))) {
      found.push(items[position]);
    }
  }
  return found;
}
