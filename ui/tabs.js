// The tab bar: switching always lands on the cards of the chosen kind.

import { renderCards } from './cards.js';
import { elements } from './elements.js';
import { state } from './state.js';
import { scrollCardsToTop, showHomeView } from './views.js';

export function switchTab(tab) {
  const changed = state.currentTab !== tab;
  state.currentTab = tab;
  state.currentView = 'home';
  for (const navTab of elements.navTabs) {
    navTab.classList.toggle('active', navTab.dataset.tab === tab);
  }
  showHomeView();
  renderCards();
  if (changed) {
    scrollCardsToTop();
  }
}
