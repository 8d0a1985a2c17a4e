import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { holdsSearchTerm, parseSearchQuery, toggleSearchTerm } from '../../ui/find/search-query.js';
import { buildSearchIndex, matchItems } from '../../ui/find/search-index.js';

// Terms written short: [key, op, value, negated].
function parsed(query) {
  const { words, terms } = parseSearchQuery(query);
  return {
    words: words.map((word) => (word.negated ? `-${word.value}` : word.value)),
    terms: terms.map((term) => [term.key, term.op, term.value, term.negated]),
  };
}

describe('reading the search language', () => {
  const cases = [
    // [query, words, terms, why]
    ['villain', ['villain'], [], 'a free word'],
    ['tag:villain rating:>=4', [], [['tag', ':', 'villain', false], ['rating', '>=', '4', false]], 'two terms'],
    ['images:>10 images<3 rating=5', [], [['images', '>', '10', false], ['images', '<', '3', false], ['rating', '=', '5', false]], 'operators with and without the colon'],
    ['rating:<=2 rating:<1 rating:=0', [], [['rating', '<=', '2', false], ['rating', '<', '1', false], ['rating', '=', '0', false]], 'the other comparisons'],
    ['in:"Night Run" red', ['red'], [['in', ':', 'Night Run', false]], 'a quoted value keeps its blank'],
    ['"Night Run"', ['Night Run'], [], 'a quoted phrase is one word'],
    ['tag:"sci fi"x', [], [['tag', ':', 'sci fix', false]], 'text after the closing quote joins the value'],
    ['tag:"open to the end', [], [['tag', ':', 'open to the end', false]], 'an unclosed quote runs to the end'],
    ['"tag:villain"', ['tag:villain'], [], 'a quoted term is a plain word'],
    ['-has:voice -villain', ['-villain'], [['has', ':', 'voice', true]], 'a leading minus negates terms and words'],
    ['"-villain"', ['-villain'], [], 'a quoted minus is part of the word'],
    ['- ""', [], [], 'a lone minus and empty quotes are nothing'],
    ['TAG:Villain', [], [['tag', ':', 'Villain', false]], 'keys are lower case, values as typed'],
    ['tag:', [], [['tag', ':', '', false]], 'a term still being typed has no value'],
    ['Mr:Smith', [], [['mr', ':', 'Smith', false]], 'any key reads as a term; the matcher decides what it means'],
    ['12:30', ['12:30'], [], 'a key starts with a letter'],
    ['schlagwort:Böse bewertung:>=4', [], [['tag', ':', 'Böse', false], ['rating', '>=', '4', false]], 'German keys'],
    ['hat:stimme bilder:>10', [], [['has', ':', 'stimme', false], ['images', '>', '10', false]], 'more German keys'],
    ['in:„Nacht Lauf“ „Roter Mantel“', ['Roter Mantel'], [['in', ':', 'Nacht Lauf', false]], 'German quotation marks'],
    ['in:“Night Run” «Rot Blau»', ['Rot Blau'], [['in', ':', 'Night Run', false]], 'curly and angle quotes'],
    ['  a\tb\n', ['a', 'b'], [], 'any white space separates'],
  ];
  for (const [query, words, terms, why] of cases) {
    test(`${JSON.stringify(query)}: ${why}`, () => {
      assert.deepEqual(parsed(query), { words, terms });
    });
  }
});

describe('filters written into the field', () => {
  const cases = [
    // [query, term, result, why]
    ['', { key: 'tag', value: 'villain' }, 'tag:villain', 'added to an empty field'],
    ['red', { key: 'tag', value: 'sci fi' }, 'red tag:"sci fi"', 'quoted when it holds a blank'],
    ['red tag:"sci fi" blue', { key: 'tag', value: 'sci fi' }, 'red blue', 'taken out when there'],
    ['rating:>=4', { key: 'rating', op: '>=', value: '4' }, '', 'an operator term taken out'],
    ['bewertung:>=4', { key: 'rating', op: '>=', value: '4' }, '', 'also when typed in German'],
    ['"Night Run" x', { key: 'has', value: 'no-hero' }, '"Night Run" x has:no-hero', 'phrases stay quoted'],
  ];
  for (const [query, term, result, why] of cases) {
    test(`${JSON.stringify(query)} + ${JSON.stringify(term)}: ${why}`, () => {
      assert.equal(toggleSearchTerm(query, term), result);
      assert.equal(holdsSearchTerm(result, term), !holdsSearchTerm(query, term));
    });
  }
});

