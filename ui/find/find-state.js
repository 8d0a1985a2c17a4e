// What each tab is searched for and sorted by. The search lives only while the
// page does; the sort is remembered for the next start. Pure: storage is
// handed in (the web view's localStorage in the page, a map in the tests).

import { kindKey } from '../i18n.js';
import { DEFAULT_SORT_ORDER, isSortOrder } from './sort-order.js';
import { ITEM_KINDS } from '../state.js';

export const SORT_STORAGE_KEY = 'morvaleth-sort';

function readStoredSorts(storage) {
  try {
    const stored = JSON.parse(storage?.getItem(SORT_STORAGE_KEY) ?? 'null');
    return stored !== null && typeof stored === 'object' ? stored : {};
  } catch (error) {
    // A hand-edited or stale value only loses the remembered choice.
    console.warn('readStoredSorts: the remembered sort could not be read', error);
    return {};
  }
}

export function createFindState(storage) {
  const queries = Object.fromEntries(ITEM_KINDS.map((kind) => [kind, '']));
  const stored = readStoredSorts(storage);
  const sorts = Object.fromEntries(
    ITEM_KINDS.map((kind) => [kind, isSortOrder(stored[kind]) ? stored[kind] : DEFAULT_SORT_ORDER]),
  );

  function remember() {
    try {
      storage?.setItem(SORT_STORAGE_KEY, JSON.stringify(sorts));
    } catch (error) {
      // The choice still holds while the page runs.
      console.warn('createFindState: the sort could not be remembered', error);
    }
  }

  return {
    query: (kind) => queries[kind] ?? '',
    sort: (kind) => sorts[kind] ?? DEFAULT_SORT_ORDER,
    setQuery(kind, text) {
      if (Object.hasOwn(queries, kind)) {
        queries[kind] = String(text ?? '');
      }
    },
    setSort(kind, order) {
      if (Object.hasOwn(sorts, kind) && isSortOrder(order)) {
        sorts[kind] = order;
        remember();
      }
    },
  };
}

const numberFormats = new Map();

// The digit grouping of the page's own languages, written out: the first Intl.NumberFormat of
// a page costs V8 about a tenth of a second (its number data loads), and the first cards,
// each showing a count, would wait for it. Other languages still go through Intl.
const GROUP_SEPARATORS = Object.freeze({ en: ',', de: '.' });

function groupDigits(count, separator) {
  const digits = String(Math.abs(count));
  let grouped = '';
  for (let end = digits.length; end > 0; end -= 3) {
    const group = digits.slice(Math.max(0, end - 3), end);
    grouped = grouped === '' ? group : `${group}${separator}${grouped}`;
  }
  return count < 0 ? `-${grouped}` : grouped;
}

// "1,204" in English, "1.204" in German.
export function formatCount(count, language) {
  const separator = GROUP_SEPARATORS[language];
  if (separator !== undefined && Number.isSafeInteger(count)) {
    return groupDigits(count, separator);
  }
  if (!numberFormats.has(language)) {
    numberFormats.set(language, new Intl.NumberFormat(language));
  }
  return numberFormats.get(language).format(count);
}

// The line beside the search field: how many of the tab's items are shown,
// or nothing while no search is typed.
export function matchCountText(shown, total, query, language, translate) {
  if (String(query ?? '').trim() === '') {
    return '';
  }
  return translate('searchCount')
    .replace('{shown}', formatCount(shown, language))
    .replace('{total}', formatCount(total, language));
}

// "No characters match “x”": characters and locations through kindKey, projects
// with a text of their own.
export function noMatchText(kind, query, translate) {
  const key = kind === 'projekte' ? 'noMatchProject' : kindKey('noMatch', kind);
  return translate(key).replace('{query}', String(query ?? '').trim());
}
