// The prompts read from the images of items, kept for search per kind and item
// name. They come a few hundred images at a time long after an index was built,
// and a rescan builds a new index while they stay valid: so they live apart
// from any one index, which finds them by the item's name. Pure: no DOM, runs
// under node.
//
// A query word holds no white space, so it is found in a prompt exactly when
// it is found in one of the prompt's words. Each distinct word of all prompts
// is therefore folded and kept once, and an item keeps only the numbers of its
// words: the prompts of a library repeat the same few thousand words, so a
// query word is tested against those few thousand instead of megabytes of
// prompts, and an item is then a short list of numbers to look up.

import { foldText } from '../shared/fold-text.js';

const WHITE_SPACE = /\s+/u;
const NO_WORDS = Object.freeze(new Uint32Array(0));
// Matches of recent query words, so that typing one more letter only tests the
// words that matched before it.
const TERMS_KEPT = 64;

export class ImageTexts {
  constructor() {
    this.version = 0;
    this.clear();
  }

  clear() {
    this.words = [];
    this.idsByWord = new Map();
    // The same word as written in prompts ("Straße,") needs folding only once.
    this.idsByToken = new Map();
    this.byKind = new Map();
    this.termMatches = new Map();
    this.version += 1;
  }

  wordId(token) {
    let id = this.idsByToken.get(token);
    if (id === undefined) {
      const word = foldText(token);
      id = this.idsByWord.get(word);
      if (id === undefined) {
        id = this.words.length;
        this.words.push(word);
        this.idsByWord.set(word, id);
      }
      this.idsByToken.set(token, id);
    }
    return id;
  }

  // The prompts of all images of one item, replacing what it had.
  set(kind, name, prompts) {
    const ids = new Set();
    for (const prompt of prompts) {
      for (const token of String(prompt).split(WHITE_SPACE)) {
        if (token !== '') {
          ids.add(this.wordId(token));
        }
      }
    }
    let byName = this.byKind.get(kind);
    if (!byName) {
      byName = new Map();
      this.byKind.set(kind, byName);
    }
    const wordIds = Uint32Array.from(ids).sort();
    if (!sameIds(byName.get(name) ?? NO_WORDS, wordIds)) {
      byName.set(name, wordIds);
      this.version += 1;
    }
  }

  // The numbers of an item's words, NO_WORDS when none were read.
  wordIds(kind, name) {
    return this.byKind.get(kind)?.get(name) ?? NO_WORDS;
  }

  // The folded words of an item's prompts.
  wordsOf(kind, name) {
    return Array.from(this.wordIds(kind, name), (id) => this.words[id]);
  }

  // Which words hold a folded query word: a mark per word number.
  wordsHolding(term) {
    const kept = this.termMatches.get(term);
    if (kept?.wordCount === this.words.length) {
      return kept.marks;
    }
    const candidates = this.narrowestKeptMatch(term);
    const marks = new Uint8Array(this.words.length);
    const matching = [];
    const test = (id) => {
      if (this.words[id].includes(term)) {
        marks[id] = 1;
        matching.push(id);
      }
    };
    if (candidates) {
      candidates.forEach(test);
    } else {
      for (let id = 0; id < this.words.length; id += 1) {
        test(id);
      }
    }
    if (this.termMatches.size >= TERMS_KEPT) {
      this.termMatches.clear();
    }
    this.termMatches.set(term, { wordCount: this.words.length, marks, matching });
    return marks;
  }

  // A word holding the term holds every part of it: the fewest words that
  // matched a part of it before, while no word has been added since.
  narrowestKeptMatch(term) {
    let narrowest = null;
    for (const [keptTerm, kept] of this.termMatches) {
      if (kept.wordCount === this.words.length && term.includes(keptTerm)
          && (narrowest === null || kept.matching.length < narrowest.length)) {
        narrowest = kept.matching;
      }
    }
    return narrowest;
  }
}

function sameIds(left, right) {
  if (left.length !== right.length) {
    return false;
  }
  for (let index = 0; index < left.length; index += 1) {
    if (left[index] !== right[index]) {
      return false;
    }
  }
  return true;
}

// The page's one set of image texts, which every search index consults unless
// given another.
export const imagePromptTexts = new ImageTexts();
