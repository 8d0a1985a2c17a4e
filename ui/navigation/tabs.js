// The tab bar: switching always lands on the cards of the chosen kind.

import { runAction } from '../actions.js';
import { renderCards } from '../grid/cards.js';
import { elements } from '../elements.js';
import { state } from '../state.js';
import { scrollCardsToTop, showHomeView } from './views.js';

export function switchTab(tab) {
  const changed = state.currentTab !== tab;
  state.currentTab = tab;
  state.currentView = 'home';
  for (const navTab of elements.navTabs) {
    const active = navTab.dataset.tab === tab;
    navTab.classList.toggle('active', active);
    // Tells a screen reader which kind is shown.
    if (active) {
      navTab.setAttribute('aria-current', 'page');
    } else {
      navTab.removeAttribute('aria-current');
    }
  }
  showHomeView();
  renderCards();
  if (changed) {
    scrollCardsToTop();
  }
  runAction('noteView');
}
