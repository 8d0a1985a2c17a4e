// What start-up asks the index for first: the cards that fill the first screen of the tab
// the address opens, in the tab's order, so they show before the rest of a large library has
// come. The native side keeps every order the cards can be sorted in. An address that opens an
// item asks for that item beside them, wherever it stands; one that opens a search asks for
// the tab's first screen too, and its matches come in with the rest, as they do for a search
// typed while the library loads. Pure: runs under node.

import { DEFAULT_ROUTE } from '../navigation/route.js';
import { DEFAULT_SORT_ORDER, isSortOrder } from '../find/sort-order.js';

// The narrowest a card gets at each density (--card-min-width in styles.css).
const CARD_MIN_WIDTH = Object.freeze({ small: 128, medium: 200, large: 340 });

// Beyond what the window shows, the grid keeps about one screen ready below it.
function cardsFillingScreens(width, height, minWidth) {
  const columns = Math.max(1, Math.ceil(width / minWidth));
  // A card is at least as tall as it is wide.
  const rows = Math.max(1, Math.ceil(height / minWidth));
  return columns * (2 * rows + 1);
}

// { kind, first, order } to ask for, with item when the address opens one; null for the
// whole library.
export function firstScreenRequest({ route = DEFAULT_ROUTE, sort = DEFAULT_SORT_ORDER, density = 'medium', width, height }) {
  if (!isSortOrder(sort)) {
    return null;
  }
  const minWidth = CARD_MIN_WIDTH[density] ?? CARD_MIN_WIDTH.small;
  const screenWidth = width > 0 ? width : 1920;
  const screenHeight = height > 0 ? height : 1080;
  const request = { kind: route.tab, first: cardsFillingScreens(screenWidth, screenHeight, minWidth), order: sort };
  return route.item ? { ...request, item: route.item } : request;
}
