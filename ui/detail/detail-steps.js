// Stepping from the shown item to the previous or next one of the order the
// cards show, staying in the same section. Stepping rewrites the address
// rather than adding to the history, like paging in the image viewer.

import { showDetailView, switchPaneSection } from './detail-view.js';
import { adjacentItem, itemsInViewOrder } from '../grid/item-order.js';
import { showProjectDetailView } from './project-view.js';
import { state } from '../state.js';
import { withoutHistoryEntry } from '../navigation/view-history.js';

export function stepItem(step) {
  const current = state.currentItem;
  if (!current || state.currentView === 'home') {
    return;
  }
  const next = adjacentItem(itemsInViewOrder(current.type), current.name, step);
  if (!next) {
    return;
  }
  const section = state.currentSection;
  withoutHistoryEntry(() => {
    if (current.type === 'projekte') {
      showProjectDetailView(next);
    } else {
      showDetailView(next, current.type);
      switchPaneSection(section);
    }
  });
}
