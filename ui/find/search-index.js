// Finding items as the user types. The text of every item is folded once,
// when the library arrives, so a keystroke only runs substring tests over
// ready strings, also for ten thousand items. The prompts inside an item's
// images arrive later, read in the background, and are kept beside the index
// (ImageTexts). Pure: no DOM, runs under node.

import { foldText } from '../shared/fold-text.js';
import { generationFacts, itemMatchesGenerationTerms, splitGenerationTerms } from './generation-terms.js';
import { imagePromptTexts } from './image-texts.js';
import { itemsOfKind } from '../library/library-model.js';
import { parseSearchQuery } from './search-query.js';
import { searchTermHandlers } from './search-terms.js';

export { foldText } from '../shared/fold-text.js';
export { ImageTexts, imagePromptTexts } from './image-texts.js';

const KINDS = Object.freeze(['personen', 'orte', 'projekte']);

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

function foldedAll(list) {
  return list.map((text) => foldText(text));
}

// An item's folded texts; kept in folded (a WeakMap by item) for as long as the item object
// is not changed in place, and used again while its related names stay the same.
function foldedItem(item, relatedNames, folded) {
  const relatedKey = relatedNames.join('\n');
  const kept = folded?.get(item);
  if (kept && kept.relatedKey === relatedKey) {
    return kept;
  }
  const tags = foldedAll(namesOf(item?.tags)).map((tag) => tag.trim());
  const related = foldedAll(relatedNames);
  const entry = {
    relatedKey,
    tags,
    related,
    haystack: haystack([item?.name, item?.recordName, item?.shortPrompt, related.join('\n'), tags.join('\n')]),
  };
  if (folded && item !== null && typeof item === 'object') {
    folded.set(item, entry);
  }
  return entry;
}

function kindIndex(kind, items, related, imageTexts, facts, folded) {
  const entries = items.map((item) => foldedItem(item, related(item), folded));
  return Object.freeze({
    kind,
    items,
    haystacks: entries.map((entry) => entry.haystack),
    tags: entries.map((entry) => entry.tags),
    related: entries.map((entry) => entry.related),
    imageTexts,
    facts,
  });
}

// Per kind, the items in their given order and beside each its folded text:
// name, short prompt and tags, plus the names of the projects a character or
// location belongs to, or a project's members; and the prompts found in the
// items' images, from imageTexts as they arrive. With folded (a WeakMap), the
// texts of items seen before are taken from it rather than folded again.
export function buildSearchIndex(data, { imageTexts = imagePromptTexts, facts = generationFacts, folded = null } = {}) {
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
    index[kind] = kindIndex(kind, itemsOfKind(data, kind), related, imageTexts, facts, folded);
  }
  return Object.freeze(index);
}

// The word numbers of an index's items by position, looked up again only when
// the image texts have changed since.
const imageWordsByIndex = new WeakMap();

function imageWordsOf(kindIndex) {
  const imageTexts = kindIndex?.imageTexts;
  if (!imageTexts) {
    return null;
  }
  const kept = imageWordsByIndex.get(kindIndex);
  if (kept?.version === imageTexts.version) {
    return kept.wordIds;
  }
  const wordIds = kindIndex.items.map((item) => imageTexts.wordIds(kindIndex.kind, item?.name));
  imageWordsByIndex.set(kindIndex, { version: imageTexts.version, wordIds });
  return wordIds;
}

function holdsMarkedWord(wordIds, marks) {
  for (let index = 0; index < wordIds.length; index += 1) {
    if (marks[wordIds[index]] === 1) {
      return true;
    }
  }
  return false;
}

// A query's parts as a keystroke tests them: free words folded, each with the
// image words holding it; terms with their handler and context. A term
// without a value (typed so far: "tag:") asks for nothing yet; one whose key
// has no handler is a free word of its raw text.
function compileQuery(kindIndex, query) {
  const { words, terms } = parseSearchQuery(query);
  const freeWords = words.map((word) => ({ folded: foldText(word.value), negated: word.negated }));
  const checks = [];
  for (const term of terms) {
    const handler = Object.hasOwn(searchTermHandlers, term.key) ? searchTermHandlers[term.key] : null;
    if (handler === null) {
      freeWords.push({ folded: foldText(term.raw), negated: term.negated });
    } else if (term.value.trim() !== '') {
      const folded = foldText(term.value.trim());
      const context = { kind: kindIndex.kind, index: kindIndex, position: 0, folded, number: Number(folded) };
      checks.push({ handler, term, context });
    }
  }
  return { words: freeWords.filter((word) => word.folded !== ''), checks };
}

// The items of one kind's index that hold every free word (in their own texts
// or in the prompts of their images), none of the negated ones, and meet every
// term, in the index's order; an empty query keeps them all. Terms such as
// model:juggernaut are taken out first and tested against the generation
// facts of the item's images.
export function matchItems(kindIndex, query) {
  const { terms: generationTerms, rest } = splitGenerationTerms(query);
  const found = matchWords(kindIndex, rest);
  if (generationTerms.length === 0) {
    return found;
  }
  const facts = kindIndex?.facts;
  return found.filter((item) => itemMatchesGenerationTerms(generationTerms, facts?.factsOf(kindIndex.kind, item?.name) ?? []));
}

function matchWords(kindIndex, query) {
  const items = kindIndex?.items ?? [];
  const { words, checks } = compileQuery(kindIndex, query);
  if (words.length === 0 && checks.length === 0) {
    return [...items];
  }
  const imageWords = words.length > 0 ? imageWordsOf(kindIndex) : null;
  const marks = imageWords ? words.map((word) => kindIndex.imageTexts.wordsHolding(word.folded)) : null;
  const found = [];
  for (let position = 0; position < items.length; position += 1) {
    const text = kindIndex.haystacks[position];
    let matches = true;
    for (let word = 0; matches && word < words.length; word += 1) {
      const holds =
        text.includes(words[word].folded) || (marks !== null && holdsMarkedWord(imageWords[position], marks[word]));
      matches = holds !== words[word].negated;
    }
    for (let check = 0; matches && check < checks.length; check += 1) {
      const { handler, term, context } = checks[check];
      context.position = position;
      matches = Boolean(handler(items[position], term, context)) !== term.negated;
    }
    if (matches) {
      found.push(items[position]);
    }
  }
  return found;
}