const LIBRARY = {
  personen: [
    { name: 'Vex', shortPrompt: 'cloak', tags: ['Villain', 'Sci Fi'], rating: 5, heroImage: 'a', foundation: ['b'], angles: [], shots: ['c', 'd'], voiceFiles: ['v'] },
    { name: 'Ann', shortPrompt: '', tags: ['hero'], rating: 3, heroImage: null, angles: ['x'], shots: [], voiceFiles: [] },
    { name: 'Böse Bea', shortPrompt: '', tags: ['Bösewicht'], heroImage: 'h' },
    { name: 'Mr:Smith', shortPrompt: 'plain', rating: 9 },
  ],
  orte: [],
  projekte: [
    { name: 'Night Run', personen: ['Vex', 'Ann'], orte: [], tags: ['noir'], rating: 4, shots: [] },
    { name: 'Day', personen: [], orte: [], shots: ['s'] },
  ],
};

describe('matching terms', () => {
  const index = buildSearchIndex(LIBRARY);
  const cases = [
    // [kind, query, names, why]
    ['personen', 'villain', ['Vex'], 'tags are searched as words'],
    ['personen', 'tag:villain', ['Vex'], 'a tag, case aside'],
    ['personen', 'tag:vill', [], 'a tag term wants the whole tag'],
    ['personen', 'tag:"sci fi"', ['Vex'], 'a tag with a blank'],
    ['personen', 'tag:bosewicht', ['Böse Bea'], 'accents aside'],
    ['personen', '-tag:villain', ['Ann', 'Böse Bea', 'Mr:Smith'], 'negated'],
    ['personen', 'rating:>=4', ['Vex'], 'at least a rating'],
    ['personen', 'rating:0', ['Böse Bea', 'Mr:Smith'], 'unrated, and a rating out of range, count as 0'],
    ['personen', 'rating:<5', ['Ann', 'Böse Bea', 'Mr:Smith'], 'below a rating'],
    ['personen', 'rating:many', [], 'a value that is no number matches nothing'],
    ['personen', 'in:"night run"', ['Vex', 'Ann'], 'in a project'],
    ['personen', 'in:„Night Run“ -has:voice', ['Ann'], 'and without recordings'],
    ['personen', 'has:voice', ['Vex'], 'with recordings'],
    ['personen', 'has:no-hero', ['Ann', 'Mr:Smith'], 'without a hero image'],
    ['personen', 'hat:kein-hauptbild', ['Ann', 'Mr:Smith'], 'the same in German'],
    ['personen', 'has:nonsense', [], 'an unknown medium matches nothing'],
    ['personen', 'images:>2', ['Vex'], 'more images than'],
    ['personen', 'bilder:0', ['Mr:Smith'], 'no image at all'],
    ['personen', 'Mr:Smith', ['Mr:Smith'], 'an unknown key is a word, so a name with a colon is found'],
    ['personen', 'tag:', ['Vex', 'Ann', 'Böse Bea', 'Mr:Smith'], 'a term still being typed filters nothing'],
    ['personen', 'cloak tag:villain rating:5 has:voice images:>=4 in:"Night Run"', ['Vex'], 'all together'],
    ['projekte', 'tag:noir rating:4', ['Night Run'], 'projects have tags and ratings too'],
    ['projekte', 'in:vex', ['Night Run'], 'a project is matched by its members'],
    ['projekte', 'has:shots', ['Day'], 'a project with shots'],
  ];
  for (const [kind, query, expected, why] of cases) {
    test(`${kind} ${JSON.stringify(query)}: ${why}`, () => {
      assert.deepEqual(
        matchItems(index[kind], query).map((item) => item.name),
        expected,
      );
    });
  }
});
