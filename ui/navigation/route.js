// The view written into the address's hash, so Back, Forward, a reload and a
// bookmark return to the same place:
//
//   #/characters                    the characters tab
//   #/characters/<name>/<section>   a character's detail view on a section
//   #/locations/<name>/<section>    the same for a location (no voice section)
//   #/projects/<name>               a project's view
//   #/characters?q=tag:villain      a tab's cards with its search (any tab)
//
// The name is one percent-encoded segment, so any name (with "/", "%", "#",
// blanks or non-ASCII letters) comes back as it was. Whatever does not read as
// one of these is the default view. Pure: no DOM, runs under node.

import { DETAIL_SECTIONS } from '../library/library-model.js';

const TAB_SEGMENTS = Object.freeze({ personen: 'characters', orte: 'locations', projekte: 'projects' });
const TABS_BY_SEGMENT = Object.freeze({ characters: 'personen', locations: 'orte', projects: 'projekte' });

export const DEFAULT_SECTION = 'foundation';

export const DEFAULT_ROUTE = Object.freeze({ tab: 'personen', item: null, section: null });

function sectionsOf(tab) {
  return tab === 'personen' ? DETAIL_SECTIONS : DETAIL_SECTIONS.filter((section) => section !== 'voice');
}

// Names come from the scan and are valid text; a lone surrogate would still
// make encodeURIComponent throw, so it is replaced rather than lost.
function wellFormed(text) {
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/gu, '\uFFFD');
}

function decodeSegment(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

function route(tab, item = null, section = null) {
  return Object.freeze({ tab, item, section });
}

// The search a tab's address carries: "q=" up to the next "&".
function queryOf(search) {
  const part = search.split('&').find((parameter) => parameter.startsWith('q='));
  const query = part === undefined ? null : decodeSegment(part.slice(2));
  return query === null || query.trim() === '' ? '' : query;
}

// The search as the address shows it: encoded, but with the operators of the
// search language left readable ("tag:villain%20rating:>=4").
function encodeQuery(query) {
  return encodeURIComponent(wellFormed(query)).replace(/%3A|%3C|%3D|%3E/gu, (code) => decodeURIComponent(code));
}

// { tab, item, section }: tab an item kind; item a name or null (the tab's
// cards); section a detail section for a character or location, else null.
// A tab's cards with a search also hold query, the search's text.
export function parseRoute(hash) {
  const full = String(hash ?? '').replace(/^#/u, '');
  const questionMark = full.indexOf('?');
  const text = questionMark < 0 ? full : full.slice(0, questionMark);
  if (!text.startsWith('/')) {
    return DEFAULT_ROUTE;
  }
  const segments = text.slice(1).split('/');
  const tab = Object.hasOwn(TABS_BY_SEGMENT, segments[0]) ? TABS_BY_SEGMENT[segments[0]] : null;
  if (!tab || segments.length > 3) {
    return DEFAULT_ROUTE;
  }
  if (segments.length === 1 || (segments.length === 2 && segments[1] === '')) {
    const query = questionMark < 0 ? '' : queryOf(full.slice(questionMark + 1));
    return query === '' ? route(tab) : Object.freeze({ tab, item: null, section: null, query });
  }
  const item = decodeSegment(segments[1]);
  if (item === null || item === '') {
    return DEFAULT_ROUTE;
  }
  if (tab === 'projekte') {
    return segments.length === 2 ? route(tab, item) : DEFAULT_ROUTE;
  }
  const section = segments.length === 3 ? segments[2] : DEFAULT_SECTION;
  return sectionsOf(tab).includes(section) ? route(tab, item, section) : DEFAULT_ROUTE;
}

// The hash for a view, starting with "#"; an unknown tab gives the default.
export function formatRoute({ tab, item = null, section = null, query = '' } = {}) {
  if (!Object.hasOwn(TAB_SEGMENTS, tab)) {
    return formatRoute(DEFAULT_ROUTE);
  }
  const base = `#/${TAB_SEGMENTS[tab]}`;
  if (typeof item !== 'string' || item === '') {
    return typeof query === 'string' && query.trim() !== '' ? `${base}?q=${encodeQuery(query)}` : base;
  }
  const itemPart = `${base}/${encodeURIComponent(wellFormed(item))}`;
  if (tab === 'projekte') {
    return itemPart;
  }
  const shown = sectionsOf(tab).includes(section) ? section : DEFAULT_SECTION;
  return `${itemPart}/${shown}`;
}

export function sameRoute(a, b) {
  return samePlace(a, b) && (a?.query ?? '') === (b?.query ?? '');
}

// The same view, whatever its search.
export function samePlace(a, b) {
  return a?.tab === b?.tab && (a?.item ?? null) === (b?.item ?? null) && (a?.section ?? null) === (b?.section ?? null);
}
