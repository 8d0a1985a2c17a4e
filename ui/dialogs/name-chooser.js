// A list of names with tick boxes and a filter field above it, for lists of
// thousands of names: only the rows near the list's visible part exist, and
// which names are ticked is kept here, not in the rows.

import { escapeAttribute, escapeHtml } from '../shared/escape.js';
import { choiceOrder, tickedInListOrder } from './name-choices.js';
import { WindowedList } from '../grid/windowed-list.js';

const ROW_HEIGHT = 30;

function rowMarkup(name, checked) {
  return (
    `<label class="checkbox-item"><input type="checkbox" value="${escapeAttribute(name)}"${checked ? ' checked' : ''}> ` +
    `${escapeHtml(name)}</label>`
  );
}

export class NameChooser {
  // list: the scrolling box of the rows; filter: the text field above it.
  constructor(list, filter) {
    this.list = list;
    this.filter = filter;
    this.names = [];
    this.ticked = new Set();
    this.order = [];

    this.empty = document.createElement('p');
    this.empty.className = 'hidden';
    this.track = document.createElement('div');
    this.track.className = 'checkbox-track';
    list.replaceChildren(this.empty, this.track);
    this.rows = new WindowedList({
      scroller: list,
      content: this.track,
      geometry: (width) => ({ columns: 1, itemWidth: width, itemHeight: ROW_HEIGHT, gap: 0 }),
      createItem: (index) => this.createRow(index),
    });

    list.addEventListener('change', (event) => {
      const box = event.target;
      if (box instanceof HTMLInputElement && box.type === 'checkbox') {
        if (box.checked) {
          this.ticked.add(box.value);
        } else {
          this.ticked.delete(box.value);
        }
      }
    });
    filter?.addEventListener('input', () => this.showOrder());
  }

  createRow(index) {
    const name = this.order[index];
    const template = document.createElement('template');
    template.innerHTML = rowMarkup(name, this.ticked.has(name));
    return template.content.firstElementChild;
  }

  // Offers `names` with `tickedNames` ticked; an empty list shows `emptyText`.
  open(names, tickedNames, emptyText) {
    this.names = [...names];
    this.ticked = new Set(tickedNames);
    if (this.filter) {
      this.filter.value = '';
      this.filter.classList.toggle('hidden', this.names.length === 0);
    }
    this.empty.textContent = emptyText;
    this.empty.classList.toggle('hidden', this.names.length > 0);
    this.list.scrollTop = 0;
    this.showOrder();
  }

  showOrder() {
    this.order = choiceOrder(this.names, this.ticked, this.filter?.value ?? '');
    this.rows.reset(this.order.length);
  }

  tickedNames() {
    return tickedInListOrder(this.names, this.ticked);
  }
}
