// The main screen with the cards of the current tab (the current view is kept).

import { renderCards } from './cards.js';
import { showMainScreen } from './views.js';

export function showMainApp() {
  showMainScreen();
  renderCards();
}
