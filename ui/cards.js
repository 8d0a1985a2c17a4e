// The cards grid of the selected tab, followed by the card for a new item.
// Only the cards near the view exist in the document (see windowed-list.js);
// the grid keeps the full height, the scroll position and the keyboard focus.

import { runAction } from './actions.js';
import { renditionSrc } from './bridge.js';
import { showDetailView } from './detail-view.js';
import { elements } from './elements.js';
import { showFindControls } from './find-controls.js';
import { columnsFor, itemWidthFor, neighbourIndex } from './grid-layout.js';
import { t } from './i18n.js';
import { readImagePrompts } from './image-prompts.js';
import { findItemByName, heroesByName, itemsOfKind, newItemLabelKey, projectCardImage } from './library-model.js';
import { cardMarkup, newItemCardMarkup } from './markup.js';
import { showProjectDetailView } from './project-view.js';
import { state } from './state.js';
import { prepareCardThumbnails } from './thumbnail-progress.js';
import { renditionSize, thumbnailSize } from './thumbnail-size.js';
import { libraryReading, visibleItems } from './visible-items.js';
import { WindowedList } from './windowed-list.js';

// The stylesheet may narrow cards for small windows through --card-min-width.
const CARD_MIN_WIDTH = 250;
const CARD_IMAGE_ASPECT = 3 / 4;
// Until a card has been laid out once; the real height is measured then.
const ESTIMATED_BODY_HEIGHT = 90;

let grid = null;
let shown = { tab: null, items: [], newItemLabel: '', reading: null, cardImage: (item) => item.heroImage };
let bodyHeight = ESTIMATED_BODY_HEIGHT;
let imageSize = null;
let lastOpenedName = null;
// The grid is one stop of the Tab key: only the card last focused (or, while
// it is scrolled away, the first card near the view) takes part in the order.
let tabStopIndex = 0;
let tabStopElement = null;

function cardGap(container) {
  const gap = Number.parseFloat(getComputedStyle(container).rowGap);
  return Number.isFinite(gap) ? gap : 24;
}

function cardMinWidth(container) {
  const width = Number.parseFloat(getComputedStyle(container).getPropertyValue('--card-min-width'));
  return Number.isFinite(width) && width > 0 ? width : CARD_MIN_WIDTH;
}

function cardGeometry(width) {
  const container = elements.cardsContainer;
  const gap = cardGap(container);
  const columns = columnsFor(width, cardMinWidth(container), gap);
  const itemWidth = itemWidthFor(width, columns, gap);
  return { columns, itemWidth, itemHeight: itemWidth * CARD_IMAGE_ASPECT + bodyHeight, gap };
}

function pixelRatio() {
  return globalThis.devicePixelRatio ?? 1;
}

function elementFromMarkup(markup) {
  const template = document.createElement('template');
  template.innerHTML = markup;
  return template.content.firstElementChild;
}

function createCard(index, geometry) {
  const { items, newItemLabel, cardImage, placeholder } = shown;
  const card =
    index < items.length
      ? elementFromMarkup(
          cardMarkup(items[index], (url) => renditionSrc(url, geometry.itemWidth), cardImage(items[index]), placeholder),
        )
      : elementFromMarkup(newItemCardMarkup(newItemLabel));
  card.tabIndex = -1;
  card.setAttribute('role', 'button');
  return card;
}

function openCard(card) {
  if (card.dataset.action === 'add') {
    runAction('openNewModal');
    return;
  }
  const item = findItemByName(shown.items, card.dataset.name);
  if (!item) {
    return;
  }
  lastOpenedName = item.name;
  if (shown.tab === 'projekte') {
    showProjectDetailView(item);
  } else {
    showDetailView(item, shown.tab);
  }
}

function onGridKeydown(event) {
  const card = event.target.closest?.('.card');
  if (!card || !grid || event.altKey || event.ctrlKey || event.metaKey) {
    return;
  }
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    openCard(card);
    return;
  }
  const target = neighbourIndex(Number(card.dataset.index), event.key, grid.layout.columns, grid.count, screenfulOfLines());
  if (target === null) {
    return;
  }
  event.preventDefault();
  grid.reveal(target)?.focus({ preventScroll: true });
}

function screenfulOfLines() {
  const { itemHeight, gap } = grid.layout;
  return Math.max(1, Math.floor((grid.scroller.clientHeight + gap) / (itemHeight + gap)));
}

function syncTabStop() {
  const element = grid.element(tabStopIndex) ?? grid.element(grid.range.first);
  if (element === tabStopElement) {
    return;
  }
  if (tabStopElement) {
    tabStopElement.tabIndex = -1;
  }
  tabStopElement = element;
  if (element) {
    element.tabIndex = 0;
  }
}

// A card's body has a fixed height in the style sheet; it is measured once
// laid out, and the grid is laid out again if the estimate was off.
function measureBodyHeight() {
  const body = elements.cardsContainer?.querySelector('.card:not(.add-new) .card-body');
  const measured = body?.offsetHeight ?? 0;
  if (measured > 0 && Math.abs(measured - bodyHeight) >= 0.5) {
    bodyHeight = measured;
    grid.refresh();
  }
}

