// The main screen with the cards of the current tab (the current view is kept).

import { renderCards } from '../grid/cards.js';
import { startViewHistory } from './view-history.js';
import { showMainScreen } from './views.js';

// The view the address names (after a reload or from a bookmark) is shown
// once the cards are.
export function showMainApp() {
  showMainScreen();
  renderCards();
  startViewHistory();
}
