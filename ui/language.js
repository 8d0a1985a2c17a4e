// Writing the interface texts into the page, and switching the language.

import { renderCards } from './cards.js';
import { setLanguage, t } from './i18n.js';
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
  // The new-item card carries a translated label.
  if (state.currentView === 'home') {
    renderCards();
  }
}

export function changeLanguage(lang) {
  setLanguage(lang);
  applyTranslations();
}
