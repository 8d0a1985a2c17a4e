// The cards grid of the selected tab, followed by the card for a new item.
// Only the cards near the view exist in the document (see windowed-list.js);
// the grid keeps the full height, the scroll position and the keyboard focus.

import { runAction } from '../actions.js';
import { renditionSrc } from '../bridge.js';
import { currentSelection, onSelectionChanged, selectionChanged } from '../organise/card-selection.js';
import { showDetailView } from '../detail/detail-view.js';
import { elements } from '../elements.js';
import { showFindControls } from '../find/find-controls.js';
import { createCardDensity, CARD_DENSITIES } from './card-density.js';
import { formatCount } from '../find/find-state.js';
import { columnsFor, itemWidthFor, neighbourIndex } from './grid-layout.js';
import { currentLanguage, t } from '../i18n.js';
import { readImagePrompts } from '../find/image-prompts.js';
import { findItemByName, heroesByName, itemsOfKind, newItemLabelKey, projectCardImage } from '../library/library-model.js';
import { cardMarkupOfParts, cardPartsMarkup, newItemCardMarkup } from '../shared/markup.js';
import { showProjectDetailView } from '../detail/project-view.js';
import { pageStorage } from '../shared/page-storage.js';
import { state } from '../state.js';
import { showEmptyLibraryNote } from './empty-library.js';
import { prepareCardThumbnails } from '../thumbnails/thumbnail-progress.js';
import { renditionBox, thumbnailSize } from '../thumbnails/thumbnail-size.js';
import { imageCount } from '../find/sort-order.js';
import { findState, libraryReading, visibleItems } from '../find/visible-items.js';
import { attachRubberBand } from '../organise/rubber-band.js';
import { WindowedList } from './windowed-list.js';

// The stylesheet may narrow cards for small windows through --card-min-width.
const CARD_MIN_WIDTH = 250;
const CARD_IMAGE_ASPECT = 3 / 4;
// A card body's height at each card size until a card of that size has been laid out and
// measured (what the style sheet gives in the usual font); an estimate that is off costs the
// first screen a second layout of its cards.
const ESTIMATED_BODY_HEIGHTS = Object.freeze({ small: 59, medium: 126, large: 126 });
const FALLBACK_BODY_HEIGHT = 126;

let grid = null;
// The tab's items last handed to the host's thumbnail preparation.
let wholeTabHandedOver = null;
let shown = { tab: null, items: [], newItemLabel: '', reading: null, cardImage: (item) => item.heroImage };
// The card size shown, and the body heights measured per size.
let shownDensity = null;
const measuredBodyHeights = new Map();
let bodyHeight = FALLBACK_BODY_HEIGHT;
let imageSize = null;
let lastOpenedName = null;
// The grid is one stop of the Tab key: only the card last focused (or, while
// it is scrolled away, the first card near the view) takes part in the order.
let tabStopIndex = 0;
let tabStopElement = null;

// The gap and the narrowest card the style sheet sets for the grid, read again only when the
// grid's size or class changed: reading a computed style works out any style still pending,
// which on a keystroke is that of the cards just changed.
let gridStyle = null;

function readGridStyle(container) {
  if (gridStyle !== null && gridStyle.className === container.className) {
    return gridStyle;
  }
  const style = getComputedStyle(container);
  const gap = Number.parseFloat(style.rowGap);
  const minWidth = Number.parseFloat(style.getPropertyValue('--card-min-width'));
  gridStyle = {
    className: container.className,
    gap: Number.isFinite(gap) ? gap : 24,
    minWidth: Number.isFinite(minWidth) && minWidth > 0 ? minWidth : CARD_MIN_WIDTH,
  };
  return gridStyle;
}

