// Writing the interface texts into the page, and switching the language.

import { runAction } from './actions.js';
import { renderCards } from './grid/cards.js';
import { showFindControls } from './find/find-controls.js';
import { currentLanguage, setLanguage, t } from './i18n.js';
import { state } from './state.js';

export function applyTranslations() {
  for (const element of document.querySelectorAll('[data-i18n]')) {
    element.textContent = t(element.dataset.i18n);
  }
  for (const element of document.querySelectorAll('[data-i18n-placeholder]')) {
    element.placeholder = t(element.dataset.i18nPlaceholder);
  }
  for (const element of document.querySelectorAll('[data-i18n-title]')) {
    element.title = t(element.dataset.i18nTitle);
  }
  for (const element of document.querySelectorAll('[data-i18n-aria-label]')) {
    element.setAttribute('aria-label', t(element.dataset.i18nAriaLabel));
  }
  // Screen readers pick their voice by the page's language.
  document.documentElement.lang = currentLanguage;
  runAction('applyKindTexts');
  // The new-item card carries a translated label.
  if (state.currentView === 'home') {
    renderCards();
  } else {
    showFindControls();
  }
}

export function changeLanguage(lang) {
  setLanguage(lang);
  applyTranslations();
}
