// Keeps only the items near the visible part of a long list in the document.
// The content element gets the length of the whole list, so the scroll bar
// and the scroll position mean what they would with every item present; the
// items near the view are placed absolutely inside it and removed again when
// they leave. Items still in place are never moved or redrawn, and the item
// holding the keyboard focus stays until the focus leaves it, so scrolling
// never throws the focus away. Per scroll frame the work depends only on how
// many items are near the view, never on the length of the list. A list longer
// than a browser can lay out is shown compressed (see grid-layout.js).

import {
  contentLength,
  itemOffset,
  overscanLinesFor,
  shownLength,
  shownStart,
  virtualStart,
  windowRange,
} from './grid-layout.js';
import { elementsToMove, planReuse } from './grid-reuse.js';

export class WindowedList {
  // scroller: the element that scrolls; content: the element inside it that
  //   holds the items (position: relative);
  // axis: 'vertical' (lines of `columns` items) or 'horizontal' (one line);
  // geometry(width): { columns, itemWidth, itemHeight, gap } for the content's
  //   width (0 while hidden);
  // createItem(index, geometry): a new element for the item;
  // keyOf(index) and updateItem(element, index, geometry), both optional: what the item at
  //   an index is, and rewriting an element made for another item to show the one at index
  //   (answering false when it cannot), for `reshow`.
  constructor({ scroller, content, axis = 'vertical', geometry, createItem, keyOf = null, updateItem = null }) {
    this.scroller = scroller;
    this.content = content;
    this.axis = axis;
    this.geometryFor = geometry;
    this.createItem = createItem;
    this.keyOf = keyOf;
    this.updateItem = updateItem;
    // The key each element was last made or rewritten for, and where it was last placed.
    this.keys = new WeakMap();
    this.placed = new WeakMap();
    this.count = 0;
    this.rendered = new Map();
    this.layout = null;
    this.lastWidth = 0;
    this.shownWidth = 0;
    this.range = { first: 0, end: 0 };
    this.lastStretch = { start: 0, extent: 0 };
    this.realLength = 0;
    // How far the shown content is behind the list's own positions (only a
    // list compressed to fit a browser's limits has a shift).
    this.shift = 0;

    this.onScroll = () => this.update();
    scroller.addEventListener('scroll', this.onScroll, { passive: true });
    // An item kept only for its focus goes once the focus has left it.
    content.addEventListener('focusout', () => queueMicrotask(() => this.update()));
    this.resizeObserver = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.refresh()) : null;
    this.resizeObserver?.observe(content);
    this.resizeObserver?.observe(scroller);
  }

  // Shows a list of `count` items from scratch: every element is made anew.
  reset(count) {
    this.count = count;
    this.clear();
    this.refresh();
  }

  // Shows a list of `count` items that shares items with the last one, keyed by keyOf: an
  // item near the view keeps its element wherever it moved, an element whose item left is
  // rewritten for an item that has none (see grid-reuse.js), and only what is still missing
  // is made. Without keyOf and updateItem every element is made anew. The layout is read
  // before anything is written, so it costs no layout of its own.
  reshow(count) {
    this.count = count;
    if (!this.keyOf || !this.updateItem) {
      this.clear();
      this.refresh();
      return;
    }
    const focusedElement = this.focusedIndex() === null ? null : this.rendered.get(this.focusedIndex());
    const focusedKey = focusedElement === null ? null : (this.keys.get(focusedElement) ?? null);
    this.measure();
    const stretch = this.visibleStretch();
    this.writeLength();
    const range = this.rangeFor(stretch);
    const wanted = [];
    for (let index = range.first; index < range.end; index += 1) {
      wanted.push(index);
    }
    // The item holding the focus keeps its element wherever it went; if it left the list, its
    // element goes with it rather than carry the focus over to another item.
    const focusedIndex = focusedKey === null ? null : this.indexOfKey(focusedKey, range);
    if (focusedIndex !== null && (focusedIndex < range.first || focusedIndex >= range.end)) {
      wanted.push(focusedIndex);
      wanted.sort((a, b) => a - b);
    }
    const before = this.rendered;
    const shown = new Map();
    for (const [index, element] of before) {
      if (element !== focusedElement || focusedIndex !== null) {
        shown.set(index, this.keys.get(element));
      } else {
        element.remove();
      }
    }
    const plan = planReuse(shown, wanted, this.keyOf);
    this.rendered = new Map();
    for (const index of plan.dropped) {
      before.get(index).remove();
    }
    // Elements stand in the document in the order of their indices.
    const placesBefore = new Map([...shown.keys()].sort((a, b) => a - b).map((index, place) => [before.get(index), place]));
    for (const index of wanted) {
      const old = plan.kept.get(index) ?? plan.recycled.get(index);
      let element = old === undefined ? null : before.get(old);
      if (element !== null && !this.updateItem(element, index, this.layout)) {
        element.remove();
        element = null;
      }
      if (element === null) {
        element = this.createItem(index, this.layout);
      }
      this.keys.set(element, this.keyOf(index));
      if (element.dataset.index !== String(index)) {
        element.dataset.index = String(index);
      }
      this.place(element, index);
      this.rendered.set(index, element);
    }
    this.putInOrder(wanted.map((index) => this.rendered.get(index)), placesBefore);
    this.range = range;
  }

  // Near the view first, as that is where it mostly is.
  indexOfKey(key, range) {
    for (let index = range.first; index < range.end; index += 1) {
      if (this.keyOf(index) === key) {
        return index;
      }
    }
    for (let index = 0; index < this.count; index += 1) {
      if (this.keyOf(index) === key) {
        return index;
      }
    }
    return null;
  }

  // elements: in list order; placesBefore: the document order of those already in it.
  putInOrder(elements, placesBefore) {
    const order = elements.map((element) => (element.isConnected ? (placesBefore.get(element) ?? null) : null));
    let firstInDocument = null;
    elements.forEach((element, position) => {
      if (order[position] !== null && (firstInDocument === null || order[position] < placesBefore.get(firstInDocument))) {
        firstInDocument = element;
      }
    });
    for (const position of elementsToMove(order)) {
      const element = elements[position];
      if (position > 0) {
        elements[position - 1].after(element);
      } else if (firstInDocument !== null && firstInDocument !== element) {
        this.content.insertBefore(element, firstInDocument);
      } else {
        this.content.append(element);
      }
    }
  }

  // Re-creates the elements in place (after their look depends on a new
  // geometry); the focus stays with its index.
  rebuild() {
    const focused = this.focusedIndex();
    this.clear();
    this.update();
    if (focused !== null) {
      this.element(focused)?.focus({ preventScroll: true });
    }
  }

  clear() {
    for (const element of this.rendered.values()) {
      element.remove();
    }
    this.rendered.clear();
    this.range = { first: 0, end: 0 };
  }

  // The content's width or the scroller's size changed (or it was shown again).
  refresh() {
    this.measure();
    this.writeLength();
    for (const [index, element] of this.rendered) {
      this.place(element, index);
    }
    this.update();
  }

  measure() {
    const width = this.content.clientWidth;
    // 0 while the list is hidden; read here so later steps need not ask the layout again.
    this.shownWidth = width;
    if (width > 0) {
      this.lastWidth = width;
    }
    this.layout = this.geometryFor(this.lastWidth);
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const mainLength = this.axis === 'vertical' ? itemHeight : itemWidth;
    this.realLength = contentLength(this.count, columns, mainLength, gap);
  }

  writeLength() {
    const length = `${shownLength(this.realLength)}px`;
    const property = this.axis === 'vertical' ? 'height' : 'width';
    if (this.content.style[property] !== length) {
      this.content.style[property] = length;
    }
  }

  offsetOf(index) {
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const vertical = this.axis === 'vertical';
    return itemOffset(index, {
      columns,
      itemLength: vertical ? itemHeight : itemWidth,
      crossLength: vertical ? itemWidth : itemHeight,
      gap,
    });
  }

  place(element, index) {
    const { main: listMain, cross } = this.offsetOf(index);
    const vertical = this.axis === 'vertical';
    // An item kept far from the view (it holds the focus) must not reach past
    // the end of a compressed list's content.
    const itemLength = vertical ? this.layout.itemHeight : this.layout.itemWidth;
    const main = Math.max(0, Math.min(listMain - this.shift, shownLength(this.realLength) - itemLength));
    const top = vertical ? main : cross;
    const left = vertical ? cross : main;
    const { itemWidth, itemHeight } = this.layout;
    const last = this.placed.get(element);
    // Unchanged places are not written again: a written style is a style to work out again.
    if (last && last.top === top && last.left === left && last.width === itemWidth && last.height === itemHeight) {
      return;
    }
    this.placed.set(element, { top, left, width: itemWidth, height: itemHeight });
    element.style.top = `${top}px`;
    element.style.left = `${left}px`;
    element.style.width = `${itemWidth}px`;
    element.style.height = `${itemHeight}px`;
  }

  // Where the list starts inside the scroller's scrolled content, and how
  // much of it the scroller shows. A hidden list (its view is not shown)
  // keeps the stretch it last showed, so it is drawn for the place it comes
  // back to.
  visibleStretch() {
    if (this.content.getClientRects().length === 0) {
      return this.lastStretch;
    }
    const vertical = this.axis === 'vertical';
    const contentBox = this.content.getBoundingClientRect();
    const scrollerBox = this.scroller.getBoundingClientRect();
    const scrolled = vertical ? this.scroller.scrollTop : this.scroller.scrollLeft;
    const listStart = (vertical ? contentBox.top - scrollerBox.top : contentBox.left - scrollerBox.left) + scrolled;
    this.lastStretch = {
      start: scrolled - listStart,
      extent: vertical ? this.scroller.clientHeight : this.scroller.clientWidth,
    };
    return this.lastStretch;
  }

  // The indices near the view for a stretch visibleStretch() answered; the shift of a
  // compressed list follows it.
  rangeFor({ start, extent }) {
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const itemLength = this.axis === 'vertical' ? itemHeight : itemWidth;
    const listStart = virtualStart(start, this.realLength, extent);
    const shift = listStart - start;
    if (shift !== this.shift) {
      this.shift = shift;
      for (const [index, element] of this.rendered) {
        this.place(element, index);
      }
    }
    return windowRange({
      count: this.count,
      columns,
      itemLength,
      gap,
      start: listStart,
      extent: extent > 0 ? extent : itemLength,
      overscanLines: overscanLinesFor(extent, itemLength, gap),
    });
  }

  // Whether the item at index lies in the visible stretch itself, not only near it: what
  // the user sees first, whose pictures should not wait.
  isInView(index) {
    if (!this.layout) {
      return false;
    }
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const itemLength = this.axis === 'vertical' ? itemHeight : itemWidth;
    const { start, extent } = this.lastStretch;
    const view = windowRange({
      count: this.count,
      columns,
      itemLength,
      gap,
      start: start + this.shift,
      extent: extent > 0 ? extent : itemLength,
    });
    return index >= view.first && index < view.end;
  }

  // Brings the items near the view into the document and takes the others out.
  update() {
    if (!this.layout) {
      return;
    }
    const range = this.rangeFor(this.visibleStretch());
    const focused = this.focusedIndex();
    for (const [index, element] of this.rendered) {
      if ((index < range.first || index >= range.end) && index !== focused) {
        element.remove();
        this.rendered.delete(index);
      }
    }
    for (let index = range.first; index < range.end; index += 1) {
      if (!this.rendered.has(index)) {
        this.insert(index);
      }
    }
    this.range = range;
  }

  // Items stay in document order, so Tab moves through them in list order.
  insert(index) {
    const element = this.createItem(index, this.layout);
    if (this.keyOf) {
      this.keys.set(element, this.keyOf(index));
    }
    element.dataset.index = String(index);
    this.place(element, index);
    let before = null;
    for (const [renderedIndex, renderedElement] of this.rendered) {
      if (renderedIndex > index && (before === null || renderedIndex < Number(before.dataset.index))) {
        before = renderedElement;
      }
    }
    this.content.insertBefore(element, before);
    this.rendered.set(index, element);
    return element;
  }

  focusedIndex() {
    const active = globalThis.document?.activeElement;
    if (!active || !this.content.contains(active)) {
      return null;
    }
    for (const [index, element] of this.rendered) {
      if (element.contains(active)) {
        return index;
      }
    }
    return null;
  }

  element(index) {
    return this.rendered.get(index) ?? null;
  }

  // Scrolls just enough for the item to be seen, and makes sure it exists.
  reveal(index) {
    if (!this.layout || index < 0 || index >= this.count) {
      return null;
    }
    const { itemWidth, itemHeight } = this.layout;
    const vertical = this.axis === 'vertical';
    const itemLength = vertical ? itemHeight : itemWidth;
    const { start, extent } = this.visibleStretch();
    const listStart = virtualStart(start, this.realLength, extent);
    const { main } = this.offsetOf(index);
    let target = listStart;
    if (main < listStart) {
      target = main;
    } else if (main + itemLength > listStart + extent) {
      target = main + itemLength - extent;
    }
    const delta = shownStart(target, this.realLength, extent) - start;
    if (delta !== 0) {
      if (vertical) {
        this.scroller.scrollTop += delta;
      } else {
        this.scroller.scrollLeft += delta;
      }
    }
    this.update();
    return this.element(index) ?? this.insert(index);
  }

  renderedCount() {
    return this.rendered.size;
  }
}
