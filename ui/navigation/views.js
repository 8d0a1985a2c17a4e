// Which screen and which view of the main screen is shown. Views are switched
// with the class `hidden`; nothing here redraws content.

import { runAction } from '../actions.js';
import { elements } from '../elements.js';
import { state } from '../state.js';

function setHidden(element, hidden) {
  element?.classList.toggle('hidden', hidden);
}

// The main area scrolls for the cards and the project view. Going into a
// detail page and back keeps the place in the cards; any other view starts at
// its top.
let shownView = 'home';
let homeScrollTop = 0;

function mainArea() {
  return document.querySelector('main.main');
}

function viewElement(view) {
  const views = { home: elements.homeView, detail: elements.detailView, 'project-detail': elements.projectDetailView };
  return views[view];
}

// A recording or video must not go on playing in a view that is hidden.
function pauseMediaIn(element) {
  for (const media of element?.querySelectorAll('audio, video') ?? []) {
    media.pause();
  }
}

// Shows exactly one of the three views of the main screen.
export function showView(view) {
  const main = mainArea();
  if (view !== shownView) {
    pauseMediaIn(viewElement(shownView));
  }
  if (main && shownView === 'home' && view !== 'home') {
    homeScrollTop = main.scrollTop;
  }
  // A view other than the cards starts at the top: scrolled there before the switch, while
  // the layout is still the one shown. Set after it, the scroll would lay the whole new view
  // out at once, and the detail view lays itself out again as it fills.
  const toTop = main && view !== shownView && view !== 'home';
  if (toTop) {
    main.scrollTop = 0;
  }
  setHidden(elements.homeView, view !== 'home');
  setHidden(elements.detailView, view !== 'detail');
  setHidden(elements.projectDetailView, view !== 'project-detail');
  // The skip link leads to the cards, so it is there only with them.
  setHidden(document.getElementById('skip-to-cards'), view !== 'home');
  if (main && view !== shownView && view === 'home') {
    main.scrollTop = homeScrollTop;
  }
  shownView = view;
}

export function scrollCardsToTop() {
  homeScrollTop = 0;
  const main = mainArea();
  if (main && shownView === 'home') {
    main.scrollTop = 0;
  }
}

export function showHomeView() {
  showView('home');
}

export function showWelcomeScreen() {
  setHidden(elements.welcomeScreen, false);
  setHidden(elements.mainApp, true);
}

export function showMainScreen() {
  setHidden(elements.welcomeScreen, true);
  setHidden(elements.mainApp, false);
}

// Back shows the cards as they were last drawn, at the same place, with the
// focus on the card that was opened.
export function goBack() {
  const left = state.currentItem?.name;
  state.currentView = 'home';
  state.currentItem = null;
  showHomeView();
  runAction('restoreCardFocus', left);
  runAction('noteView', { back: true });
}
