// Filters to click above the cards: the tab's tags with their counts, ratings,
// media present or missing, and project membership. A filter is a search term
// written into the search field (or taken out of it), so the field, the
// filters and the address are one thing.

import { formatCount } from './find-state.js';
import { currentLanguage, t } from '../i18n.js';
import { itemsOfKind } from '../library/library-model.js';
import { tagCounts } from '../organise/library-tags.js';
import { holdsSearchTerm, toggleSearchTerm } from './search-query.js';
import { state } from '../state.js';
import { findState, libraryReading } from './visible-items.js';

const byId = (id) => document.getElementById(id);

// The most used tags shown as filters; the field takes any other.
const SHOWN_TAGS = 16;

const MEDIA_FILTERS = Object.freeze({
  personen: [
    { key: 'has', value: 'voice', label: 'filterWithVoice' },
    { key: 'has', value: 'no-hero', label: 'filterNoHero' },
    { key: 'has', value: 'shots', label: 'filterWithShots' },
    { key: 'has', value: 'no-shots', label: 'filterNoShots' },
  ],
  orte: [
    { key: 'has', value: 'no-hero', label: 'filterNoHero' },
    { key: 'has', value: 'shots', label: 'filterWithShots' },
    { key: 'has', value: 'no-shots', label: 'filterNoShots' },
  ],
  projekte: [
    { key: 'has', value: 'shots', label: 'filterWithShots' },
    { key: 'has', value: 'videos', label: 'filterWithVideos' },
    { key: 'has', value: 'no-members', label: 'filterNoMembers' },
  ],
});

const RATING_FILTERS = Object.freeze([
  { key: 'rating', op: '>=', value: '4', text: '★4+' },
  { key: 'rating', op: '=', value: '5', text: '★5' },
  { key: 'rating', value: '0', label: 'filterUnrated' },
]);

// Tag counts per tab, made once per reading of the library.
let counted = { reading: null, tab: null, tags: [] };

function tagsOfTab(tab) {
  const reading = libraryReading();
  if (counted.reading !== reading || counted.tab !== tab) {
    const collator = new Intl.Collator(currentLanguage, { sensitivity: 'base', numeric: true });
    const tags = tagCounts(itemsOfKind(state.data, tab))
      .sort((a, b) => b.count - a.count || collator.compare(a.tag, b.tag))
      .slice(0, SHOWN_TAGS);
    counted = { reading, tab, tags };
  }
  return counted.tags;
}

function filterButton(term, text, query, count = null) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'filter-chip';
  button.dataset.term = JSON.stringify(term);
  button.setAttribute('aria-pressed', String(holdsSearchTerm(query, term)));
  button.textContent = text;
  if (count !== null) {
    const counter = document.createElement('span');
    counter.className = 'filter-count';
    counter.textContent = formatCount(count, currentLanguage);
    button.append(' ', counter);
  }
  return button;
}

function group(labelKey, buttons) {
  const element = document.createElement('div');
  element.className = 'filter-group';
  element.setAttribute('role', 'group');
  const label = document.createElement('span');
  label.className = 'filter-label';
  label.textContent = t(labelKey);
  label.id = `filter-label-${labelKey}`;
  element.setAttribute('aria-labelledby', label.id);
  element.append(label, ...buttons);
  return element;
}

function projectChooser(tab, query) {
  const select = document.createElement('select');
  select.className = 'filter-projects';
  select.setAttribute('aria-label', t('filterInProject'));
  const none = document.createElement('option');
  none.value = '';
  none.textContent = t('filterInProject');
  select.append(none);
  const collator = new Intl.Collator(currentLanguage, { sensitivity: 'base', numeric: true });
  const names = itemsOfKind(state.data, 'projekte').map((project) => project.name).sort(collator.compare);
  for (const name of names) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    option.selected = holdsSearchTerm(query, { key: 'in', value: name });
    select.append(option);
  }
  return select;
}

// Draws the row for the shown tab and query, while it is open.
export function showFilterRow() {
  const row = byId('filter-row');
  if (!row || row.classList.contains('hidden')) {
    return;
  }
  const tab = state.currentTab;
  const query = findState.query(tab);
  const groups = [];
  const tags = tagsOfTab(tab);
  if (tags.length > 0) {
    groups.push(group('tagsLabel', tags.map(({ tag, count }) => filterButton({ key: 'tag', value: tag }, tag, query, count))));
  }
  groups.push(
    group('ratingLabel', RATING_FILTERS.map(({ label, text, ...term }) => filterButton(term, text ?? t(label), query))),
  );
  groups.push(
    group('filterMedia', MEDIA_FILTERS[tab].map(({ label, ...term }) => filterButton(term, t(label), query))),
  );
  if (tab !== 'projekte') {
    groups.push(group('projects', [projectChooser(tab, query)]));
  }
  row.replaceChildren(...groups);
}

function writeQuery(text) {
  const field = byId('library-search');
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

export function setupFilterRow() {
  const row = byId('filter-row');
  const toggle = byId('filter-toggle');
  toggle?.addEventListener('click', () => {
    const open = row.classList.toggle('hidden') === false;
    toggle.setAttribute('aria-expanded', String(open));
    showFilterRow();
  });
  row?.addEventListener('click', (event) => {
    const chip = event.target.closest('[data-term]');
    if (chip) {
      writeQuery(toggleSearchTerm(findState.query(state.currentTab), JSON.parse(chip.dataset.term)));
    }
  });
  row?.addEventListener('change', (event) => {
    if (!event.target.matches('.filter-projects')) {
      return;
    }
    let query = findState.query(state.currentTab);
    for (const option of event.target.options) {
      if (option.value !== '' && holdsSearchTerm(query, { key: 'in', value: option.value })) {
        query = toggleSearchTerm(query, { key: 'in', value: option.value });
      }
    }
    if (event.target.value !== '') {
      query = toggleSearchTerm(query, { key: 'in', value: event.target.value });
    }
    writeQuery(query.trim());
  });
}
