// What start-up asks the index for first: the cards that fill the first screen of the tab
// the address opens, in the tab's order, so they show before the rest of a large library has
// come. The native side keeps every order the cards can be sorted in; an address that opens an
// item or a search needs the whole library at once. Pure: runs under node.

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

// { kind, first, order } to ask for, or null for the whole library.
export function firstScreenRequest({ route = DEFAULT_ROUTE, sort = DEFAULT_SORT_ORDER, density = 'medium', width, height }) {
  if (route.item || (route.query ?? '').trim() !== '' || !isSortOrder(sort)) {
    return null;
  }
  const minWidth = CARD_MIN_WIDTH[density] ?? CARD_MIN_WIDTH.small;
  const screenWidth = width > 0 ? width : 1920;
  const screenHeight = height > 0 ? height : 1080;
  return { kind: route.tab, first: cardsFillingScreens(screenWidth, screenHeight, minWidth), order: sort };
}