// A wider or narrower window may need another size of prepared image.
function followImageSize() {
  const size = renditionSize(grid.layout.itemWidth, pixelRatio());
  if (imageSize !== null && size !== imageSize) {
    imageSize = size;
    grid.rebuild();
  }
  imageSize = size;
}

// The windowed list, plus what the cards need after each new layout.
class WindowedListForCards extends WindowedList {
  constructor(scroller, content) {
    super({ scroller, content, geometry: cardGeometry, createItem: createCard });
  }

  refresh() {
    super.refresh();
    if (this.count > 0 && this.content.clientWidth > 0) {
      measureBodyHeight();
      followImageSize();
    }
  }

  update() {
    super.update();
    syncTabStop();
  }

  clear() {
    super.clear();
    tabStopElement = null;
  }
}

function ensureGrid(container) {
  if (grid) {
    return grid;
  }
  const scroller = container.closest('main') ?? container.parentElement;
  grid = new WindowedListForCards(scroller, container);
  container.addEventListener('click', (event) => {
    const card = event.target.closest('.card');
    if (card && container.contains(card)) {
      openCard(card);
    }
  });
  container.addEventListener('keydown', onGridKeydown);
  container.addEventListener('focusin', (event) => {
    const card = event.target.closest?.('.card');
    if (card && container.contains(card)) {
      tabStopIndex = Number(card.dataset.index);
      syncTabStop();
    }
  });
  return grid;
}

// Typing on in a search mostly keeps the first matches where they were:
// their cards stay, and only the cards whose place now holds another item are
// made anew.
function sameCardAt(previous, next) {
  const at = (list, index) => (index < list.length ? list[index] : 'new item card');
  return (index) => at(previous.items, index) === at(next.items, index);
}

function sameLibraryAndTab(previous, next) {
  return previous.tab === next.tab && previous.newItemLabel === next.newItemLabel && previous.reading === next.reading;
}

// Until the first scan has answered the page shows that it is loading, and no
// cards at all: an empty grid with only the new-item card would invite
// creating items that already exist.
// `keepCards`: only the search changed, so cards that still show the same
// item at the same place may stay.
export function renderCards({ keepCards = false } = {}) {
  const container = elements.cardsContainer;
  if (!container || state.libraryLoading) {
    return;
  }
  const focusedName = document.activeElement?.closest?.('#cards-container .card')?.dataset.name ?? null;
  const tab = state.currentTab;
  const items = visibleItems(tab);
  const previous = shown;
  if (tab !== previous.tab) {
    tabStopIndex = 0;
  }
  shown = { tab, items, newItemLabel: t(newItemLabelKey(tab)), reading: libraryReading(), ...cardImages(tab) };
  tabStopIndex = Math.min(tabStopIndex, items.length);
  if (keepCards && grid && sameLibraryAndTab(previous, shown)) {
    grid.resize(items.length + 1, sameCardAt(previous, shown));
  } else {
    ensureGrid(container).reset(items.length + 1);
  }
  showFindControls();
  if (focusedName !== null) {
    focusCardNamed(focusedName);
  }
  // The whole tab, not the search's matches: it is handed over once per scan, not per keystroke.
  if (container.clientWidth > 0) {
    const allItems = itemsOfKind(state.data, tab);
    const withImages = tab === 'projekte' ? allItems.map((item) => ({ heroImage: shown.cardImage(item) })) : allItems;
    prepareCardThumbnails(withImages, thumbnailSize(grid.layout.itemWidth, pixelRatio())).catch((error) =>
      console.error('renderCards: preparing thumbnails failed', error),
    );
  }
  readImagePrompts(state.data, tab);
}

// Project cards show the project's first shot, else the hero of its first
// member that has one.
function cardImages(tab) {
  if (tab !== 'projekte') {
    return { cardImage: (item) => item.heroImage, placeholder: undefined };
  }
  const heroes = { personen: heroesByName(state.data.personen), orte: heroesByName(state.data.orte) };
  return { cardImage: (project) => projectCardImage(project, heroes), placeholder: '🎬' };
}

function focusCardNamed(name) {
  const card = Array.from(elements.cardsContainer?.querySelectorAll('.card') ?? []).find(
    (candidate) => candidate.dataset.name === name,
  );
  card?.focus({ preventScroll: true });
}

// Back from a detail view: the card of the item left (or else the card that
// was opened) takes the focus again, where it was; the grid scrolls only when
// that card is out of sight (after moving on to other items in the detail view).
export function restoreCardFocus(name = lastOpenedName) {
  if (name === null || name === undefined || !grid) {
    return;
  }
  grid.refresh();
  const index = shown.items.findIndex((item) => item.name === name);
  if (index >= 0) {
    lastOpenedName = name;
    grid.reveal(index)?.focus({ preventScroll: true });
  }
}
