// Finding items as the user types. The text of every item is folded once,
// when the library arrives, so a keystroke only runs substring tests over
// ready strings, also for ten thousand items. The prompts inside an item's
// images arrive later, read in the background, and are kept beside the index
// (ImageTexts). Pure: no DOM, runs under node.

import { foldText } from './fold-text.js';
import { generationFacts, itemMatchesGenerationTerms, splitGenerationTerms } from './generation-terms.js';
import { imagePromptTexts } from './image-texts.js';
import { itemsOfKind } from './library-model.js';

export { foldText } from './fold-text.js';
export { ImageTexts, imagePromptTexts } from './image-texts.js';

const KINDS = Object.freeze(['personen', 'orte', 'projekte']);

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

function kindIndex(kind, items, related, imageTexts, facts) {
  return Object.freeze({
    kind,
    items,
    haystacks: items.map((item) => haystack([item?.name, item?.recordName, item?.shortPrompt, ...related(item)])),
    imageTexts,
    facts,
  });
}

// Per kind, the items in their given order and beside each its folded text:
// name and short prompt, plus the names of the projects a character or
// location belongs to, or a project's members; and the prompts found in the
// items' images, from imageTexts as they arrive.
export function buildSearchIndex(data, { imageTexts = imagePromptTexts, facts = generationFacts } = {}) {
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
    index[kind] = kindIndex(kind, itemsOfKind(data, kind), related, imageTexts, facts);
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

// The items of one kind's index that hold every word of the query, each word
// in its own texts or in the prompts of its images, in the index's order; an
// empty query keeps them all. Terms such as model:juggernaut are tested
// against the generation facts of the item's images.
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
  const terms = queryTerms(query);
  if (terms.length === 0) {
    return [...items];
  }
  const imageWords = imageWordsOf(kindIndex);
  const marks = imageWords ? terms.map((term) => kindIndex.imageTexts.wordsHolding(term)) : null;
  const found = [];
  for (let position = 0; position < items.length; position += 1) {
    const text = kindIndex.haystacks[position];
    let holdsAll = true;
    for (let term = 0; holdsAll && term < terms.length; term += 1) {
      holdsAll = text.includes(terms[term]) || (marks !== null && holdsMarkedWord(imageWords[position], marks[term]));
    }
    if (holdsAll) {
      found.push(items[position]);
    }
  }
  return found;
}
