// The cards grid of the selected tab, followed by the card for a new item.

import { runAction } from './actions.js';
import { assetSrc } from './bridge.js';
import { showDetailView } from './detail-view.js';
import { elements } from './elements.js';
import { t } from './i18n.js';
import { findItemByName, itemsOfKind, newItemLabelKey } from './library-model.js';
import { cardsMarkup } from './markup.js';
import { showProjectDetailView } from './project-view.js';
import { state } from './state.js';

export function renderCards() {
  const container = elements.cardsContainer;
  if (!container) {
    return;
  }
  const tab = state.currentTab;
  const items = itemsOfKind(state.data, tab);
  container.innerHTML = cardsMarkup(items, t(newItemLabelKey(tab)), assetSrc);

  for (const card of container.querySelectorAll('.card')) {
    if (card.dataset.action === 'add') {
      card.addEventListener('click', () => runAction('openNewModal'));
      continue;
    }
    card.addEventListener('click', () => {
      const item = findItemByName(items, card.dataset.name);
      if (!item) {
        return;
      }
      if (tab === 'projekte') {
        showProjectDetailView(item);
      } else {
        showDetailView(item, tab);
      }
    });
  }
}
