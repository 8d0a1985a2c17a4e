// The view in the address (see route.js), and the browser's history of views.
// A navigation the user makes to another tab or item adds an entry; a change
// of section, stepping to the previous or next item, start-up and rescans
// only rewrite the current one, so Back leaves a detail view for the cards as
// Escape does. Back, Forward, a reload and a bookmark show the view the
// address names; an item that no longer exists shows its tab's cards and says
// so. A session that starts on an item (a bookmark, a pasted link) gets its
// tab's cards as the entry under it, so Back and Escape stay in the app.

import { runAction } from '../actions.js';
import { t } from '../i18n.js';
import { findMember, itemsOfKind } from '../library/library-model.js';
import { formatRoute, parseRoute, samePlace, sameRoute } from './route.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';
import { findState } from '../find/visible-items.js';

let started = false;
// 'replace' while a view is shown because the address asked for it (or for
// any other change that must not add an entry).
let mode = null;
// What the changes of view in the current task asked for, until it is written.
let pending = null;

export function currentViewRoute() {
  const item = state.currentItem;
  if (state.currentView === 'detail' && item) {
    return { tab: item.type, item: item.name, section: state.currentSection ?? null };
  }
  if (state.currentView === 'project-detail' && item) {
    return { tab: 'projekte', item: item.name, section: null };
  }
  const query = findState.query(state.currentTab).trim() === '' ? '' : findState.query(state.currentTab);
  return query === '' ? { tab: state.currentTab, item: null, section: null } : { tab: state.currentTab, item: null, section: null, query };
}

function addressRoute() {
  return parseRoute(globalThis.location.hash);
}

// Runs `show` without adding history entries.
export function withoutHistoryEntry(show) {
  const before = mode;
  mode = 'replace';
  try {
    return show();
  } finally {
    mode = before;
  }
}

function writeAddress(route, push) {
  const hash = formatRoute(route);
  if (push) {
    history.pushState({ previous: globalThis.location.hash }, '', hash);
  } else {
    history.replaceState({ previous: history.state?.previous ?? null }, '', hash);
  }
}

// Called after every change of view. `back`: the view was left for the cards
// it came from; when the entry before is those cards, the history steps back
// to it instead of growing. The changes of one task make one entry: a tag
// that switches the tab and then opens an item is one step, not two.
export function noteView({ back = false } = {}) {
  if (!started) {
    return;
  }
  if (pending === null) {
    pending = { replace: false, back: false };
    queueMicrotask(writeView);
  }
  pending.replace ||= mode === 'replace';
  pending.back ||= back;
}

function writeView() {
  const { replace, back } = pending;
  pending = null;
  const route = currentViewRoute();
  const shown = addressRoute();
  if (sameRoute(route, shown)) {
    if (globalThis.location.hash !== formatRoute(route)) {
      writeAddress(route, false);
    }
    return;
  }
  // Typing a search, or a filter, rewrites the address of the cards shown: Back leaves
  // the tab, not one keystroke.
  if (replace || samePlace(route, shown)) {
    writeAddress(route, false);
    return;
  }
  const previous = history.state?.previous;
  if (back && typeof previous === 'string' && sameRoute(parseRoute(previous), route)) {
    history.back();
    return;
  }
  const sameItem = route.tab === shown.tab && route.item === shown.item && route.item !== null;
  writeAddress(route, !sameItem);
}

// The search of a tab's address becomes the tab's search; answers whether it changed.
function followQuery(route) {
  const query = route.query ?? '';
  if (route.item !== null || findState.query(route.tab) === query) {
    return false;
  }
  findState.setQuery(route.tab, query);
  return true;
}

function addressedItem(route) {
  return route.item === null ? null : findMember(itemsOfKind(state.data, route.tab), route.item);
}

function showRoute(route) {
  const current = currentViewRoute();
  if (sameRoute(route, current)) {
    return;
  }
  runAction('closeLightbox');
  const queryChanged = followQuery(route);
  if (route.item === null) {
    if (state.currentView !== 'home' && state.currentTab === route.tab) {
      runAction('goBack');
    } else if (state.currentTab !== route.tab || state.currentView !== 'home') {
      runAction('switchTab', route.tab);
    } else if (queryChanged) {
      runAction('refreshSearchResults');
    }
    return;
  }
  // By folder; a bookmark made before the folder was renamed by hand still finds the item.
  const item = addressedItem(route);
  if (!item) {
    runAction('switchTab', route.tab);
    showToast(t('addressItemMissing').replace('{name}', route.item));
    return;
  }
  if (state.currentTab !== route.tab) {
    runAction('switchTab', route.tab);
  }
  if (route.tab === 'projekte') {
    runAction('showProjectDetailView', item);
  } else {
    runAction('showDetailView', item, route.tab);
    runAction('switchPaneSection', route.section);
  }
}

// Shows what the address names, and writes the address of what is shown.
export function showAddressedView() {
  withoutHistoryEntry(() => {
    showRoute(addressRoute());
    noteView();
  });
}

// Writes the address of the view shown now into the current entry: after a
// rename the old name must not stay in the address.
export function rewriteViewAddress() {
  withoutHistoryEntry(() => noteView());
}

// The first entry of a session that names an item becomes that item's tab,
// with the item pushed on top of it. An entry that already has one before it
// (a reload further along) is left as it is.
function putTabUnderAddressedItem() {
  const route = addressRoute();
  if (history.state?.previous != null || !addressedItem(route)) {
    return;
  }
  const tabHash = formatRoute({ tab: route.tab });
  const itemHash = globalThis.location.hash;
  history.replaceState({ previous: null }, '', tabHash);
  history.pushState({ previous: tabHash }, '', itemHash);
}

// Once the library is shown at start-up: from here on, views are written into
// the address and the address's changes are followed.
export function startViewHistory() {
  if (!started) {
    started = true;
    putTabUnderAddressedItem();
    globalThis.addEventListener('popstate', showAddressedView);
    globalThis.addEventListener('hashchange', showAddressedView);
  }
  showAddressedView();
}