function cardGeometry(width) {
  const container = elements.cardsContainer;
  const { gap, minWidth } = readGridStyle(container);
  const columns = columnsFor(width, minWidth, gap);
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

export const cardDensity = createCardDensity(pageStorage());

const dateFormats = new Map();

function formatDate(milliseconds) {
  if (!dateFormats.has(currentLanguage)) {
    dateFormats.set(currentLanguage, new Intl.DateTimeFormat(currentLanguage, { dateStyle: 'medium' }));
  }
  return dateFormats.get(currentLanguage).format(new Date(milliseconds));
}

// The facts under a card's prompt: its images, its rating, and its date while the tab is
// sorted by newest.
function cardFacts(item) {
  const images = imageCount(item);
  const facts = [{ text: `🖼 ${formatCount(images, currentLanguage)}`, label: `${formatCount(images, currentLanguage)} ${t('imagesLabel')}` }];
  const rating = Number.isInteger(item?.rating) && item.rating > 0 && item.rating <= 5 ? item.rating : 0;
  if (rating > 0) {
    facts.push({ text: '★'.repeat(rating), label: t('ratingStars').replace('{count}', String(rating)) });
  }
  if (shown.sort === 'newest' && Number.isFinite(item?.modified) && item.modified > 0) {
    const date = formatDate(item.modified);
    facts.push({ text: date, label: date });
  }
  return facts;
}

// The markup of what differs between item cards, kept per card to rewrite only what changes.
const cardParts = new WeakMap();

function partsFor(item, geometry) {
  return cardPartsMarkup(
    item,
    (url) => renditionSrc(url, geometry.itemWidth, geometry.itemWidth * CARD_IMAGE_ASPECT),
    shown.cardImage(item),
    shown.placeholder,
    cardFacts(item),
  );
}

// What the grid keys its cards by: the record, so a card stays with its item.
function cardKey(index) {
  return index < shown.items.length ? shown.items[index] : 'new item card';
}

// Pictures load lazily, which waits for a layout to show that they are in view; a card made
// inside the view asks for its picture at once, and ahead of the pictures further down.
function urgePictureInView(card, index) {
  const picture = card.firstElementChild;
  if (picture?.tagName === 'IMG' && grid?.isInView(index)) {
    picture.loading = 'eager';
    picture.fetchPriority = 'high';
  }
}

// The pictures of the cards in view (none while the cards are not shown).
export function cardPicturesInView() {
  const container = elements.cardsContainer;
  if (!grid || !container || container.getClientRects().length === 0) {
    return [];
  }
  return [...grid.rendered]
    .filter(([index]) => grid.isInView(index))
    .map(([, card]) => card.firstElementChild)
    .filter((picture) => picture?.tagName === 'IMG');
}

function createCard(index, geometry) {
  const { items, newItemLabel } = shown;
  let card;
  if (index < items.length) {
    const parts = partsFor(items[index], geometry);
    card = elementFromMarkup(cardMarkupOfParts(items[index], parts));
    cardParts.set(card, parts);
    urgePictureInView(card, index);
  } else {
    card = elementFromMarkup(newItemCardMarkup(newItemLabel));
  }
  card.tabIndex = -1;
  card.setAttribute('role', 'button');
  markSelected(card);
  return card;
}

// Rewrites the parts of an item card that differ from `before`. A picture that differs is a
// new element, never a new address on the old one, which would show the other item's picture
// until the new one loaded. Answers whether the picture is new.
function rewriteCard(card, item, parts, before) {
  if (card.dataset.name !== item.name) {
    card.dataset.name = item.name;
  }
  const newPicture = parts.picture !== before.picture;
  if (newPicture) {
    card.firstElementChild.replaceWith(elementFromMarkup(parts.picture));
  }
  const [title, subtitle, facts] = card.lastElementChild.children;
  if (parts.title !== before.title) {
    title.replaceWith(elementFromMarkup(parts.title));
  }
  if (parts.subtitle !== before.subtitle) {
    subtitle.innerHTML = parts.subtitle;
  }
  if (parts.facts !== before.facts) {
    facts.innerHTML = parts.facts;
  }
  cardParts.set(card, parts);
  return newPicture;
}

// A card made for another item (or the same one at another place) shows the item at index;
// only item cards are rewritten, the new-item card is made afresh.
function updateCard(card, index, geometry) {
  const before = cardParts.get(card);
  if (before === undefined || index >= shown.items.length) {
    return false;
  }
  const item = shown.items[index];
  if (rewriteCard(card, item, partsFor(item, geometry), before)) {
    urgePictureInView(card, index);
  }
  markSelected(card);
  return true;
}

function markSelected(card) {
  if (card.dataset.name !== undefined) {
    card.classList.toggle('selected', currentSelection().has(card.dataset.name));
  }
}

function markSelectedCards() {
  for (const card of elements.cardsContainer?.querySelectorAll('.card[data-name]') ?? []) {
    markSelected(card);
  }
}

// The names of the tab's cards in the order shown: ranges and Ctrl+A follow it.
function shownOrder() {
  return shown.items.map((item) => item.name);
}

// Ctrl/Cmd+click toggles, Shift+click extends from the last card picked; a plain click
// opens as it always did, and becomes where the next range starts. Answers whether the
// click only picked.
function pickByClick(card, event) {
  const name = card.dataset.name;
  if (name === undefined) {
    return false;
  }
  const selection = currentSelection();
  if (event.shiftKey) {
    selection.extendTo(name, shownOrder());
  } else if (event.ctrlKey || event.metaKey) {
    selection.toggle(name);
  } else {
    selection.clear();
    selection.anchor = name;
    selectionChanged();
    return false;
  }
  selectionChanged();
  return true;
}

// Ctrl+A: every card the search shows.
export function selectAllCards() {
  currentSelection().selectAll(shownOrder());
  selectionChanged();
}

export function clearCardSelection() {
  if (currentSelection().size === 0) {
    return false;
  }
  currentSelection().clear();
  selectionChanged();
  return true;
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
  if (event.key === 'Enter' || (event.key === ' ' && card.dataset.action === 'add')) {
    event.preventDefault();
    openCard(card);
    return;
  }
  if (event.key === ' ') {
    event.preventDefault();
    currentSelection().toggle(card.dataset.name);
    selectionChanged();
    return;
  }
  const target = neighbourIndex(Number(card.dataset.index), event.key, grid.layout.columns, grid.count, screenfulOfLines());
  if (target === null) {
    return;
  }
  event.preventDefault();
  const next = grid.reveal(target);
  next?.focus({ preventScroll: true });
  // Shift with the arrows extends the selection as Shift+click does.
  if (event.shiftKey && target < shown.items.length) {
    const selection = currentSelection();
    if (selection.anchor === null) {
      selection.anchor = card.dataset.name ?? null;
    }
    selection.extendTo(shown.items[target].name, shownOrder());
    selectionChanged();
  }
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
// laid out, and the grid is laid out again if the estimate was off. Measured
// just before the next frame: the layout that frame needs anyway then answers
// it, where asking at once would lay out every card just made a second time.
let bodyMeasureAsked = false;

function measureBodyHeightSoon() {
  if (bodyMeasureAsked) {
    return;
  }
  bodyMeasureAsked = true;
  requestAnimationFrame(() => {
    bodyMeasureAsked = false;
    measureBodyHeight();
  });
}

function measureBodyHeight() {
  const body = elements.cardsContainer?.querySelector('.card:not(.add-new) .card-body');
  const measured = body?.offsetHeight ?? 0;
  if (measured > 0) {
    measuredBodyHeights.set(shownDensity, measured);
  }
  if (measured > 0 && Math.abs(measured - bodyHeight) >= 0.5) {
    bodyHeight = measured;
    grid.refresh();
  }
}

// A wider or narrower window may need another size of prepared image.
function followImageSize() {
  const box = renditionBox(grid.layout.itemWidth, grid.layout.itemWidth * CARD_IMAGE_ASPECT, pixelRatio());
  const size = `${box.width}x${box.height}`;
  if (imageSize !== null && size !== imageSize) {
    imageSize = size;
    grid.rebuild();
  }
  imageSize = size;
}

// The windowed list, plus what the cards need after each new layout.
class WindowedListForCards extends WindowedList {
  constructor(scroller, content) {
    super({ scroller, content, geometry: cardGeometry, createItem: createCard, keyOf: cardKey, updateItem: updateCard });
  }

  refresh() {
    gridStyle = null;
    super.refresh();
    if (this.count > 0 && this.shownWidth > 0) {
      measureBodyHeightSoon();
      followImageSize();
    }
  }

  update() {
    super.update();
    syncTabStop();
  }

  reshow(count) {
    super.reshow(count);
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
    if (card && container.contains(card) && !pickByClick(card, event)) {
      openCard(card);
    }
  });
  // Shift+click would otherwise select the text between the two cards.
  container.addEventListener('mousedown', (event) => {
    if (event.shiftKey && event.target.closest?.('.card')) {
      event.preventDefault();
    }
  });
  onSelectionChanged(markSelectedCards);
  let bandBase = new Set();
  attachRubberBand({
    grid,
    count: () => shown.items.length,
    onStart: (adding) => {
      bandBase = adding ? new Set(currentSelection().names) : new Set();
    },
    onBand: (indices) => {
      currentSelection().pickBand(
        bandBase,
        indices.map((index) => shown.items[index].name),
      );
      selectionChanged();
    },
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

function sameLibraryAndTab(previous, next) {
  return (
    previous.tab === next.tab &&
    previous.newItemLabel === next.newItemLabel &&
    previous.reading === next.reading &&
    previous.sort === next.sort
  );
}

// The grid's class carries the tab's card size; the style sheet gives each its width.
function showDensity(container, tab) {
  const density = cardDensity.density(tab);
  if (density !== shownDensity) {
    shownDensity = density;
    bodyHeight = measuredBodyHeights.get(density) ?? ESTIMATED_BODY_HEIGHTS[density] ?? FALLBACK_BODY_HEIGHT;
  }
  for (const each of CARD_DENSITIES) {
    container.classList.toggle(`density-${each}`, each === density);
  }
  for (const button of document.querySelectorAll('[data-density]')) {
    button.setAttribute('aria-pressed', String(button.dataset.density === density));
  }
}

// A size step from the toolbar: the cards are laid out anew at the new size, the focused
// or first shown card staying in view.
export function setCardDensity(density) {
  if (cardDensity.setDensity(state.currentTab, density)) {
    const keep = grid ? grid.range.first : 0;
    renderCards();
    if (grid && keep > 0) {
      grid.reveal(Math.min(keep, grid.count - 1));
    }
  }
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
  shown = {
    tab,
    items,
    newItemLabel: t(newItemLabelKey(tab)),
    reading: libraryReading(),
    sort: findState.sort(tab),
    ...cardImages(tab),
  };
  showDensity(container, tab);
  tabStopIndex = Math.min(tabStopIndex, items.length);
  // Items that left the library leave the selection; a search only hides them.
  if ((shown.reading !== previous.reading || tab !== previous.tab) && currentSelection().size > 0) {
    const existing = new Set(itemsOfKind(state.data, tab).map((item) => item.name));
    if (currentSelection().keepOnly(existing)) {
      selectionChanged();
    }
  }
  // Typing on in a search: the cards of items still shown stay (wherever they moved), and
  // the others are rewritten for the items that need one.
  const reshown = keepCards && grid !== null && sameLibraryAndTab(previous, shown);
  if (reshown) {
    // The grid reads the layout before anything is written, so the controls come after it.
    grid.reshow(items.length + 1);
    showFindControls();
    showEmptyLibraryNote();
  } else {
    // What stands above the cards first, so the grid is laid out where it stays and the
    // cards in view are the ones the user sees.
    showFindControls();
    showEmptyLibraryNote();
    ensureGrid(container).reset(items.length + 1);
  }
  if (tab !== previous.tab) {
    selectionChanged();
  }
  if (focusedName !== null) {
    focusCardNamed(focusedName);
  }
  // While start-up still brings in the rest of the library, the host's work over the whole
  // tab waits until it is in (libraryArrived), rather than being asked again for every part.
  if (state.libraryArriving) {
    return;
  }
  // The whole tab, not the search's matches: it is handed over once per library and tab, not
  // per keystroke (and a keystroke does not ask the width, which would lay out the cards it
  // just changed; the grid's last layout tells whether it is shown). The arrival of the whole
  // library keeps the cards, yet is a new library to hand over.
  const allItems = itemsOfKind(state.data, tab);
  const gridShown = reshown ? grid.layout?.itemWidth > 0 : container.clientWidth > 0;
  if (gridShown && !(reshown && allItems === wholeTabHandedOver)) {
    wholeTabHandedOver = allItems;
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

// Where the skip link takes the focus: the grid's one Tab stop.
export function focusCards() {
  elements.cardsContainer?.querySelector('.card[tabindex="0"]')?.focus();
}
